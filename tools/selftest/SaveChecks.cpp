// Persistence on real files: save, reopen, move, relink, archive, autosave.
#include <fstream>

#include "engine/AudioCache.h"
#include "engine/delivery/Relinker.h"
#include "model/AppFolders.h"
#include "model/Archiver.h"
#include "model/AtomicFile.h"
#include "model/Autosave.h"
#include "model/ProjectFile.h"
#include "tools/selftest/OrvSelfTest.h"

namespace orv::OrvSelfTest {

namespace fs = std::filesystem;

namespace {

// Exercises project persistence on real files inside the sandbox folder. richProject takes the
// shared base sequence, gives clips grades, a transition, a transform, audio effects, speed
// changes, a title, a marker and a caption, writes three short silent WAV files as media and nests
// clip C. saveReopen saves and reloads that project, then moves the project folder, hides and
// restores its Media folder to exercise relinking, archives the moved project, and finally drives
// Autosave's recovery copy and session lock. The steps run in this order because each reuses files
// or paths the previous one left in place.
constexpr TrackRef V1{TrackKind::video, 0};
constexpr TrackRef V2{TrackKind::video, 1};
constexpr TrackRef A1{TrackKind::audio, 0};
constexpr TrackRef A2{TrackKind::audio, 1};

// Applies `change` to the clip named `name` on track `ref`.
template <class F>
void changeClip(OrvSequence& seq, TrackRef ref, std::string_view name, F&& change) {
    // A missing track or clip name makes this do nothing; only the first clip with a matching name
    // is changed.
    Track* track = seq.track(ref);
    if (track == nullptr) return;
    for (std::size_t i = 0; i < track->clips.size(); ++i)
        if (track->clips[i].name == name) {
            // mut(i) is used to get a writable element of the SharedList before the change runs on
            // it.
            change(track->clips.mut(i));
            return;
        }
}

void writeBytes(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
    // trunc means an existing file is overwritten entirely.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// Errors are swallowed, so an unreadable path counts as missing.
bool exists(const fs::path& path) {
    std::error_code ignored;
    return fs::exists(path, ignored);
}

// Errors are swallowed; a failed rename shows up later as a failing check rather than an
// exception.
void move(const fs::path& from, const fs::path& to) {
    std::error_code ignored;
    fs::rename(from, to, ignored);
}

}  // namespace

Project richProject(const fs::path& folder) {
    OrvSequence S = base();
    changeClip(S, V1, "B", [](Clip& clip) {
        ColorGrade& grade = clip.grade.edit();
        grade.exposure = 0.5;
        grade.lift = ColorWheel{0.2, -0.1, 0.05};
        // The new point goes at index 1, just after the curve's first point.
        grade.master.points.insert(grade.master.points.begin() + 1, CurvePoint{0.4, 0.45});
    });
    changeClip(S, V1, "C", [](Clip& clip) {
        // Wipe upward over 20 frames with a white color.
        clip.transitionIn = Transition{TransitionKind::wipe, 20, RGBA{1, 1, 1, 1}, Direction::up};
        clip.transform = Transform{};
        clip.transform.x = 576;
        clip.transform.y = 302.4;
        clip.transform.scale = 0.32;
        clip.transform.kenBurns = KenBurns{1.0, 1.3, 0, 0, 0, 0, true};
    });
    changeClip(S, A1, "a", [](Clip& clip) {
        AudioFX& audio = clip.audio.edit();
        audio.volumeKeys.set(10, -3.5);
        audio.eqOn = true;
        audio.eq.assign(equaliserBandCount, 0.0);
        audio.eq[3] = 2.5;
    });
    changeClip(S, A1, "b", [](Clip& clip) {
        clip.speed.rate = 1.5;
        clip.speed.reverse = true;
        clip.speed.freeze = false;
        clip.speed.rampTo = 0.75;
    });
    Clip title;
    TitleSpec spec = TitleSpec::forStyle(TitleStyle::lowerThird);
    // The em dash here and the quotes and accented letters in the caption below check that
    // non-ASCII text survives the round trip.
    spec.text = "Maren — Producer";
    spec.subtitle = "Lake Bled";
    spec.size = 96;
    title.source = ClipSource::title(spec);
    title.name = "LT";
    title.start = 20;
    title.duration = 90;
    title.sourceIn = 0;
    S.track(V2)->clips = SharedList<Clip>{title};
    Marker marker;
    marker.frame = 33;
    marker.name = "Beat";
    marker.color = 2;
    S.markers = {marker};
    Caption caption;
    caption.start = 0;
    caption.end = 40;
    caption.text = "Hi — “quotes” & ünïcödé";
    S.captions = SharedList<Caption>{caption};
    S.captionStyle.burnIn = true;
    S.masterDB = -1.5;
    S.track(A2)->solo = true;
    // A fractional rate (30000/1001) so the saved rate can't be an integer.
    S.rate = FrameRate{30000, 1001};

    Project R = project(S, "Rich");
    const std::array<const Uuid*, 3> ids{&mediaA(), &mediaB(), &mediaC()};
    // 4800 samples at 48000 Hz is 0.1 s, matching item.duration below.
    const std::vector<float> silence(4800, 0.0f);
    for (int i = 0; i < 3; ++i) {
        const fs::path file = folder / ("Media/m" + std::to_string(i) + ".wav");
        std::error_code ignored;
        fs::create_directories(file.parent_path(), ignored);
        // A file is written only when wavData returns bytes; the media item is added either way.
        if (const auto bytes = AudioCache::wavData(silence, 48000)) writeBytes(file, *bytes);
        MediaItem item;
        // Each file takes the id from mediaA(), mediaB() and mediaC() in turn.
        item.id = *ids[static_cast<std::size_t>(i)];
        item.name = "m" + std::to_string(i);
        item.kind = MediaKind::audio;
        item.path = fs::absolute(file).string();
        item.duration = 0.1;
        item.hasVideo = false;
        item.hasAudio = true;
        item.bin = "Media";
        R.media.push_back(item);
    }
    const OrvSequence& active = R.active();
    // Nesting runs last, after the media are in place, and puts clip C of the active sequence into
    // a nested sequence named "Inner".
    R.nest({id(active, "C")}, "Inner");
    return R;
}

void saveReopen(CTest& t, const fs::path& T) {
    CTest::header("Save, reopen, autosave, recovery, archive");
    const bool sab = sabotage();
    std::error_code ignored;

    const fs::path P = T / "Proj";
    fs::create_directories(P, ignored);
    const Project R = richProject(P);
    const fs::path U = P / "Rich.orvanel";
    Project W, L;
    try {
        // The reloaded project L is compared against W, the project save returned, not against R.
        W = ProjectFile::save(R, U);
        L = ProjectFile::load(U);
    } catch (...) {
        t.fail("save and load");
        return;
    }

    t.check(L == W, "save then reopen gives an identical project (every clip, grade, keyframe, title, caption, nest)");
    t.run("(equality really compares the contents)", [&] {
        Project copy = L;
        OrvSequence& active = copy.active();
        if (active.markers.empty()) return false;
        // Normally this rewrites 33, the value the marker already has, so the copy must still
        // equal W; under sab the frame changes and the copy must then differ, failing the check.
        active.markers[0].frame = sab ? 34 : 33;
        return copy == W;
    });
    t.run("media paths are also stored relative to the project", [&] {
        if (W.media.empty()) return false;
        for (const MediaItem& item : W.media)
            if (!item.relativePath || item.relativePath->rfind("Media/", 0) != 0) return false;
        return true;
    });

    const fs::path M = T / "Moved Proj";
    // The whole project folder moves, so absolute paths saved inside the file now point to a
    // folder that is gone.
    move(P, M);
    std::optional<Project> N;
    try {
        N = ProjectFile::load(M / "Rich.orvanel");
    } catch (...) {
        t.fail("load moved project");
    }
    if (N) {
        t.run("after moving the project folder, media is found again", [&] {
            if (N->media.empty()) return false;
            for (const MediaItem& item : N->media)
                if (!exists(item.path) || !contains(item.path, "Moved Proj")) return false;
            return true;
        });

        // Moving Media out of the project folder leaves all three paths of N dangling, which is
        // the input the relinker needs.
        move(M / "Media", T / "Somewhere Else");
        t.run("relink finds 3 moved files by name and length", [&] {
            std::vector<MediaItem> missing;
            for (const MediaItem& item : N->media)
                if (!exists(item.path)) missing.push_back(item);
            const auto found = Relinker::search(missing, T);
            for (const auto& [mediaID, path] : found)
                if (!contains(path, "Somewhere Else")) return false;
            // Exactly three missing files and three matches are expected, each match found under
            // "Somewhere Else".
            return missing.size() == 3 && found.size() == (sab ? 4u : 3u);
        });
        // The media go back so the archive step below can copy them.
        move(T / "Somewhere Else", M / "Media");

        std::optional<Project> A;
        try {
            const fs::path archives = T / "Archives";
            fs::create_directories(archives, ignored);
            // collect returns the path of the archived project file, which is loaded straight
            // away.
            A = ProjectFile::load(Archiver::collect(*N, archives));
        } catch (...) {
            t.fail("archive project");
        }
        if (A) {
            t.run("archive copies all media next to a copy of the project", [&] {
                if (A->media.size() != 3) return false;
                for (const MediaItem& item : A->media)
                    if (!contains(item.path, "(Archive)/Media/") || !exists(item.path)) return false;
                return true;
            });
            // Only sequences are compared, because archived media paths differ from the originals.
            t.check(A->sequences == N->sequences, "the archived project has the same sequences");
        }
    }

    t.run("autosave writes a recovery copy that reads back identical", [&] {
        Autosave::write(R, U.string());
        const auto pending = Autosave::pending();
        // Exactly one pending recovery is expected, holding R unchanged and remembering U as the
        // project's path.
        return pending.size() == (sab ? 2u : 1u) && pending[0].second.project == R &&
               pending[0].second.originalPath == std::optional<std::string>(U.string());
    });
    t.run("a session that did not quit normally is detected (recovery is offered)", [&] {
        // With no lock file left over, the first session start must report nothing to recover.
        const bool first = Autosave::beginSession();
        try {
            // A lock file written by hand stands in for a session that did not end normally, so
            // the second start must report it.
            AtomicFile::write(AppFolders::sub("Autosave") / "session.lock", "999999");
        } catch (...) {
        }
        const bool second = Autosave::beginSession();
        Autosave::endSession();
        return second && !first;
    });
    t.run("saving removes the recovery copy", [&] {
        // discard removes R's recovery copy, after which nothing may be pending.
        Autosave::discard(R);
        return Autosave::pending().empty();
    });
    t.run("a missing project file gives an error, not a crash", [&] {
        try {
            ProjectFile::load(T / "nope.orvanel");
        } catch (...) {
            return true;
        }
        return false;
    });
}

}  // namespace orv::OrvSelfTest

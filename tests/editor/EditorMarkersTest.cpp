// Titles and colour clips, marks, edit-point jumps, markers, and the beat
// driver with sound files made at test time.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "tests/editor/ActionTestSupport.h"

using namespace orv;
using namespace orv::testing;

namespace {

// Fixture for marks, markers, generated clips and edit-point jumps; every test calls make() to
// build a fresh model, so nothing carries over between tests or loop cases.
class EditorMarkers : public ActionTest {
protected:
    // Flattens a sequence's markers into (frame, name) pairs in stored order, so comparing them
    // checks the order as well as the content.
    std::vector<std::pair<std::int64_t, std::string>> markers(const OrvSequence& s) {
        std::vector<std::pair<std::int64_t, std::string>> out;
        for (const Marker& m : s.markers) out.emplace_back(m.frame, m.name);
        return out;
    }
    // The default project with the active sequence's rate replaced and its video track list
    // resized to the given count; one track leaves only V1.
    Project withRate(FrameRate rate, std::size_t videoTracks = 3) {
        Project p = EditorModel::defaultProject();
        p.active().rate = rate;
        p.active().video.resize(videoTracks);
        return p;
    }
};

// Each case sets the rate, the target video track and the track count, then checks the undo name,
// the landing track and the length in frames. The title length is 150 frames at both 29.97 and 30,
// and a colour clip is 75 frames at 25.
TEST_F(EditorMarkers, GeneratedClipsTakeTheirDefaultsLengthsAndTracks) {
    struct Case {
        const char* what;
        FrameRate rate;
        int target;
        std::size_t videoTracks;
        std::optional<TitleStyle> style;  // none: a colour clip
        const char* undo;
        // -1 means only the negative case is checked: the selected id is not found in the active
        // sequence, and the undo name is empty.
        int track;               // -1: nothing placed
        std::int64_t frames;
    };
    const std::vector<Case> cases = {
        {"title at 29.97", {30000, 1001}, 0, 3, TitleStyle::centered, "Add Title", 1, 150},
        {"credits at 23.976", {24000, 1001}, 2, 3, TitleStyle::credits, "Add End Credits (roll)", 2, 360},
        {"lower third above V2", {30, 1}, 1, 3, TitleStyle::lowerThird, "Add Lower Third", 2, 150},
        {"a single video track: nowhere", {30, 1}, 0, 1, TitleStyle::centered, "", -1, 150},
        {"colour clip at 25 on V1", {25, 1}, 0, 3, std::nullopt, "Add Color Clip", 0, 75},
        {"colour clip on V3", {25, 1}, 2, 3, std::nullopt, "Add Color Clip", 2, 75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        make(withRate(c.rate, c.videoTracks));
        model->setTargetVideo(c.target);
        // The playhead is set to 12 so that clip.start == 12 shows the clip is placed at the
        // playhead.
        model->setPlayheadValue(12);
        if (c.style) {
            model->addTitle(*c.style);
        } else {
            model->addColorClip();
        }
        EXPECT_EQ(undoName(), c.undo);
        ASSERT_EQ(model->selection().size(), 1u);
        const Uuid selected = *model->selection().begin();
        const auto at = active().locate(selected);
        if (c.track < 0) {
            EXPECT_FALSE(at);
            continue;
        }
        ASSERT_TRUE(at);
        EXPECT_EQ(at->track, (TrackRef{TrackKind::video, c.track}));
        const Clip clip = *active().clip(selected);
        EXPECT_EQ(clip.start, 12);
        EXPECT_EQ(clip.duration, c.frames);
        // Generated clips have no source limit and no link to another clip.
        EXPECT_FALSE(clip.sourceLimit);
        EXPECT_FALSE(clip.linkID);
        if (!c.style) {
            EXPECT_EQ(clip.name, "Color");
            EXPECT_EQ(clip.source, ClipSource::color(RGBA{0.1, 0.12, 0.2, 1}));
        }
    }
}

// One model takes all three styles in turn; each addTitle selects the new clip, so the first entry
// of the selection is the clip just added.
TEST_F(EditorMarkers, TitleTextsByStyle) {
    make(withRate({30, 1}));
    TitleSpec expected;
    expected.fontName = "Helvetica Neue";
    expected.color = RGBA{1, 1, 1, 1};
    expected.barColor = RGBA{0.05, 0.35, 0.85, 0.85};
    expected.shadow = true;
    expected.fadeFrames = 12;

    struct Case {
        TitleStyle style;
        const char* text;
        const char* subtitle;
        double size;
        bool bar;
    };
    for (const Case& c : {Case{TitleStyle::lowerThird, "Your Name", "Title or place", 64, true},
                          Case{TitleStyle::centered, "Your Title", "", 120, false},
                          Case{TitleStyle::credits,
                               "Directed by\nYour Name\n\nEdited with\nTAVO Orvanel\n\nMusic\nYour Artist", "THE END",
                               110, false}}) {
        model->addTitle(c.style);
        const Clip clip = *active().clip(*model->selection().begin());
        // Every style shares the font, colours, shadow and 12-frame fade of expected; only the
        // text, subtitle, size and bar differ.
        TitleSpec spec = expected;
        spec.style = c.style;
        spec.text = c.text;
        spec.subtitle = c.subtitle;
        spec.size = c.size;
        spec.showBar = c.bar;
        EXPECT_EQ(clip.source, ClipSource::title(spec));
        EXPECT_EQ(clip.name, std::string(text(c.style)));
    }
}

// Mark out is set one past the playhead frame, and setting either mark drops the other when in
// would not be before out.
TEST_F(EditorMarkers, MarksDropTheOtherMarkWhenInWouldNotPrecedeOut) {
    make(withRate({30, 1}));
    model->setPlayheadValue(10);
    // Playhead 10 gives out 11. Marking in at 11 then gives in 11, which is not before out 11, so
    // out is dropped.
    model->markOutPoint();
    EXPECT_EQ(model->markOut(), 11);
    model->setPlayheadValue(11);
    model->markInPoint();
    EXPECT_EQ(model->markIn(), 11);
    EXPECT_FALSE(model->markOut());
    model->setMarkOut(30);
    model->setPlayheadValue(20);
    // In 20 is before out 30, so both marks stay.
    model->markInPoint();
    EXPECT_EQ(model->markIn(), 20);
    EXPECT_EQ(model->markOut(), 30);
    model->setPlayheadValue(5);
    // Out becomes 6, and in 20 is not before 6, so in is dropped.
    model->markOutPoint();
    EXPECT_EQ(model->markOut(), 6);
    EXPECT_FALSE(model->markIn());

    // Source focus with nothing loaded: the program marks; clearing clears the source marks.
    model->setFocus(ViewerFocus::source);
    // A source in-mark is set, but with no source loaded, marking in still sets the program mark;
    // clearMarks then clears the source marks and leaves the program in-mark at 2.
    model->setSourceIn(3);
    model->setPlayheadValue(2);
    model->markInPoint();
    EXPECT_EQ(model->markIn(), 2);
    model->clearMarks();
    EXPECT_FALSE(model->sourceIn());
    EXPECT_EQ(model->markIn(), 2);

    // Source focus with an item: the source marks at the source playhead.
    Project p = withRate({30, 1});
    const MediaItem movie = movieItem();
    p.media.push_back(movie);
    make(p);
    // With a source loaded, marks follow the source playhead: out 41 from frame 40, then in at 50
    // drops it. No undo step and no dirty flag, so marks are not project edits.
    model->loadSource(movie.id);
    model->setSourcePlayheadValue(40);
    model->markOutPoint();
    model->setSourcePlayheadValue(50);
    model->markInPoint();
    EXPECT_EQ(model->sourceIn(), 50);
    EXPECT_FALSE(model->sourceOut());
    EXPECT_FALSE(model->markIn());
    EXPECT_TRUE(model->history().undo.empty());
    EXPECT_FALSE(model->dirty());
}

// V1 runs 0–100 and 100–250, with a marker at 40. Stepping forward from 0 stops at 40, 100 and
// 250, then stays at 250 because nothing lies later. Stepping back from 250 stops at 100, and from
// 0 it stays at 0.
TEST_F(EditorMarkers, GotoEditStopsAtEditPointsAndMarkers) {
    Project p = withRate({30, 1});
    p.active().video[0].clips.push_back(colorClip(0, 100));
    p.active().video[0].clips.push_back(colorClip(100, 150));
    p.active().markers.push_back(Marker{Uuid::make(), 40, "M", 0});
    make(p);
    std::vector<std::int64_t> stops;
    for (int i = 0; i < 4; ++i) {
        model->gotoEdit(true);
        stops.push_back(model->playhead());
    }
    EXPECT_EQ(stops, (std::vector<std::int64_t>{40, 100, 250, 250}));
    model->gotoEdit(false);
    EXPECT_EQ(model->playhead(), 100);
    model->setPlayheadValue(0);
    model->gotoEdit(false);
    EXPECT_EQ(model->playhead(), 0);
}

TEST_F(EditorMarkers, AddRemoveAndBladeAtMarkers) {
    Project p = withRate({30, 1});
    p.active().video[0].clips.push_back(colorClip(0, 100));
    p.active().video[1].clips.push_back(colorClip(0, 100));
    p.active().video[1].locked = true;
    make(p);

    model->setPlayheadValue(50);
    // A second marker on the same frame adds nothing: there is still one marker and one undo step.
    model->addMarker();
    model->addMarker();  // one marker, one step
    EXPECT_EQ(model->history().undo.size(), 1u);
    EXPECT_EQ(undoName(), "Add Marker");
    model->setPlayheadValue(20);
    model->addMarker();
    EXPECT_EQ(markers(active()), (std::vector<std::pair<std::int64_t, std::string>>{{20, "Marker 2"}, {50, "Marker 1"}}));
    EXPECT_EQ(active().markers[0].color, 0);

    // 51 is within one frame of the marker at 50, so that marker is removed.
    model->removeMarker(51);
    EXPECT_EQ(undoName(), "Remove Marker");
    model->setPlayheadValue(100);
    // One marker remains, so the new one is named "Marker 2" and duplicates the existing name.
    model->addMarker();  // named after the count: a second "Marker 2"
    EXPECT_EQ(markers(active()), (std::vector<std::pair<std::int64_t, std::string>>{{20, "Marker 2"}, {100, "Marker 2"}}));

    // The marker at 20 cuts V1 in two. The marker at 100 is V1's end, so it makes no cut, and
    // locked V2 stays whole.
    model->bladeAtMarkers();  // 20 cuts V1; 100 is its end; V2 is locked
    EXPECT_EQ(undoName(), "Blade at Markers");
    EXPECT_EQ(layout(active().video[0]), "0-20@0 20-100@20");
    EXPECT_EQ(layout(active().video[1]), "0-100@0");

    // Within one frame either side, no further.
    Project near = withRate({30, 1});
    // Markers at 98 through 102: removing at 100 takes 99, 100 and 101, leaving 98 and 102. A
    // frame with no marker nearby records no step.
    for (std::int64_t f : {98, 99, 100, 101, 102}) near.active().markers.push_back(Marker{Uuid::make(), f, "m", 0});
    make(near);
    model->removeMarker(100);
    EXPECT_EQ(markers(active()), (std::vector<std::pair<std::int64_t, std::string>>{{98, "m"}, {102, "m"}}));
    const auto steps = model->history().undo.size();
    model->removeMarker(500);
    EXPECT_EQ(model->history().undo.size(), steps);
}

// Sound made at test time: clicks of 512 samples at the given sample frames.
std::vector<float> clicks(std::int64_t frames, const std::vector<std::int64_t>& at) {
    // Silence of the given length in samples, with each click being 512 samples at 0.8; a click is
    // cut short at the end of the buffer.
    std::vector<float> mono(static_cast<std::size_t>(frames), 0.0f);
    for (std::int64_t start : at)
        for (std::int64_t k = 0; k < 512 && start + k < frames; ++k) mono[static_cast<std::size_t>(start + k)] = 0.8f;
    return mono;
}

// A 120 BPM beat under a quiet chord: a falling kick every 0.5 s from 0.5 s.
std::vector<float> music120(double seconds) {
    // 48 kHz mono: a 220 Hz and a 330 Hz tone at 0.03 each. On each beat a decaying 80 Hz kick of
    // 5760 samples (0.12 s) is added. For 4 s the beats fall at 0.5, 1.0 … 3.5 s, which makes
    // seven.
    const auto n = static_cast<std::size_t>(seconds * 48000);
    std::vector<float> out(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / 48000;
        out[i] = static_cast<float>(0.03 * (std::sin(2 * std::numbers::pi * 220 * t) + std::sin(2 * std::numbers::pi * 330 * t)));
    }
    for (double beat = 0.5; beat < seconds; beat += 0.5) {
        const auto start = static_cast<std::size_t>(beat * 48000);
        for (std::size_t k = 0; k < 5760 && start + k < n; ++k) {
            const double tau = static_cast<double>(k) / 48000;
            out[start + k] += static_cast<float>(0.8 * std::exp(-30 * tau) * std::sin(2 * std::numbers::pi * 80 * tau));
        }
    }
    return out;
}

// Writes real WAV files for beat detection into a per-test folder under processFolder().
class EditorBeats : public EditorMarkers {
protected:
    void SetUp() override {
        EditorMarkers::SetUp();
        // The static counter gives each test its own folder name, beats-1, beats-2 and so on, so
        // files from one test never meet another's.
        static int made = 0;
        folder = processFolder() / ("beats-" + std::to_string(++made));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override {
        EditorMarkers::TearDown();
        // Removal errors are ignored so that a failed cleanup does not fail the test.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // A project whose sequence "Main" (30/1) holds the sound file as a clip at
    // frame 300 on A1.
    Project withSound(const std::string& name, const std::vector<float>& mono) {
        const std::filesystem::path path = folder / name;
        writeWav(path, mono);
        // The item's duration in seconds is the sample count over 48000; sourceLimit turns it into
        // 30 fps frames, so the clip spans the whole file from frame 300.
        MediaItem item = mediaItem(name, MediaKind::audio, static_cast<double>(mono.size()) / 48000, false, true);
        item.path = path.string();
        Project p = withRate({30, 1});
        p.active().name = "Main";
        p.media.push_back(item);
        const std::int64_t frames = *Project::sourceLimit(item, FrameRate{30, 1});
        p.active().audio[0].clips.push_back(clipOf(item, 300, frames));
        return p;
    }
    // Runs detection to the end: the job runs on the queue, then its posted result is applied,
    // which must clear the busy text.
    void listen() {
        model->detectBeats();
        EXPECT_EQ(model->busy(), "Listening for the beat\u2026");
        jobQueue->runAll();
        scheduler->runPosted();
        EXPECT_FALSE(model->busy());
    }

    std::filesystem::path folder;
};

// 512 and 24064 samples are about 0.32 and 15.04 frames at 30 fps into the clip, so they land on
// 300 and 315. Beat markers use colour 3.
TEST_F(EditorBeats, TheClipsBeatTimesBecomeNumberedCyanMarkers) {
    // Beats at 512/48000 s and 24064/48000 s from the clip's start.
    make(withSound("clicks.wav", clicks(48000 * 2, {512, 24064})));
    // With nothing selected, the clip under the playhead at 310 is the one listened to.
    model->setPlayheadValue(310);  // over the clip
    listen();
    EXPECT_EQ(markers(active()), (std::vector<std::pair<std::int64_t, std::string>>{{300, "Beat 1"}, {315, "Beat 2"}}));
    EXPECT_EQ(active().markers[0].color, 3);
    EXPECT_EQ(undoName(), "Mark Beats");
    EXPECT_EQ(model->status(), "Marked 2 beats");
}

TEST_F(EditorBeats, AHundredAndTwentyBeatsPerMinuteAreFifteenFramesApart) {
    // The 0.5 s beats are 15 frames apart from clip start 300: 315, 330 … 405. The marker at 331
    // is within a frame of 330, so that beat gets no marker, yet the numbering keeps its place
    // ("Beat 3" follows). The status counts all seven beats found.
    Project p = withSound("music.wav", music120(4));
    // A marker already within one frame of the second beat: that beat is skipped.
    p.active().markers.push_back(Marker{Uuid::make(), 331, "Chorus", 0});
    make(p);
    // The selected clip is used here instead of the clip under the playhead.
    model->setSelection({active().audio[0].clips[0].id});
    listen();
    EXPECT_EQ(markers(active()), (std::vector<std::pair<std::int64_t, std::string>>{{315, "Beat 1"},
                                                                                   {331, "Chorus"},
                                                                                   {345, "Beat 3"},
                                                                                   {360, "Beat 4"},
                                                                                   {375, "Beat 5"},
                                                                                   {390, "Beat 6"},
                                                                                   {405, "Beat 7"}}));
    EXPECT_EQ(model->status(), "Marked 7 beats");

    // A second run finds a marker by every beat: no change, no step.
    const auto steps = model->history().undo.size();
    listen();
    EXPECT_EQ(model->history().undo.size(), steps);
    EXPECT_EQ(model->status(), "Marked 7 beats");
}

TEST_F(EditorBeats, TheBeatsGoToTheSequenceTheJobStartedOn) {
    make(withSound("clicks.wav", clicks(48000 * 2, {512, 24064})));
    const Uuid main = active().id;
    model->setPlayheadValue(310);
    model->detectBeats();
    // Switching to a new sequence before the result arrives must not redirect it: the markers land
    // on "Main", found by the id saved before the switch.
    model->newSequence("Other", 1280, 720, FrameRate{25, 1});
    jobQueue->runAll();
    scheduler->runPosted();
    EXPECT_TRUE(active().markers.empty());
    EXPECT_EQ(active().name, "Other");
    EXPECT_EQ(markers(*model->project().sequence(main)),
              (std::vector<std::pair<std::int64_t, std::string>>{{300, "Beat 1"}, {315, "Beat 2"}}));
    EXPECT_EQ(undoName(), "Mark Beats");

    // The sequence gone by the time the beats arrive: dropped.
    make(withSound("clicks.wav", clicks(48000 * 2, {512, 24064})));
    model->setPlayheadValue(310);
    model->detectBeats();
    // Replacing the project removes the sequence the job started on. The result is dropped: no
    // step, no markers, busy cleared and the status back to "Ready".
    model->setProject(EditorModel::defaultProject());
    jobQueue->runAll();
    scheduler->runPosted();
    EXPECT_FALSE(model->busy());
    EXPECT_TRUE(model->history().undo.empty());
    EXPECT_TRUE(active().markers.empty());
    EXPECT_EQ(model->status(), "Ready");
}

TEST_F(EditorBeats, SilenceMutedAndDisabledClipsAndNoSoundClip) {
    make(withRate({30, 1}));
    // With no audio clip under the playhead or selected, the alert is raised at once and no job
    // starts.
    model->detectBeats();
    ASSERT_TRUE(model->alert());
    EXPECT_EQ(model->alert()->title, "No sound clip");
    EXPECT_EQ(model->alert()->message, "Select the music clip on an audio track first.");
    EXPECT_FALSE(model->busy());

    struct Case {
        const char* what;
        bool muted, enabled;
        std::size_t beats;
    };
    // Muting does not stop detection, and the -40 dB gain is ignored too. A disabled clip is heard
    // as silence, finds no beat and raises its own alert.
    for (const Case& c : {Case{"muted: still heard", true, true, 2}, Case{"disabled: silence", false, false, 0}}) {
        SCOPED_TRACE(c.what);
        Project p = withSound("clicks.wav", clicks(48000 * 2, {512, 24064}));
        // mut() and edit() give writable access to the clip and to its audio settings inside the
        // project copy.
        Clip& clip = p.active().audio[0].clips.mut(0);
        clip.audio.edit().muted = c.muted;
        clip.audio.edit().gainDB = -40;  // the clip's own levels are not applied either
        clip.enabled = c.enabled;
        make(p);
        model->setPlayheadValue(310);
        listen();
        EXPECT_EQ(active().markers.size(), c.beats);
        if (c.beats == 0) {
            ASSERT_TRUE(model->alert());
            EXPECT_EQ(model->alert()->title, "No beat found");
            EXPECT_EQ(model->alert()->message, "Orvanel could not hear a clear beat in that clip.");
        }
    }
}

TEST_F(EditorBeats, TheJobRunsOnTheControllersOwnThreads) {
    // With manualJobs off, the controller's own threads run the job; waitForPost blocks until the
    // result is posted, and the ASSERT fails the test if it never is.
    manualJobs = false;
    make(withSound("clicks.wav", clicks(48000 * 2, {512, 24064})));
    model->setPlayheadValue(310);
    model->detectBeats();
    ASSERT_TRUE(scheduler->waitForPost());
    EXPECT_EQ(active().markers.size(), 2u);
    EXPECT_FALSE(model->busy());
}

}  // namespace

// The Mix Cache under ordinary editing, and the rebuild after one edit.
//
// A 10-minute sequence at 30 fps with 1 or 3 sound tracks of 60 ten-second
// clips over one 20-second tone file is built once with sound, as the editor
// does when it opens it; then 30 ordinary edits follow (a clip's gain, its
// fade-in, a blade; each changes one track), each with the playback build the
// editor runs (sound on) and the previous build let go, as installing the new
// one does. Per workload it prints the Mix Cache's size after the 30 edits and
// at its largest, and the median seconds of a rebuild after one edit (the
// build and the letting go of the one it replaces, which the editor does on
// its main thread; that part is also printed alone).
//
// With --reference BINARY (this program built from an earlier commit) both run
// in alternating rounds (bench/Rounds.h), each run a process of its own with a
// fresh support folder, and the rebuild medians are compared round by round.
//
// Run: flock -x /tmp/orv-perf.lock taskset -c 4-7 build/release/bench/stem_cache_bench
//          [--reference OTHER_BINARY] [--rounds 3]
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/RunProgram.h"
#include "bench/SmallMedia.h"
#include "bench/Rounds.h"
#include "engine/AudioCache.h"
#include "engine/CompositionBuilder.h"
#include "model/AppFolders.h"


namespace {

using namespace orv;
namespace fs = std::filesystem;

constexpr int edits = 30;
constexpr int clipsPerTrack = 60;
constexpr std::int64_t clipFrames = 300;  // 10 s at 30 fps: 60 clips make 10 minutes

std::uint64_t folderBytes(const fs::path& folder) {
    std::uint64_t bytes = 0;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code sizeError;
        if (it->is_regular_file(sizeError)) bytes += static_cast<std::uint64_t>(it->file_size(sizeError));
    }
    return bytes;
}


Project makeProject(int tracks, const MediaItem& tone) {
    Project project = Project::makeNew();
    project.media.push_back(tone);
    OrvSequence& seq = project.active();
    // The new project's three sound tracks; those left without clips make no stem.
    for (int t = 0; t < tracks; ++t) {
        std::vector<Clip> clips;
        for (int i = 0; i < clipsPerTrack; ++i) {
            Clip clip;
            clip.source = ClipSource::media(tone.id);
            clip.name = "Take " + std::to_string(i);
            clip.start = i * clipFrames;
            clip.duration = clipFrames;
            clip.sourceIn = (i * 7) % 300;
            clip.sourceLimit = 600;
            clips.push_back(clip);
        }
        seq.audio[static_cast<std::size_t>(t)].clips = SharedList<Clip>(std::move(clips));
    }
    return project;
}

// The i-th ordinary edit: one clip of one track changes; the length stays.
void edit(Project& project, int i, int tracks) {
    OrvSequence& seq = project.active();
    Track& track = seq.audio[static_cast<std::size_t>(i % tracks)];
    const std::size_t at = static_cast<std::size_t>((7 * i) % static_cast<int>(track.clips.size()));
    switch (i % 3) {
        case 0: track.clips.mut(at).audio.edit().gainDB = -0.5 * (i + 1); break;
        case 1: track.clips.mut(at).audio.edit().fadeIn = 5 + i; break;
        default: {
            const Clip& clip = track.clips[at];
            seq.blade(clip.id, clip.start + clip.duration / 2, false);
        }
    }
}

// One run in this process: prints "rebuild <median s> final <bytes> largest <bytes> cold <s>".
int runOnce(int tracks) {
    const fs::path folder = fs::temp_directory_path() / ("orv-stem-cache-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    AppFolders::baseOverride() = folder / "Support";
    const fs::path mixCache = AppFolders::sub("Mix Cache");
    Project project = makeProject(tracks, benchsupport::toneFile(folder, 20));
    BuildOptions options;  // the editor's playback build: sound on

    using Clock = std::chrono::steady_clock;
    const auto coldStart = Clock::now();
    std::optional<CompositionBuild> installed = CompositionBuilder::build(project, project.active(), options);
    const double cold = std::chrono::duration<double>(Clock::now() - coldStart).count();

    std::vector<double> rebuilds, lettingGo;
    std::uint64_t largest = folderBytes(mixCache);
    for (int i = 0; i < edits; ++i) {
        edit(project, i, tracks);
        const auto start = Clock::now();
        CompositionBuild next = CompositionBuilder::build(project, project.active(), options);
        const auto built = Clock::now();
        installed = std::move(next);  // the previous build is let go
        rebuilds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        lettingGo.push_back(std::chrono::duration<double>(Clock::now() - built).count());
        largest = std::max(largest, folderBytes(mixCache));
    }
    const std::uint64_t final = folderBytes(mixCache);
    installed.reset();
    std::printf("rebuild %.4f final %llu largest %llu cold %.4f letgo %.4f\n", benchsupport::median(rebuilds),
                static_cast<unsigned long long>(final), static_cast<unsigned long long>(largest), cold,
                benchsupport::median(lettingGo));
    std::fflush(stdout);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return 0;
}

struct RunResult {
    double rebuild = -1;
    double letGo = -1;  // of the rebuild: letting the previous build go (on the editor's main thread)
    double finalMB = -1, largestMB = -1;
};

// Runs `binary --once TRACKS` and reads its line.
RunResult runChild(const std::string& binary, int tracks) {
    const std::string text = testing::programOutput({binary, "--once", std::to_string(tracks)});
    if (text.empty()) return {};
    RunResult result;
    unsigned long long final = 0, largest = 0;
    double cold = 0;
    // An earlier build of this program may not print the letting go.
    if (std::sscanf(text.c_str(), "rebuild %lf final %llu largest %llu cold %lf letgo %lf", &result.rebuild, &final,
                    &largest, &cold, &result.letGo) >= 4) {
        result.finalMB = static_cast<double>(final) / 1e6;
        result.largestMB = static_cast<double>(largest) / 1e6;
    } else {
        result.rebuild = -1;
    }
    return result;
}

std::string selfPath() {
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    return error ? std::string() : self.string();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "--once") == 0) return runOnce(std::atoi(argv[2]));
    std::string reference;
    int rounds = 3;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--reference") == 0) reference = argv[i + 1];
        if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[i + 1]));
    }
    std::printf("Mix Cache after %d ordinary edits of a 10-minute sequence, and the rebuild after one edit\n", edits);
    std::printf("uptime:");
    std::fflush(stdout);
    std::system("uptime");
    cpu_set_t mask;
    CPU_ZERO(&mask);
    std::printf("CPUs in this process's mask: %d\n", sched_getaffinity(0, sizeof mask, &mask) == 0 ? CPU_COUNT(&mask) : -1);
    bool ok = true;
    for (const int tracks : {1, 3}) {
        std::map<std::string, std::vector<RunResult>> runs;
        std::vector<benchsupport::Side> sides;
        const auto side = [&](const std::string& name, const std::string& binary) {
            return benchsupport::Side{name, [&runs, name, binary, tracks] {
                                          runs[name].push_back(runChild(binary, tracks));
                                          return runs[name].back().rebuild;
                                      }};
        };
        sides.push_back(side("ours", selfPath()));
        if (!reference.empty()) sides.push_back(side("reference", reference));
        const benchsupport::Rounds r = benchsupport::alternate(sides, rounds);
        ok = benchsupport::printRounds(std::to_string(tracks) + " sound track(s): rebuild after one edit", r) && ok;
        for (const auto& [name, results] : runs) {
            std::printf("  %-10s Mix Cache after %d edits:", name.c_str(), edits);
            for (const RunResult& result : results) std::printf(" %.0f MB", result.finalMB);
            std::printf("; at its largest:");
            for (const RunResult& result : results) std::printf(" %.0f MB", result.largestMB);
            std::printf("; letting the previous build go:");
            for (const RunResult& result : results)
                result.letGo < 0 ? std::printf(" n/a") : std::printf(" %.4f s", result.letGo);
            std::printf("\n");
        }
    }
    std::fflush(stdout);
    return ok ? 0 : 1;
}

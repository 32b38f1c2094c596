// Peak memory and time of the sound of a long sequence: sound tracks of
// about one-second clips each (equaliser, gate, compressor, fades, speed,
// crossfades, volume keys in turn) over a 20-second tone file, as long as
// asked. Each run is one process, so its peak resident set is the work's own.
// Options: --hours H (1), --tracks T (1), --clips N per track (3334 an hour).
//
//   long_sound_bench stem [options]     every track's stem in turn (what opening the project renders)
//   long_sound_bench wav|m4a [options]  a WAV or AAC export of the sequence
//   long_sound_bench track|mix [options]  the first stem's render and peaks, or the export's mix,
//                                       streamed and let go (no file)
//   long_sound_bench project FILE [options]  writes the project (and its tone) for the editor
//
// Prints "peak_kb <VmHWM> seconds <s> bytes <file size> load <1-minute load average>".
// Files go to a folder of the run in the temporary folder (TMPDIR), removed at
// the end (the stem of 15 hours alone is 21 GB: mind the disk; a tmpfs
// TMPDIR keeps the disk's writing out of the times).
// A comparison runs a reference build and this one alternately, one process
// each, at least 3 rounds, and quotes the per-round ratios:
//   flock -x /tmp/orv-perf.lock taskset -c 4-7 build/release/bench/long_sound_bench stem --hours 1
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/PeakMemory.h"
#include "bench/Rounds.h"
#include "bench/SmallMedia.h"
#include "engine/AudioCache.h"
#include "engine/Stems.h"
#include "engine/delivery/Exporter.h"
#include "model/AppFolders.h"
#include "model/ProjectFile.h"

namespace {

using namespace orv;
namespace fs = std::filesystem;



// `clips` clips filling `hours` at 30 fps on each of the first `tracks`
// sound tracks, their sound settings in turn.
Project longProject(const MediaItem& tone, double hours, std::int64_t clips, int tracks) {
    Project project = Project::makeNew();
    project.name = "Long";
    project.media.push_back(tone);
    OrvSequence& seq = project.active();
    const auto total = static_cast<std::int64_t>(hours * 3600 * 30);
    const std::int64_t each = std::max<std::int64_t>(total / clips, 2);
    std::vector<Clip> made;
    for (std::int64_t i = 0; i < clips; ++i) {
        Clip clip;
        clip.source = ClipSource::media(tone.id);
        clip.name = "Take " + std::to_string(i);
        clip.start = i * each;
        clip.duration = each;
        clip.sourceIn = (i * 37) % 450;
        clip.sourceLimit = 600;
        AudioFX& fx = clip.audio.edit();
        switch (i % 6) {
            case 0: fx.eqOn = true, fx.eq[2] = 6, fx.eq[7] = -4; break;
            case 1: fx.gateOn = true, fx.gateThresholdDB = -20; break;
            case 2: fx.compOn = true, fx.compThresholdDB = -24, fx.compRatio = 4; break;
            case 3: fx.fadeIn = 5, fx.fadeOut = 7; break;
            case 4: clip.speed.rate = 1.25; break;
            default: fx.volumeKeys.set(0, -6), fx.volumeKeys.set(each / 2, 0); break;
        }
        if (i % 4 == 1) clip.transitionIn = Transition{TransitionKind::crossfade, 6, {}, Direction::left};
        made.push_back(clip);
    }
    while (static_cast<int>(seq.audio.size()) < tracks)
        seq.audio.push_back(Track::make(TrackKind::audio, "A" + std::to_string(seq.audio.size() + 1)));
    for (int t = 0; t < tracks; ++t) seq.audio[static_cast<std::size_t>(t)].clips = SharedList<Clip>(made);
    return project;
}

double secondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: long_sound_bench stem|wav|m4a|track|mix|project [FILE] [--hours H] [--tracks T] [--clips N]\n");
        return 2;
    }
    const std::string mode = argv[1];
    std::string file;
    double hours = 1;
    std::int64_t clips = -1;
    int tracks = 1;
    for (int i = 2; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--hours" && i + 1 < argc) hours = std::atof(argv[++i]);
        else if (argument == "--clips" && i + 1 < argc) clips = std::atoll(argv[++i]);
        else if (argument == "--tracks" && i + 1 < argc) tracks = std::max(1, std::atoi(argv[++i]));
        else file = argument;
    }
    if (clips < 1) clips = static_cast<std::int64_t>(std::llround(hours * 3334));

    const fs::path folder = fs::temp_directory_path() / ("orv-long-sound-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    AppFolders::baseOverride() = folder / "Support";
    int status = 0;
    if (mode == "project") {
        const fs::path target = fs::absolute(file);
        fs::create_directories(target.parent_path());
        const Project project = longProject(benchsupport::toneFile(target.parent_path(), 20), hours, clips, tracks);
        ProjectFile::save(project, target);
        // The name of the stem that opening it makes: the editor's build is done when it appears.
        const Project opened = ProjectFile::load(target);
        const OrvSequence& seq = opened.active();
        std::printf("project %s: %lld clips, %.2f hours, stem %s.caf\n", target.c_str(),
                    static_cast<long long>(clips), hours, hex16(Mixer::stemKey(seq.audio[0], seq, opened)).c_str());
    } else {
        const Project project = longProject(benchsupport::toneFile(folder, 20), hours, clips, tracks);
        const OrvSequence& seq = project.active();
        AudioCache::shared().source(project.media[0].path);  // decoded before the clock starts
        std::uintmax_t bytes = 0;
        double took = 0;
        if (mode == "stem") {
            took = secondsOf([&] {
                for (int t = 0; t < tracks; ++t) {
                    const auto stem = Mixer::stem(seq.audio[static_cast<std::size_t>(t)], seq, project);
                    if (stem) bytes += fs::file_size(stem->url);
                    else status = 1;
                }
            });
        } else if (mode == "wav" || mode == "m4a") {
            const fs::path out = folder / ("long." + mode);
            took = secondsOf([&] { Exporter::exportSequence(project, seq, *ExportPreset::withID(mode), out); });
            bytes = fs::file_size(out);
        } else if (mode == "track" || mode == "mix") {
            // What the stem or the export would write, counted and let go: a
            // length whose file the disk could not hold.
            const std::int64_t count = Mixer::sampleCount(seq);
            Mixer::PeakRun peaks(Mixer::peakFrames, count);
            const Mixer::BlockSink take = [&](std::span<const float> block, std::int64_t) {
                peaks.add(block);
                bytes += block.size() * sizeof(float);
                return true;
            };
            took = secondsOf([&] {
                const bool whole = mode == "track" ? Mixer::streamTrack(seq.audio[0], seq, project, 0, count, take)
                                                   : Mixer::streamMix(seq, project, 0, count, take);
                if (!whole) status = 1;
                peaks.finish();
            });
        } else {
            std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
            status = 2;
        }
        std::printf("%s %.2f h %d tracks %lld clips: peak_kb %ld seconds %.2f bytes %ju load %.2f\n", mode.c_str(),
                    hours, tracks, static_cast<long long>(clips), benchsupport::peakKilobytes(), took, bytes, benchsupport::loadAverage());
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return status;
}

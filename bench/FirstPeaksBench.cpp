// Time to the first waveform peaks of a project's one long sound file, asked
// for as opening a project asks: at once by the controller's thumbnail job,
// the bin's and the timeline's media watches (each: the sound, then its
// peaks) and the build of the track's stem (the sound alone). Each run is one
// process with a fresh "Audio Cache", so the sound is decoded anew.
//
//   first_peaks_bench make FILE [--hours H]   writes a H-hour (1) mono 48 kHz WAV
//   first_peaks_bench run FILE               times the first peaks of FILE
//   first_peaks_bench project FILE MEDIA...  writes a project for the editor:
//                                            each media file whole from the
//                                            start, on V1 or A1 by its kind
//
// "run" prints "first_peaks_seconds <s> all_seconds <s> working_files <n>
// load <1-minute load average>": when the first peaks arrived, when every
// request was answered, and how many working files the cache folder saw.
// The support folder is made in the temporary folder (TMPDIR) and removed at
// the end; an hour's decoded sound takes 1.4 GB per decoding under way.
// A comparison runs a reference build and this one alternately, one process
// each, at least 3 rounds, and quotes the per-round ratios.
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/Rounds.h"
#include "bench/SmallMedia.h"
#include "engine/AudioCache.h"
#include "engine/delivery/MediaProbe.h"
#include "model/AppFolders.h"
#include "model/ProjectFile.h"

namespace {

using namespace orv;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Counts the working files made in `folder` while it lives.
class WorkingFileCount {
public:
    explicit WorkingFileCount(const fs::path& folder) : fd_(::inotify_init1(IN_NONBLOCK)) {
        if (fd_ >= 0) ::inotify_add_watch(fd_, folder.c_str(), IN_CREATE);
    }
    ~WorkingFileCount() {
        if (fd_ >= 0) ::close(fd_);
    }
    int made() {
        alignas(inotify_event) char buffer[1 << 16];
        for (ssize_t got; fd_ >= 0 && (got = ::read(fd_, buffer, sizeof buffer)) > 0;) {
            for (char* at = buffer; at < buffer + got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                if (event->len && std::string(event->name).ends_with(".part")) ++made_;
                at += sizeof(inotify_event) + event->len;
            }
        }
        return made_;
    }

private:
    int fd_ = -1;
    int made_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: first_peaks_bench make|run FILE [--hours H]\n");
        return 2;
    }
    const std::string mode = argv[1];
    const fs::path wav = fs::absolute(argv[2]);
    if (mode == "project") {
        Project project = Project::makeNew();
        project.name = wav.stem().string();
        OrvSequence& seq = project.active();
        for (int i = 3; i < argc; ++i) {
            const MediaItem item = MediaProbe::probe(fs::absolute(argv[i]).string());
            project.media.push_back(item);
            Clip clip;
            clip.source = ClipSource::media(item.id);
            clip.name = item.name;
            clip.duration = static_cast<std::int64_t>(item.duration * static_cast<double>(seq.rate.num) /
                                                      static_cast<double>(seq.rate.den));
            clip.sourceLimit = clip.duration;
            (item.hasVideo ? seq.video[0] : seq.audio[0]).clips.push_back(clip);
        }
        ProjectFile::save(project, wav);
        std::printf("project %s: %zu media\n", wav.c_str(), project.media.size());
        return 0;
    }
    double hours = 1;
    for (int i = 3; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--hours") hours = std::atof(argv[++i]);
    if (mode == "make") {
        fs::create_directories(wav.parent_path());
        const MediaItem made = benchsupport::toneFile(wav.parent_path(), static_cast<int>(hours * 3600));
        if (fs::path(made.path) != wav) fs::rename(made.path, wav);
        std::printf("made %s: %ju bytes\n", wav.c_str(), static_cast<std::uintmax_t>(fs::file_size(wav)));
        return 0;
    }
    if (mode != "run" || !fs::exists(wav)) {
        std::fprintf(stderr, "no such mode or file\n");
        return 2;
    }
    const fs::path folder = fs::temp_directory_path() / ("orv-first-peaks-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    AppFolders::baseOverride() = folder / "Support";
    MediaItem item;
    item.name = wav.filename().string();
    item.kind = MediaKind::audio;
    item.path = wav.string();
    item.hasAudio = true;

    WorkingFileCount working(AppFolders::sub("Audio Cache"));
    const auto start = Clock::now();
    std::atomic<std::int64_t> firstPeaksNanoseconds{-1};
    const auto never = [] { return false; };
    std::vector<std::thread> requests;
    for (int watcher = 0; watcher < 3; ++watcher)  // the thumbnail job and the two watches
        requests.emplace_back([&] {
            if (!AudioCache::shared().source(item.path, nullptr, never) || !AudioCache::shared().peaks(item)) return;
            std::int64_t none = -1;
            firstPeaksNanoseconds.compare_exchange_strong(
                none, std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count());
        });
    requests.emplace_back([&] {  // the stem's build
        std::optional<std::string> notStored;
        AudioCache::shared().source(item.path, &notStored, never);
        if (notStored) std::fprintf(stderr, "not stored: %s\n", notStored->c_str());
    });
    for (std::thread& request : requests) request.join();
    const double all = std::chrono::duration<double>(Clock::now() - start).count();
    const int status = firstPeaksNanoseconds < 0 ? 1 : 0;
    std::printf("first_peaks_seconds %.3f all_seconds %.3f working_files %d load %.2f\n",
                static_cast<double>(firstPeaksNanoseconds.load()) / 1e9, all, working.made(),
                benchsupport::loadAverage());
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return status;
}

// Quitting while a long sequence is still building, with the real editor.
//
// Two 100,000-clip projects over a small synthetic movie and tone: one of
// picture clips only (3 tracks of 33,334), one of 3 picture tracks and 3 sound
// tracks of 16,667 linked clips each (15 hours of sound). Each run starts the
// editor under xvfb-run with a fresh home and no session bus, through the X
// driver of the tests (orvanel_xdriver), which waits for the window and for
// the project to be opened (its build begins at once), holds the window open
// 1 s more and then closes it as a window manager's close button does. Measured: the seconds from the close to the process's
// end (the driver looks every 50 ms), and what the stopped build left in the
// "Mix Cache" folder (no stem, no working file).
//
// Run: flock -x /tmp/orv-perf.lock taskset -c 4-7 build/release/bench/quit_bench ORVANEL XDRIVER
//          [--rounds 3] [--reference OTHER_ORVANEL]
// ORV_BENCH_KEEP=1 keeps the media and projects (their folder is printed).
#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/RunProgram.h"
#include "bench/SmallMedia.h"
#include "bench/Rounds.h"
#include "engine/AudioCache.h"
#include "model/ProjectFile.h"
#include "platform/media/MediaWriter.h"

extern char** environ;

namespace {

using namespace orv;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const fs::path folder = fs::temp_directory_path() / ("orv-quit-bench-" + std::to_string(::getpid()));



// Three picture tracks of `clipsPerTrack` 100-frame clips, and as many sound
// clips on three sound tracks when `sound`, linked to them.
fs::path makeProject(const std::string& name, std::int64_t clipsPerTrack, bool sound, const MediaItem& movie,
                     const MediaItem& tone) {
    Project project = Project::makeNew();
    project.name = name;
    project.media.push_back(movie);
    if (sound) project.media.push_back(tone);
    OrvSequence& seq = project.active();
    for (std::size_t track = 0; track < 3; ++track) {
        std::vector<Clip> pictures, sounds;
        for (std::int64_t i = 0; i < clipsPerTrack; ++i) {
            Clip clip;
            clip.source = ClipSource::media(movie.id);
            clip.name = "Shot " + std::to_string(i);
            clip.start = i * 100;
            clip.duration = 100;
            clip.sourceIn = 24 + i % 50;
            clip.sourceLimit = 300;
            if (sound) clip.linkID = Uuid::make();
            pictures.push_back(clip);
            if (sound) {
                Clip heard = clip;
                heard.id = Uuid::make();
                heard.source = ClipSource::media(tone.id);
                sounds.push_back(heard);
            }
        }
        seq.video[track].clips = SharedList<Clip>(std::move(pictures));
        if (sound) seq.audio[track].clips = SharedList<Clip>(std::move(sounds));
    }
    const fs::path file = folder / (name + ".orvanel");
    ProjectFile::save(project, file);
    return file;
}

struct QuitRun {
    double seconds = -1;  // from the close to the end
    int exitCode = -1;
    int mixCacheFiles = -1;  // anything left in "Mix Cache"
};

QuitRun runEditor(const std::string& orvanel, const std::string& xdriver, const fs::path& project, int index) {
    const fs::path home = folder / ("home-" + std::to_string(index));
    const fs::path data = home / ".local/share", config = home / ".config", runtime = home / "runtime";
    for (const fs::path& d : {data, config, runtime}) fs::create_directories(d);
    fs::permissions(runtime, fs::perms::owner_all);
    const auto replaced = [](const std::string& entry) {
        for (const char* name : {"HOME=", "XDG_DATA_HOME=", "XDG_CONFIG_HOME=", "XDG_RUNTIME_DIR=", "QT_QPA_PLATFORM=",
                                 "DBUS_SESSION_BUS_ADDRESS="})
            if (entry.rfind(name, 0) == 0) return true;
        return false;
    };
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (!replaced(*e)) env.push_back(*e);
    env.push_back("HOME=" + home.string());
    env.push_back("XDG_DATA_HOME=" + data.string());
    env.push_back("XDG_CONFIG_HOME=" + config.string());
    env.push_back("XDG_RUNTIME_DIR=" + runtime.string());
    env.push_back("DBUS_SESSION_BUS_ADDRESS=disabled:");

    // Opening the project notes it in the desktop's recent documents, and its
    // build begins at once: the window closes 1 s later.
    const fs::path buildBegan = data / "recently-used.xbel";
    std::vector<std::string> args{"xvfb-run", "-a", "-s", "-screen 0 1920x1200x24", xdriver, "TAVO Orvanel", "120",
                                  "--after", buildBegan.string(), "--hold", "1", "--", orvanel, project.string()};
    // The driver's lines, each timed as it arrives.
    std::string pending;
    Clock::time_point asked{}, ended{};
    QuitRun run;
    run.exitCode = testing::readProgram(args, env, [&](std::string_view chunk) {
        const Clock::time_point now = Clock::now();
        pending.append(chunk);
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
            const std::string line = pending.substr(0, end);
            if (line.rfind("asked to close", 0) == 0) asked = now;
            if (line.rfind("ended:", 0) == 0) ended = now;
        }
    });
    if (asked != Clock::time_point{} && ended != Clock::time_point{})
        run.seconds = std::chrono::duration<double>(ended - asked).count();
    std::error_code error;
    run.mixCacheFiles = 0;
    for (fs::directory_iterator it(data / "TAVO Orvanel" / "Mix Cache", error), end; !error && it != end;
         it.increment(error))
        ++run.mixCacheFiles;
    fs::remove_all(home, error);
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: quit_bench ORVANEL XDRIVER [--rounds N] [--reference OTHER_ORVANEL]\n");
        return 2;
    }
    const std::string orvanel = argv[1], xdriver = argv[2];
    std::string reference;
    int rounds = 3;
    for (int i = 3; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--reference") == 0) reference = argv[i + 1];
    }
    fs::create_directories(folder);
    const MediaItem movie = benchsupport::blankMovie(folder), tone = benchsupport::toneFile(folder, 10);
    const std::map<std::string, fs::path> projects{
        {"picture", makeProject("Pictures", 33'334, false, movie, tone)},
        {"sound", makeProject("Sound", 16'667, true, movie, tone)},
    };

    std::printf("Quitting 1 s into the build of a 100,000-clip project (seconds from the close to the end)\n");
    std::fflush(stdout);
    std::system("uptime");
    cpu_set_t mask;
    CPU_ZERO(&mask);
    std::printf("CPUs in this process's mask: %d\n", sched_getaffinity(0, sizeof mask, &mask) == 0 ? CPU_COUNT(&mask) : -1);

    int index = 0;
    std::map<std::string, std::vector<QuitRun>> runs;
    std::vector<benchsupport::Side> sides;
    const auto side = [&](const std::string& name, const std::string& binary, const fs::path& project) {
        return benchsupport::Side{name, [&runs, &index, &xdriver, name, binary, project] {
                                      runs[name].push_back(runEditor(binary, xdriver, project, index++));
                                      return runs[name].back().seconds;
                                  }};
    };
    for (const auto& [kind, project] : projects) {
        sides.push_back(side(kind, orvanel, project));
        if (!reference.empty()) sides.push_back(side(kind + "-reference", reference, project));
    }
    // Each side on its own: the sides are different work, not ours against a reference.
    const benchsupport::Rounds all = benchsupport::alternate(sides, rounds);
    for (std::size_t i = 0; i < all.names.size(); ++i)
        benchsupport::printRounds("quit time, " + all.names[i], {{all.names[i]}, {all.seconds[i]}, all.loadBefore});
    for (const auto& [name, list] : runs) {
        std::printf("  %-18s exit codes:", name.c_str());
        for (const QuitRun& run : list) std::printf(" %d", run.exitCode);
        std::printf("; files left in Mix Cache:");
        for (const QuitRun& run : list) std::printf(" %d", run.mixCacheFiles);
        std::printf("\n");
    }
    std::fflush(stdout);
    if (std::getenv("ORV_BENCH_KEEP")) {
        std::printf("kept: %s\n", folder.c_str());
        return 0;
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return 0;
}

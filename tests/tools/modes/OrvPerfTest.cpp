// The measurement's timeline, its printed lines, the machine's name, the
// dropped-frame rule, and one short play of a small timeline through the
// real player (no timing is asserted: only what the counts must satisfy).
#include "tools/modes/OrvPerf.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "engine/GuiTestSupport.h"
#include "engine/delivery/MediaProbe.h"
#include "model/AppFolders.h"
#include "tools/media/Synthetic.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

MediaItem movieItem(const std::string& name, double seconds) {
    MediaItem item;
    item.name = name;
    item.path = "/media/" + name + ".mp4";
    item.duration = seconds;
    item.hasVideo = true;
    return item;
}

TEST(PerfTimeline, SixHundredFramesAndFourVideoClips) {
    const Project p = OrvPerf::project(movieItem("synthetic-4k-1", 10), movieItem("synthetic-4k-2", 10));
    const OrvSequence& seq = p.active();
    EXPECT_EQ(seq.name, "Perf");
    EXPECT_EQ(seq.duration(), 600);
    ASSERT_EQ(seq.video.size(), 3u);
    EXPECT_EQ(seq.video[2].name, "V3");
    EXPECT_EQ(seq.video[0].clips.size() + seq.video[1].clips.size() + seq.video[2].clips.size(), 4u);
    EXPECT_EQ(seq.audio.size(), 2u);
    for (const Track& t : seq.audio) EXPECT_TRUE(t.clips.empty());
    const Clip& b = seq.video[0].clips[1];
    ASSERT_TRUE(b.transitionIn.has_value());
    EXPECT_EQ(b.transitionIn->duration, 30);
    EXPECT_EQ(b.grade->saturation, 1.2);
    EXPECT_EQ(b.sourceLimit, 300);
    EXPECT_EQ(seq.video[2].clips[0].transform.scale, 0.32);
}

TEST(PerfLines, ResultLineAndDroppedFrames) {
    EXPECT_EQ(OrvPerf::resultLine("1080p PROXIES ", {29.94, 1, 8.06}).toStdString(),
              "1080p PROXIES : 29.9 of 30 frames per second shown (99.8%), 1 frames late/dropped, compositor 8.1 ms "
              "per frame on average");
    EXPECT_EQ(OrvPerf::resultLine("4K ORIGINALS ", {15, 300, 0}).toStdString(),
              "4K ORIGINALS : 15.0 of 30 frames per second shown (50.0%), 300 frames late/dropped, compositor 0.0 ms "
              "per frame on average");
    // From the media time; the player's own count when higher; never negative.
    EXPECT_EQ(OrvPerf::droppedFrames(20.0, 590, 0), 10);
    EXPECT_EQ(OrvPerf::droppedFrames(20.0, 590, 25), 25);
    EXPECT_EQ(OrvPerf::droppedFrames(20.0, 600, 0), 0);
    EXPECT_EQ(OrvPerf::droppedFrames(0.001, 3, 0), 0);
}

TEST(PerfLines, MachineModelFromTheFirstReadableSource) {
    const fs::path folder = fs::temp_directory_path() / ("orv-model-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    auto write = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(folder / name, std::ios::binary) << bytes;
        return folder / name;
    };
    const fs::path empty = write("empty", "");
    const fs::path tiny = write("tiny", "X");
    const fs::path dmi = write("dmi", "ThinkStation P620\n");
    const fs::path tree = write("tree", std::string("Raspberry Pi 4\0junk", 19));
    EXPECT_EQ(OrvPerf::machineModel({folder / "missing", empty, tiny, dmi}), "ThinkStation P620");
    EXPECT_EQ(OrvPerf::machineModel({tree}), "Raspberry Pi 4");
    EXPECT_EQ(OrvPerf::machineModel({folder / "missing", empty, tiny}), "this computer");
    fs::remove_all(folder);
}

// Two runs make the clip's proxy under two ids; only the last one is kept,
// and another clip's proxy is left alone.
TEST(PerfProxies, EachRunReplacesTheClipsProxyOfTheRunBefore) {
    const fs::path folder = fs::temp_directory_path() / ("orv-proxies-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    auto made = [&](const std::string& id, const std::string& bytes) {
        std::ofstream(folder / (id + "-proxy.mov"), std::ios::binary) << bytes;
        return (folder / (id + "-proxy.mov")).string();
    };
    EXPECT_EQ(OrvPerf::replaceProxy(made("A1", "first"), "/perf/synthetic-4k-1.mp4"),
              (folder / "synthetic-4k-1-proxy.mov").string());
    OrvPerf::replaceProxy(made("B1", "other clip"), "/perf/synthetic-4k-2.mp4");
    const std::string second = OrvPerf::replaceProxy(made("A2", "second"), "/perf/synthetic-4k-1.mp4");

    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"synthetic-4k-1-proxy.mov", "synthetic-4k-2-proxy.mov"}));
    std::ifstream kept(second, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "second");
    fs::remove_all(folder);
}

TEST(PerfMeasure, ShortPlayOfASmallTimeline) {
    guitest::ensureGuiApplication();
    const fs::path folder = fs::temp_directory_path() / ("orv-perf-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    AppFolders::baseOverride() = folder / "Support";
    Synthetic::VideoSpec spec;
    spec.width = 320;
    spec.height = 180;
    spec.frames = 300;
    Synthetic::movie(spec, folder / "one.mp4", false);
    spec.hue = 0.5;
    Synthetic::movie(spec, folder / "two.mp4", false);
    const Project p = OrvPerf::project(MediaProbe::probe((folder / "one.mp4").string()),
                                       MediaProbe::probe((folder / "two.mp4").string()));
    const OrvPerf::Result result = OrvPerf::measure(p, false, 1.0);
    // A frame counts once: never more than the 30 the timeline has per second of
    // media time, plus the frame at time zero (31 in a one-second run, more when
    // a loaded machine lets media time reach less than a second).
    EXPECT_GE(result.fps, 0.0);
    EXPECT_LE(result.fps, 35.0);  // double counting would give about 60
    EXPECT_GE(result.dropped, 0);
    EXPECT_GE(result.ms, 0.0);
    AppFolders::baseOverride().reset();
    fs::remove_all(folder);
}

}  // namespace
}  // namespace orv

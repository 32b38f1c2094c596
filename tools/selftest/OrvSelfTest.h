#pragma once
// The self-test: "orvanel --selftest [--sabotage]". Thirteen check groups
// drive the real model, engine, editor controller, themes, Help and exporter
// through fixed scenarios and report every check on standard output; the
// exit status is 1 exactly when a check failed.
//
// Everything here runs on the main thread of a process that has a
// QGuiApplication, before its event loop starts. The run works inside a
// temporary folder of its own (the support folder points into it) and gives
// the two per-user interface settings back as it found them.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include <QVariant>

#include "model/Project.h"
#include "platform/image/Image.h"
#include "tools/selftest/CTest.h"

namespace orv::OrvSelfTest {

// The whole run: banner, groups, time, result line, clean-up. 1 when a check failed, else 0.
int run();

// True when a command-line argument of the process is exactly "--sabotage";
// decided once, on first use. While set, some checks expect wrong values, so
// the run must report failures.
bool sabotage();

// The run's working folder and the settings it gives back.
class Sandbox {
public:
    // Makes "tavo-orvanel-selftest-<UUID>" in the system's temporary folder,
    // points AppFolders::baseOverride at its "Support" folder and keeps the
    // stored "tavo.theme" and "tavo.zoom" (absent stays absent). Failures to
    // make folders are ignored: the checks that need files then fail.
    static Sandbox open();
    const std::filesystem::path& folder() const { return folder_; }
    // Writes the two settings back (removing the ones that were absent),
    // deletes the folder and clears the override.
    void close();

private:
    std::filesystem::path folder_;
    std::optional<QVariant> theme_;
    std::optional<QVariant> zoom_;
};

// ---- Fixtures --------------------------------------------------------------
// Three media ids, made once per process.
const Uuid& mediaA();
const Uuid& mediaB();
const Uuid& mediaC();

// The test sequence "Test": 1920 x 1080 at 30/1, V1 "A" "B" "C" and A1 "a"
// "b" "c" cut at 100 and 200, each picture linked to the sound under it; new
// ids at every call.
OrvSequence base();

// The first clip named exactly `name` in canonical track order.
Uuid id(const OrvSequence& seq, std::string_view name);

// [start, duration, sourceIn] of each clip of one track, in track order.
using Layout = std::vector<std::array<std::int64_t, 3>>;
Layout layout(const OrvSequence& seq, TrackRef ref);

// A picture rendered to plain bytes: w x h pixels, rows from the top, RGBA
// (premultiplied, sRGB); 0 x 0 and no bytes when it cannot be rendered.
struct PixelGrab {
    int w = 0;
    int h = 0;
    std::vector<std::uint8_t> d;
};
PixelGrab pixels(const image::Image& picture);

// Red, green, blue at (x, y) from the top; -1, -1, -1 past the end of the bytes.
std::array<int, 3> sample(const PixelGrab& grab, int x, int y);
// Each channel within k of the expected one.
bool matches(const std::array<int, 3>& got, const std::array<int, 3>& expected, int k);

// A project around one sequence: the format tag, a new id, `name`, no media,
// the sequence active, bins ["Media"], created now.
Project project(const OrvSequence& seq, std::string name);

// ---- The check groups, in the order run -------------------------------------
void time(CTest& t);
void editOps(CTest& t);
void threeAndLinks(CTest& t);
void transitionsPixels(CTest& t);
void colorPixels(CTest& t);
void scopes(CTest& t);
void audioMix(CTest& t, const std::filesystem::path& folder);
void exports(CTest& t, const std::filesystem::path& folder);
void captions(CTest& t, const std::filesystem::path& folder);
void saveReopen(CTest& t, const std::filesystem::path& folder);
void undoRedo(CTest& t, const std::filesystem::path& folder);
void themeZoom(CTest& t);
void help(CTest& t);

// The rich project of the save checks, saved later in `folder`; writes its three sound files there.
Project richProject(const std::filesystem::path& folder);

}  // namespace orv::OrvSelfTest

#include "shell/app/ToolModes.h"

#include <cstdio>

#include "tools/selftest/OrvSelfTest.h"

// The tools of the command line are written alongside the shell; until each
// lands here, its mode says so and fails, so that no script mistakes it for a pass.
namespace orv::ToolModes {
namespace {

int unavailable(const char* what) {
    std::fprintf(stdout, "%s is not part of this build.\n", what);
    std::fflush(stdout);
    return 1;
}

}  // namespace

// "--sabotage" is read by the self-test itself from the process arguments.
int selfTest() { return OrvSelfTest::run(); }
int makeSample(const QString&) { return unavailable("The sample maker"); }
int perf(const QString&) { return unavailable("The playback measurement"); }

// Without the screenshot mode the editor runs as usual (and asks before quitting).
bool startScreenshots(const QString&, const QStringList&) {
    unavailable("The screenshot mode");
    return false;
}

}  // namespace orv::ToolModes

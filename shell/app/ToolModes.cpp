#include "shell/app/ToolModes.h"

#include <cstdio>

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

int selfTest() { return unavailable("The self-test"); }
int makeSample(const QString&) { return unavailable("The sample maker"); }
int perf(const QString&) { return unavailable("The playback measurement"); }

// Without the screenshot mode the editor runs as usual (and asks before quitting).
bool startScreenshots(const QString&, const QStringList&) {
    unavailable("The screenshot mode");
    return false;
}

}  // namespace orv::ToolModes

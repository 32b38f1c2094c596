#include "shell/app/ToolModes.h"

#include <cstdio>

#include "tools/modes/OrvPerf.h"
#include "tools/modes/OrvSample.h"
#include "tools/modes/OrvScreens.h"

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
int makeSample(const QString& folder) { return OrvSample::make(folder.toStdString()); }
int perf(const QString& folder) { return OrvPerf::run(folder.toStdString()); }

bool startScreenshots(const QString& output, const QStringList& args) { return OrvScreens::start(output, args); }

}  // namespace orv::ToolModes

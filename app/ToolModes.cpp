#include "app/ToolModes.h"

#include "tools/modes/OrvPerf.h"
#include "tools/modes/OrvSample.h"
#include "tools/modes/OrvScreens.h"
#include "tools/selftest/OrvSelfTest.h"

namespace orv::ToolModes {

// "--sabotage" is read by the self-test itself from the process arguments.
int selfTest() { return OrvSelfTest::run(); }
int makeSample(const QString& folder) { return OrvSample::make(folder.toStdString()); }
int perf(const QString& folder) { return OrvPerf::run(folder.toStdString()); }

bool startScreenshots(const QString& output, const QStringList& args) { return OrvScreens::start(output, args); }

}  // namespace orv::ToolModes

#pragma once
// The command-line tool modes (self-test, sample maker, measurement) and the
// screenshot mode, as the entry point dispatches them.
#include <QString>
#include <QStringList>

namespace orv::ToolModes {

// Each runs to completion and gives the process's exit status.
int selfTest();
int makeSample(const QString& folder);
int perf(const QString& folder);

// Starts the screenshot mode once launching has finished; true when it is
// under way (it ends the process itself).
bool startScreenshots(const QString& output, const QStringList& args);

}  // namespace orv::ToolModes

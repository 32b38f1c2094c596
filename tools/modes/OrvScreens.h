#pragma once
// The screenshot mode ("--screenshot OUT [WORKSPACE] [PROJECT]"): inside the
// running editor it stages a fixed state (workspace, project, a selected clip
// and the playhead on it, a clip in the Source viewer with marks, a timeline
// zoom that fits the sequence, fresh scopes in COLOR), captures the main
// window as a JPEG file, prints one line and ends the application with 0.
// Main thread; everything it changes lives in EditorModel::shared().
#include <cstdint>

#include <QString>
#include <QStringList>

#include "editor/EditorTypes.h"

namespace orv::OrvScreens {

// Timings from start(), in milliseconds.
inline constexpr int stagingMs = 1500;
inline constexpr int scopesMs = 3500;
inline constexpr int captureMs = 7000;
inline constexpr int jpegQuality = 85;

// Opens the project (when given after a workspace) and schedules staging,
// scopes and capture; false, with nothing scheduled, without a controller.
bool start(const QString& out, const QStringList& args);

// "EDIT", "COLOR", "AUDIO", "CAPTIONS", "DELIVER" in any case; anything else is EDIT.
Workspace workspaceNamed(const QString& name);

// The timeline zoom in points per frame that fits a sequence of `frames`:
// 1250 / max(frames, 30), held in 0.5 ... 12.
double fittingZoom(std::int64_t frames);

// "Screenshot: <path> <width>×<height>".
QString capturedLine(const QString& path, int width, int height);

}  // namespace orv::OrvScreens

/*
 * Drives screenshot mode. start takes the shared editor model and optionally opens a project. It
 * then schedules three single-shot timers on the model, which run in the order their delays set.
 * The first stages the workspace, selection, playheads, source viewer and zoom. The second
 * refreshes the scopes, but only in the colour workspace. The third captures the main window to
 * JPEG, ends the autosave session and exits the application. The staging timers hold a QPointer
 * and do nothing once the model is gone.
 */
#include "tools/modes/OrvScreens.h"

#include <QApplication>
#include <QDir>
#include <QImageWriter>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <filesystem>

#include "editor/EditorModel.h"
#include "model/Autosave.h"
#include "tools/modes/ToolOutput.h"

namespace orv::OrvScreens {

namespace {

void stage(EditorModel& m, Workspace workspace) {
    m.setWorkspace(workspace);
    // A copy, so the setters below cannot invalidate `third`, which refers into it.
    const OrvSequence seq = m.seq();
    // The third V1 clip is selected, with the playhead 30 frames into it, only when V1 has at
    // least three clips.
    if (!seq.video.empty() && seq.video[0].clips.size() >= 3) {
        const Clip& third = seq.video[0].clips[2];
        m.setSelection(ClipSelection{third.id});
        m.setPlayhead(third.start + 30);
    }
    for (const MediaItem& item : m.project().media) {
        if (item.kind != MediaKind::video) continue;
        // Only the first video item goes into the source viewer, with in 20, out 100 and playhead
        // 40. Focus then returns to the program viewer.
        m.loadSource(item.id);
        m.setSourcePlayhead(40);
        m.setSourceIn(20);
        m.setSourceOut(100);
        m.setFocus(ViewerFocus::program);
        break;
    }
    m.setPixelsPerFrame(fittingZoom(m.seq().duration()));
}

// The first visible top-level window wider than 900 points, drawn at its backing resolution.
std::optional<QImage> captureMainWindow() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || window->width() <= 900) continue;
        const QImage image = window->grab().toImage();
        // A failed grab gives up rather than trying the next window.
        if (image.isNull()) return std::nullopt;
        return image;
    }
    return std::nullopt;
}

void capture(const QString& path) {
    if (const std::optional<QImage> image = captureMainWindow()) {
        QImageWriter writer(path, "jpeg");
        writer.setQuality(jpegQuality);
        writer.write(image->convertToFormat(QImage::Format_RGB32));  // a failed write is not reported
        tooloutput::print(capturedLine(path, image->width(), image->height()), true);
    } else {
        tooloutput::print(QStringLiteral("Screenshot failed"), true);
    }
    // Ends the autosave session before the application exits.
    Autosave::endSession();
    QCoreApplication::exit(0);
}

}  // namespace

// Matches the name case-insensitively against the enum's texts. An unknown name gives edit.
Workspace workspaceNamed(const QString& name) {
    for (const auto& [workspace, text] : EnumTexts<Workspace>::table)
        if (name.compare(QLatin1StringView(text.data(), static_cast<qsizetype>(text.size())), Qt::CaseInsensitive) == 0)
            return workspace;
    return Workspace::edit;
}

double fittingZoom(std::int64_t frames) {
    // Spreads the sequence over about 1250 pixels, clamped to 0.5 to 12 pixels per frame, with
    // fewer than 30 frames treated as 30. For example, 600 frames gives 2.08, 30 frames gives 41.7
    // clamped to 12, and 5000 frames gives 0.25 clamped to 0.5.
    return std::max(std::min(1250.0 / static_cast<double>(std::max<std::int64_t>(frames, 30)), 12.0), 0.5);
}

QString capturedLine(const QString& path, int width, int height) {
    return QStringLiteral("Screenshot: %1 %2×%3").arg(path).arg(width).arg(height);
}

bool start(const QString& out, const QStringList& args) {
    EditorModel* m = EditorModel::shared();
    // Schedules nothing when no shared model exists.
    if (!m) return false;
    const Workspace workspace = args.isEmpty() ? Workspace::edit : workspaceNamed(args.first());
    if (args.size() >= 2) m->open(QDir::current().absoluteFilePath(args[1]).toStdString());
    // Resolved now against the current directory, before any timer fires.
    const QString path = QDir::cleanPath(QDir::current().absoluteFilePath(out));

    QPointer<EditorModel> model(m);
    QTimer::singleShot(stagingMs, m, [model, workspace] {
        if (model) stage(*model, workspace);
    });
    QTimer::singleShot(scopesMs, m, [model, workspace] {
        if (model && workspace == Workspace::color) model->updateScopes();
    });
    // Captures only the path, so it fires even if the model is gone.
    QTimer::singleShot(captureMs, m, [path] { capture(path); });
    return true;
}

}  // namespace orv::OrvScreens

#include "shell/OrvanelApp.h"

#include <QApplication>
#include <QPainter>
#include <QStyleFactory>
#include <QTimer>

#include "chromekit/ChromeEnvironment.h"
#include "editor/MediaWatch.h"
#include "engine/MainThread.h"
#include "engine/delivery/RenderQueue.h"
#include "engine/delivery/ThumbCache.h"
#include "shell/ExportBadge.h"
#include "shell/MainWindow.h"
#include "shell/OrvAppDelegate.h"
#include "shell/QtEditorHost.h"
#include "shell/StallWatchdog.h"
#include "widgets/OrvanelBadge.h"
#include "widgets/TAVOKitHost.h"
#include "widgets/TAVOTheme.h"

namespace orv::OrvanelApp {

void installKit() {
    TAVOKitHost::setAppName(QStringLiteral("TAVO Orvanel"));
    TAVOThemes::registerThemes({});
}

QIcon applicationIcon() {
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        OrvanelBadge::paint(p, QRectF(0, 0, size, size));
        p.end();
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

void applyLook(QApplication& app) {
    QApplication::setApplicationName(QStringLiteral("orvanel"));
    // No display name: the desktop would show it after every window title
    // ("TAVO Orvanel Help — TAVO Orvanel"); each window names itself.
    QGuiApplication::setDesktopFileName(QStringLiteral("orvanel"));
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // Dark whatever the desktop's setting: dialogs, menus and panels alike.
    QPalette palette = chromePalette(false);
    // A link blue that reads on the dark ground.
    palette.setColor(QPalette::Link, QColor(65, 156, 255));
    palette.setColor(QPalette::LinkVisited, QColor(65, 156, 255));
    QApplication::setPalette(palette);
    QApplication::setWindowIcon(applicationIcon());
    // The main window's close decides the end; Help and About never keep the run going.
    QGuiApplication::setQuitOnLastWindowClosed(false);
}

Session::~Session() {
    window.reset();
    if (EditorModel::shared() == model.get()) EditorModel::setShared(nullptr);
    model.reset();
}

std::unique_ptr<Session> start(const LaunchPlan& plan, EditorServices services,
                               std::function<bool(const QString&, const QStringList&)> screenshots) {
    auto session = std::make_unique<Session>();
    installKit();
    if (!services.host) {
        session->host = std::make_shared<QtEditorHost>();
        services.host = session->host;
    }
    session->model = std::make_unique<EditorModel>(EditorModel::defaultProject(), std::move(services));
    EditorModel::setShared(session->model.get());
    session->delegate = std::make_unique<OrvAppDelegate>(plan, std::move(screenshots));
    session->window = std::make_unique<MainWindow>(*session->model, *session->delegate, sharedRenderQueue());
    if (session->host) session->host->setWindow(session->window.get());
    session->window->show();
    OrvAppDelegate* delegate = session->delegate.get();
    QTimer::singleShot(0, delegate, [delegate] { delegate->didFinishLaunching(); });
    return session;
}

void end(std::unique_ptr<Session> session) {
    // The window, then the controller, which stops and joins its build, job
    // and autosave queues and its players.
    session.reset();
    // The workers of the whole process, which would otherwise post until the process ends.
    ThumbCache::shared().stop();
    RenderQueue::shared().stop();
    MediaWatch::stopJobs();
    dropEveryPostedEvent();
}

int run(QApplication& app, const LaunchPlan& plan, std::function<bool(const QString&, const QStringList&)> screenshots) {
    applyLook(app);
    std::unique_ptr<Session> session = start(plan, {}, std::move(screenshots));
    int status = 0;
    {
#ifndef NDEBUG
        // Debug builds report every time the window could not answer for a while.
        const StallWatchdog watchdog(session->window.get());
#endif
        status = app.exec();
    }
    end(std::move(session));
    return status;
}

}  // namespace orv::OrvanelApp

#include "shell/OrvanelApp.h"

#include <QApplication>
#include <QPainter>
#include <QStyleFactory>
#include <QTimer>

#include "chromekit/ChromeEnvironment.h"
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
    QApplication::setApplicationDisplayName(QStringLiteral("TAVO Orvanel"));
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

int run(QApplication& app, const LaunchPlan& plan, std::function<bool(const QString&, const QStringList&)> screenshots) {
    applyLook(app);
    const std::unique_ptr<Session> session = start(plan, {}, std::move(screenshots));
#ifndef NDEBUG
    // Debug builds report every time the window could not answer for a while.
    const StallWatchdog watchdog(session->window.get());
#endif
    return app.exec();
}

}  // namespace orv::OrvanelApp

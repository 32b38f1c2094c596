// Grabs of the main window in every workspace, theme and zoom, of each
// sheet and of the Help and About windows. They are written as PNG files
// when ORV_SHELL_GALLERY names a folder, for a person to look at; the test
// itself checks only that each grab has the window's size and is not blank.
#include <QImage>
#include <QTest>

#include "model/Autosave.h"
#include "shell/AboutWindow.h"
#include "shell/ExportBadge.h"
#include "shell/HelpWindow.h"
#include "shell/MainView.h"
#include "shell/MainWindow.h"
#include "shell/OrvAppDelegate.h"
#include "shell/Sheets.h"
#include "tests/shell/ShellTestSupport.h"
#include "widgets/TAZoom.h"

namespace orv {
namespace {

// Grabs the widget after pending events are handled, checks that the image has the widget's size
// in device pixels and is not blank, and writes it as a PNG only when the gallery variable names a
// folder.
class GalleryTest : public shelltest::ShellTest {
protected:
    void keep(QWidget& w, const QString& name) {
        QApplication::processEvents();
        const QImage image = w.grab().toImage();
        // On a 2.0 ratio screen a 1000×700 window must give a 2000×1400 image; a grab of the wrong
        // widget or a half-laid-out window fails here.
        EXPECT_EQ(image.size(), w.size() * w.devicePixelRatio()) << name.toStdString();
        // More than eight sampled colours is this test's meaning of "not blank".
        EXPECT_GT(distinctColours(image), 8) << name.toStdString();
        const QString folder = qEnvironmentVariable("ORV_SHELL_GALLERY");
        if (!folder.isEmpty()) image.save(folder + u'/' + name + QStringLiteral(".png"));
    }
    // Samples every seventh pixel on both axes, so a 1000×700 image gives 143×100 samples; a set
    // counts each colour once.
    static int distinctColours(const QImage& image) {
        std::set<QRgb> seen;
        for (int y = 0; y < image.height(); y += 7)
            for (int x = 0; x < image.width(); x += 7) seen.insert(image.pixel(x, y));
        return static_cast<int>(seen.size());
    }
    // When set, the run covers every theme, zoom and workspace; when unset, it grabs only the
    // first theme at 100% in the edit workspace.
    bool full() const { return !qEnvironmentVariableIsEmpty("ORV_SHELL_GALLERY"); }
};

TEST_F(GalleryTest, MainWindowSheetsHelpAndAbout) {
    Project project = orv::testing::projectWithClip(300);
    project.name = "Harbour Film";
    EditorModel& m = makeShared(project);
    OrvAppDelegate delegate(LaunchPlan{});
    MainWindow window(m, delegate, sharedRenderQueue());
    window.resize(MainWindow::defaultSize);
    window.show();

    // Zoom 1.5 gives the name part "150", as in "main-rose-gold-150-" followed by the workspace's
    // text.
    const QStringList themes = full() ? QStringList{"cobalt-gunmetal", "rose-gold"} : QStringList{"cobalt-gunmetal"};
    const std::vector<double> zooms = full() ? std::vector<double>{1.0, 1.5} : std::vector<double>{1.0};
    for (const QString& theme : themes) {
        TAVOSettings::shared().setThemeID(theme);
        for (const double zoom : zooms) {
            TAVOSettings::shared().setZoom(zoom);
            for (const auto& [workspace, name] : EnumTexts<Workspace>::table) {
                if (!full() && workspace != Workspace::edit) continue;
                m.setWorkspace(workspace);
                keep(window, QStringLiteral("main-%1-%2-%3").arg(theme, QString::number(zoom * 100),
                                                                  QString::fromLatin1(name.data(), name.size())));
            }
        }
    }
    // Zoom and workspace are reset so the busy, dirty grab and the sheets do not depend on where
    // the loop stopped.
    TAVOSettings::shared().setZoom(1.0);
    m.setWorkspace(Workspace::edit);
    m.setDirty(true);
    m.setBusy(std::string("Importing 3 files…"));
    m.setBusyProgress(0.4);
    keep(window, QStringLiteral("main-busy-dirty"));
    // Clears the busy state before any sheet opens.
    m.setBusy(std::nullopt);

    Project older = EditorModel::defaultProject();
    older.name = "Lighthouse Interview";
    // Each write must return a false or empty result; the two autosaves, one with a saved path and
    // one without, are on disk before the recovery sheet opens.
    ASSERT_FALSE(Autosave::write(older, std::string("/home/me/Lighthouse Interview.orvanel")));
    ASSERT_FALSE(Autosave::write(m.project(), std::nullopt));
    // Each sheet is opened through the model, fetched as the dialog the main view holds, grabbed,
    // then closed before the next one opens.
    for (const SheetKind kind : {SheetKind::newSequence, SheetKind::recovery, SheetKind::pasteAttributes}) {
        m.setSheet(kind);
        QDialog* dialog = window.mainView()->sheets()->dialog();
        ASSERT_NE(dialog, nullptr);
        keep(*dialog, QStringLiteral("sheet-") + QString::fromLatin1(text(kind).data(), text(kind).size()));
        m.setSheet(std::nullopt);
    }

    TAVOHelpWindow::showWindow(QStringLiteral("start"));
    keep(*TAVOHelpWindow::window(), QStringLiteral("help-start"));
    TAVOHelpWindow::viewer()->setQuery(QStringLiteral("tiktok"));
    keep(*TAVOHelpWindow::window(), QStringLiteral("help-search"));
    TAVOHelpWindow::window()->hide();
    TAVOAboutWindow::show();
    keep(*TAVOAboutWindow::window(), QStringLiteral("about"));
    TAVOAboutWindow::window()->hide();
}

}  // namespace
}  // namespace orv

// The whole main window with every view plugged in, at the small window
// sizes people have (the minimum 1100 x 720, 1366 x 768 screens) and at the
// larger interface zooms: headings elide instead of being drawn over, and
// every control of a panel can be reached, scrolling where the panel is
// shorter than its content. With ORV_PANELS_GALLERY naming a folder the
// grabs are kept there as PNGs; ORV_LAYOUT_PROJECT may name a project file
// (the sample project) to show instead of the small one made here.
#include <QAbstractScrollArea>
#include <QFontMetricsF>
#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "chromekit/ChromeSymbols.h"
#include "editor/EditorModel.h"
#include "engine/AudioCache.h"
#include "shell/ExportBadge.h"
#include "shell/MainWindow.h"
#include "shell/OrvAppDelegate.h"
#include "shell/Workspaces.h"
#include "tests/views/panels/AudioColorTestSupport.h"
#include "views/panels/AudioColorRegistration.h"
#include "views/panels/CaptionsDeliverRegistration.h"
#include "views/panels/EditPanels.h"
#include "views/timeline/TimelineRegistration.h"
#include "views/viewers/RegisterViewers.h"
#include "widgets/GlassPanel.h"
#include "widgets/PanelTitle.h"
#include "widgets/TAScrollArea.h"
#include "widgets/TAVOSettings.h"
#include "widgets/ThemedLabel.h"

namespace orv {
namespace {

class MainLayoutTest : public audiocolortest::PanelTest {
protected:
    void SetUp() override {
        audiocolortest::PanelTest::SetUp();
        WorkspaceRegistry::clear();
        registerViewers();
        registerTimeline();
        registerCaptionsAndDeliver();
        registerEditPanels();
        registerAudioAndColorWorkspaces();
        const QString project = qEnvironmentVariable("ORV_LAYOUT_PROJECT");
        if (project.isEmpty()) {
            audiocolortest::SoundProject made = audiocolortest::soundProject();
            made.project.active().name = "Sample Edit";
            Clip title;
            title.name = "Title";
            title.source = ClipSource::title(TitleSpec{});
            title.start = 0;
            title.duration = 60;
            made.project.active().video[1].clips.push_back(title);
            makeBuilt(made.project);
            picture = made.picture;
            sound = made.sound;
            music = made.music;
            titleClip = title.id;
            model->setSelection({made.sound});
        } else {
            makeBuilt(EditorModel::defaultProject());
            model->open(project.toStdString());
            finishBuild(0);
            // The bin draws the sound files' waveforms from the cache: fill it first.
            for (const MediaItem& item : model->project().media)
                if (item.kind == MediaKind::audio) AudioCache::shared().peaks(item);
        }
        delegate = std::make_unique<OrvAppDelegate>(LaunchPlan{});
        openWindow();
    }
    // A new main window, as the application opens it with the stored zoom.
    void openWindow() {
        window.reset();
        window = std::make_unique<MainWindow>(*model, *delegate, sharedRenderQueue());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override {
        window.reset();
        delegate.reset();
        WorkspaceRegistry::clear();
        TAVOSettings::shared().setZoom(1.0);
        audiocolortest::PanelTest::TearDown();
    }

    // The window with its content (below the menu bar) `content` large.
    void showAt(QSize content) {
        window->resize(content.width(), content.height() + window->menuWidget()->sizeHint().height());
        QApplication::processEvents();
    }

    void keep(const QString& name) {
        QApplication::processEvents();
        const QString folder = qEnvironmentVariable("ORV_PANELS_GALLERY");
        if (!folder.isEmpty()) window->grab().toImage().save(folder + u'/' + name + QStringLiteral(".png"));
    }

    // The panels of the workspace shown now.
    QList<TARoundedPanel*> panels() const {
        QList<TARoundedPanel*> shown;
        for (TARoundedPanel* panel : window->findChildren<TARoundedPanel*>())
            if (panel->isVisible()) shown.append(panel);
        return shown;
    }

    std::unique_ptr<OrvAppDelegate> delegate;
    std::unique_ptr<MainWindow> window;
    Uuid picture, sound, music, titleClip;
};

// What of `w` its panel shows: its rectangle cut by each enclosing widget's up to the panel, in the panel's coordinates.
QRect shownPart(const QWidget* w, const QWidget* panel) {
    QRect shown(w->mapTo(panel, QPoint(0, 0)), w->size());
    for (const QWidget* up = w->parentWidget(); up && up != panel; up = up->parentWidget())
        shown &= QRect(up->mapTo(panel, QPoint(0, 0)), up->size());
    return shown & panel->rect();
}

// The controls a person works with: what takes the focus by Tab, less the scroll machinery.
bool isControl(const QWidget* w) {
    return (w->focusPolicy() & Qt::TabFocus) && !qobject_cast<const QAbstractScrollArea*>(w) &&
           !qobject_cast<const QScrollBar*>(w);
}

// The layout of 1400 x 880 points that the small windows and the larger zooms get.
struct Fit {
    QSize window;
    double zoom;
};
const Fit smallLayouts[] = {{{1100, 720}, 1.0}, {{1366, 768}, 1.0}, {{1600, 1000}, 1.15}};

TEST_F(MainLayoutTest, EveryControlOfAPanelCanBeReached) {
    struct Shown {
        Workspace workspace;
        Uuid* selected;
    };
    for (const Fit& fit : smallLayouts) {
        TAVOSettings::shared().setZoom(fit.zoom);
        openWindow();
        showAt(fit.window);
        // The second sound clip makes a new page in the panel already shown.
        for (const Shown& shown : {Shown{Workspace::audio, &sound}, Shown{Workspace::audio, &music},
                                   Shown{Workspace::color, &picture},
                                   Shown{Workspace::edit, &picture}, Shown{Workspace::edit, &titleClip}}) {
            model->setWorkspace(shown.workspace);
            model->setSelection({*shown.selected});
            // Twice: a scroll area shows its bar on a queued call after its range changed.
            QApplication::processEvents();
            QApplication::processEvents();
            for (TARoundedPanel* panel : panels()) {
                for (QWidget* control : panel->findChildren<QWidget*>()) {
                    if (!isControl(control) || !control->isVisibleTo(panel)) continue;
                    // Scrolled into view wherever a scroll area holds it; one that has
                    // to scroll shows the panels' painted bar.
                    for (QWidget* up = control->parentWidget(); up && up != panel; up = up->parentWidget()) {
                        auto* area = qobject_cast<QScrollArea*>(up);
                        if (!area) continue;
                        for (QScrollBar* bar : {area->verticalScrollBar(), area->horizontalScrollBar()}) {
                            if (bar->maximum() <= bar->minimum()) continue;
                            EXPECT_TRUE(qobject_cast<TAScrollBar*>(bar) && bar->isVisible())
                                << control->metaObject()->className() << " in " << panel->metaObject()->className()
                                << " scrolls without a bar in view";
                        }
                        area->ensureWidgetVisible(control, 0, 0);
                    }
                    const QRect part = shownPart(control, panel);
                    EXPECT_EQ(part.size(), control->size())
                        << text(shown.workspace) << " at " << fit.window.width() << "x" << fit.window.height() << ", "
                        << std::lround(fit.zoom * 100) << " %: " << control->metaObject()->className() << " \""
                        << control->accessibleName().toStdString() << "\" in " << panel->metaObject()->className()
                        << " shows " << part.width() << "x" << part.height() << " of " << control->width() << "x"
                        << control->height();
                    // At its own least size: nothing of it squeezed away.
                    const QSize least = control->minimumSizeHint();
                    EXPECT_TRUE(control->width() >= least.width() && control->height() >= least.height())
                        << text(shown.workspace) << " at " << std::lround(fit.zoom * 100) << " %: "
                        << control->metaObject()->className()
                        << " \"" << control->accessibleName().toStdString() << "\" is " << control->width() << "x"
                        << control->height() << ", at least " << least.width() << "x" << least.height();
                }
            }
        }
    }
}

TEST_F(MainLayoutTest, HeadingsElideAndNothingDrawsOverThem) {
    const QFontMetricsF metrics(PanelTitle::textStyle().font());
    const QString ellipsis(QChar(0x2026));
    for (const Fit& fit : smallLayouts) {
        TAVOSettings::shared().setZoom(fit.zoom);
        showAt(fit.window);
        for (const Workspace workspace : {Workspace::edit, Workspace::audio, Workspace::color}) {
            model->setWorkspace(workspace);
            QApplication::processEvents();
            for (PanelTitle* title : window->findChildren<PanelTitle*>()) {
                if (!title->isVisible() || !title->parentWidget()) continue;
                const std::string what = title->shownText().toStdString() + " in " + std::string(text(workspace)) +
                                         " at " + std::to_string(fit.window.width()) + "x" +
                                         std::to_string(fit.window.height());
                // Its words fit its width: whole, or their beginning and "…" (or nothing at all).
                const QString drawn = title->drawnText();
                EXPECT_TRUE(drawn == title->shownText() || drawn.isEmpty() ||
                            (drawn.endsWith(ellipsis) && title->shownText().startsWith(drawn.chopped(1))))
                    << what << " drawn as " << drawn.toStdString();
                const double start = title->symbol().isEmpty()
                                         ? 0
                                         : ChromeSymbols::glyphSize(PanelTitle::symbolFontPt) + PanelTitle::spacingPt;
                EXPECT_LE(start + metrics.horizontalAdvance(drawn), title->width() / fit.zoom + 0.5) << what;
                // The viewers' headings stay whole: the sequence's name and size beside them give way.
                if (title->text() == QLatin1String("Program") || title->text() == QLatin1String("Source"))
                    EXPECT_EQ(drawn.toStdString(), title->shownText().toStdString()) << what;
                // Nothing stacked above it lies over it.
                const QObjectList& siblings = title->parentWidget()->children();
                for (qsizetype i = siblings.indexOf(title) + 1; i < siblings.size(); ++i) {
                    auto* sibling = qobject_cast<QWidget*>(siblings[i]);
                    if (!sibling || !sibling->isVisible() || sibling->isWindow() ||
                        (sibling->testAttribute(Qt::WA_TransparentForMouseEvents) && !qobject_cast<ThemedLabel*>(sibling)))
                        continue;
                    EXPECT_FALSE(title->geometry().intersects(sibling->geometry()))
                        << what << " under " << sibling->metaObject()->className();
                }
            }
        }
    }
}

}  // namespace
}  // namespace orv

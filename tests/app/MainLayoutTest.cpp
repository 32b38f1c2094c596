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

#include "chromekit/ChromeSymbols.h"
#include "tests/app/MainWindowTestSupport.h"
#include "views/viewers/ProgramViewer.h"
#include "views/viewers/ViewerScreen.h"
#include "widgets/PanelTitle.h"
#include "widgets/TAScrollArea.h"
#include "widgets/ThemedLabel.h"

namespace orv {
namespace {

using MainLayoutTest = apptest::MainWindowTest;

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
            // The sequence's short name beside the Program heading stays whole; its size gives way first.
            for (ProgramViewer* viewer : window->findChildren<ProgramViewer*>())
                if (viewer->isVisible())
                    EXPECT_GE(viewer->nameLabel()->width(), viewer->nameLabel()->sizeHint().width())
                        << "in " << text(workspace) << " at " << fit.window.width() << "x" << fit.window.height();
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

// For a person to look at: the small windows and the larger zoom in two themes.
TEST_F(MainLayoutTest, Gallery) {
    if (qEnvironmentVariableIsEmpty("ORV_PANELS_GALLERY")) GTEST_SKIP() << "only for a person to look at";
    for (const QString theme : {QStringLiteral("cobalt-gunmetal"), QStringLiteral("rose-gold")}) {
        TAVOSettings::shared().setThemeID(theme);
        for (const Fit& fit : {Fit{{1100, 720}, 1.0}, Fit{{1366, 768}, 1.0}, Fit{{1400, 880}, 1.0}, Fit{{1440, 900}, 1.0},
                               Fit{{1600, 1000}, 1.0}, Fit{{1600, 1000}, 1.15}}) {
            TAVOSettings::shared().setZoom(fit.zoom);
            openWindow();
            showAt(fit.window);
            for (const Workspace workspace : {Workspace::edit, Workspace::audio, Workspace::color}) {
                model->setWorkspace(workspace);
                // AUDIO with a sound clip's panel, the others with a picture's.
                model->setSelection({workspace == Workspace::audio ? sound : picture});
                QApplication::processEvents();
                const std::string_view name = text(workspace);
                keep(QStringLiteral("layout-%1-%2x%3-%4-%5")
                         .arg(theme)
                         .arg(fit.window.width())
                         .arg(fit.window.height())
                         .arg(std::lround(fit.zoom * 100))
                         .arg(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()))));
            }
        }
        // The timeline close up: the transitions' names under the clips' labels.
        TAVOSettings::shared().setZoom(1.0);
        openWindow();
        showAt({1600, 1000});
        model->setWorkspace(Workspace::edit);
        const double ppf = model->pixelsPerFrame();
        model->setPixelsPerFrame(8);
        keep(QStringLiteral("layout-%1-timeline-close").arg(theme));
        model->setPixelsPerFrame(ppf);
    }
}

}  // namespace
}  // namespace orv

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
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

#include "chromekit/ChromeSymbols.h"
#include "shell/MainView.h"
#include "shell/TopBar.h"
#include "tests/app/MainWindowTestSupport.h"
#include "views/panels/MediaBin.h"
#include "views/panels/MediaGrid.h"
#include "views/viewers/ProgramViewer.h"
#include "views/viewers/ViewerScreen.h"
#include "widgets/PanelTitle.h"
#include "widgets/TAScrollArea.h"
#include "widgets/TAZoomHost.h"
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
                                   Shown{Workspace::color, &picture}, Shown{Workspace::edit, &picture},
                                   Shown{Workspace::edit, &titleClip}, Shown{Workspace::captions, &picture},
                                   Shown{Workspace::deliver, &picture}}) {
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
            // The sequence's short name beside the Program heading stays whole, or gives
            // way only as far as the whole size text beside it needs, never below what it keeps.
            for (ProgramViewer* viewer : window->findChildren<ProgramViewer*>()) {
                if (!viewer->isVisible()) continue;
                const QWidget* name = viewer->nameLabel();
                const QWidget* size = viewer->sizeLabel();
                const bool whole = name->width() >= name->sizeHint().width();
                EXPECT_TRUE(whole || (size->width() == size->sizeHint().width() &&
                                      name->width() >= std::lround(ProgramViewer::nameKeptPt * fit.zoom) - 1))
                    << "in " << text(workspace) << " at " << fit.window.width() << "x" << fit.window.height() << ": name "
                    << name->width() << " of " << name->sizeHint().width() << ", size " << size->width() << " of "
                    << size->sizeHint().width();
            }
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

// A window of the least layout (1400 x 880, its menu bar inside it; 1610 x
// 1012 at 115 %) shows the whole main view in every workspace without an
// outer scroll: only the panels scroll, and a wheel turned on past the end of
// the bin leaves the window where it is.
TEST_F(MainLayoutTest, AWindowOfTheLeastLayoutShowsItAllUnscrolled) {
    for (const double zoom : {1.0, 1.15}) {
        TAVOSettings::shared().setZoom(zoom);
        openWindow();
        const QSize outer(static_cast<int>(std::lround(MainWindow::minimumLayoutPt.width() * zoom)),
                          static_cast<int>(std::lround(MainWindow::minimumLayoutPt.height() * zoom)));
        window->resize(outer);
        QApplication::processEvents();
        ASSERT_EQ(window->size(), outer);
        TAZoomHost* host = window->zoomHost();
        const std::string at = std::to_string(outer.width()) + "x" + std::to_string(outer.height()) + " at " +
                               std::to_string(std::lround(zoom * 100)) + " %";
        for (const Workspace workspace :
             {Workspace::edit, Workspace::color, Workspace::audio, Workspace::captions, Workspace::deliver}) {
            model->setWorkspace(workspace);
            model->setSelection({workspace == Workspace::audio ? sound : picture});
            QApplication::processEvents();
            QApplication::processEvents();
            EXPECT_EQ(host->canvas()->height(), host->height())
                << text(workspace) << " at " << at << ": the content is "
                << host->canvas()->height() - host->height() << " px taller than the window";
            EXPECT_EQ(host->canvas()->width(), host->width()) << text(workspace) << " at " << at;
            EXPECT_EQ(host->verticalBar()->maximum(), 0) << text(workspace) << " at " << at;
        }

        model->setWorkspace(Workspace::edit);
        QApplication::processEvents();
        auto* bin = window->findChild<MediaBin*>();
        ASSERT_TRUE(bin);
        QScrollBar* binBar = bin->scrollArea()->verticalScrollBar();
        binBar->setValue(binBar->maximum());
        QWidget* top = window->mainView()->topBar();
        const QPoint topAt = top->mapTo(window.get(), QPoint(0, 0));
        QWidget* under = bin->grid();
        for (int turn = 0; turn < 5; ++turn) {
            const QPointF point(under->width() / 2.0, under->height() / 2.0);
            QWheelEvent wheel(point, under->mapToGlobal(point), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            // As from the window system (sendEvent would make it synthetic): a
            // wheel turn nobody takes travels on to the parents.
            QSpontaneKeyEvent::setSpontaneous(&wheel);
            qApp->notify(under, &wheel);
        }
        // Read at once: the window's return to its origin after a resize may still be pending.
        EXPECT_EQ(host->scrollOffset(), QPoint(0, 0)) << "the wheel past the bin's end scrolled the window at " << at;
        EXPECT_EQ(top->mapTo(window.get(), QPoint(0, 0)), topAt) << "the top bar moved at " << at;
    }
}

// A sequence name of 140 characters beside the Program heading gives way
// first, down to what it keeps; the size and rate text stays whole in every
// workspace that shows the Program viewer, EDIT's narrow one at the least
// layout (1400 x 880 with the menu bar inside) included, for the widest sizes
// and rates.
TEST_F(MainLayoutTest, AVeryLongSequenceNameGivesWayBeforeTheSizeText) {
    std::string name;
    while (name.size() < 140) name += "Harbour festival cut, final grade with the new titles and sound mix, ";
    name.resize(140);
    struct Size {
        std::int64_t width, height;
        FrameRate rate;
    };
    const Size sizes[] = {{1920, 1080, {30, 1}}, {1920, 1080, {30000, 1001}}, {3840, 2160, {24000, 1001}}};
    for (const Fit& fit : {Fit{{1400, 858}, 1.0}, Fit{{1100, 720}, 1.0}, Fit{{1610, 990}, 1.15}}) {
        TAVOSettings::shared().setZoom(fit.zoom);
        openWindow();
        showAt(fit.window);
        for (const Size& format : sizes) {
            model->editSeq("Rename", false, false, [&](OrvSequence& seq) {
                seq.name = name;
                seq.width = format.width;
                seq.height = format.height;
                seq.rate = format.rate;
            });
            for (const Workspace workspace : {Workspace::edit, Workspace::color, Workspace::audio, Workspace::captions}) {
                model->setWorkspace(workspace);
                QApplication::processEvents();
                QApplication::processEvents();
                int shown = 0;
                for (ProgramViewer* viewer : window->findChildren<ProgramViewer*>()) {
                    if (!viewer->isVisible()) continue;
                    ++shown;
                    const QWidget* title = viewer->nameLabel();
                    const QWidget* size = viewer->sizeLabel();
                    const int kept = static_cast<int>(std::lround(ProgramViewer::nameKeptPt * fit.zoom));
                    const std::string where =
                        std::string(text(workspace)) + " at " + std::to_string(fit.window.width()) + "x" +
                        std::to_string(fit.window.height()) + ", " + std::to_string(std::lround(fit.zoom * 100)) +
                        " %, " + viewer->sizeLabel()->text().toStdString();
                    EXPECT_LT(title->width(), title->sizeHint().width()) << where;
                    EXPECT_GE(title->width(), kept - 1) << where;
                    EXPECT_EQ(size->width(), size->sizeHint().width()) << where << ": the size text is cut";
                }
                EXPECT_EQ(shown, 1) << text(workspace);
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
        // A window of the least layout, its menu bar inside it, with a very long sequence name.
        const std::string shortName = model->seq().name;
        std::string longName;
        while (longName.size() < 140) longName += "Harbour festival cut, final grade with the new titles and sound mix, ";
        longName.resize(140);
        model->editSeq("Rename", false, false, [&](OrvSequence& seq) { seq.name = longName; });
        for (const double zoom : {1.0, 1.15}) {
            TAVOSettings::shared().setZoom(zoom);
            openWindow();
            window->resize(static_cast<int>(std::lround(1400 * zoom)), static_cast<int>(std::lround(880 * zoom)));
            for (const Workspace workspace :
                 {Workspace::edit, Workspace::color, Workspace::audio, Workspace::captions, Workspace::deliver}) {
                model->setWorkspace(workspace);
                model->setSelection({workspace == Workspace::audio ? sound : picture});
                QApplication::processEvents();
                const std::string_view name = text(workspace);
                keep(QStringLiteral("window-%1-%2x%3-%4-%5-long-name")
                         .arg(theme)
                         .arg(window->width())
                         .arg(window->height())
                         .arg(std::lround(zoom * 100))
                         .arg(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()))));
            }
        }
        model->editSeq("Rename", false, false, [&](OrvSequence& seq) { seq.name = shortName; });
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

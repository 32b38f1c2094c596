// A window of every application widget under the theme root and the zoom
// host, grabbed at 85 %, 100 % and 200 % in two themes. The grabs are kept
// for a person to look at when ORV_WIDGETS_GALLERY names a folder; the test
// checks that each renders, that the themes differ and that zoom scales.
#include "chromekit/ChromeZoom.h"
#include "widgets/GlassPanel.h"
#include "widgets/LCDTime.h"
#include "widgets/OrbButton.h"
#include "widgets/OrvanelBadge.h"
#include "widgets/PanelTitle.h"
#include "widgets/PillButton.h"
#include "widgets/SliderRow.h"
#include "widgets/TAAnodizedPill.h"
#include "widgets/TASearchField.h"
#include "widgets/TAVOThemeCommands.h"
#include "widgets/TAVOThemeRoot.h"
#include "widgets/TAZoomHost.h"
#include "widgets/ThemedLabel.h"
#include "widgets/ZoomControl.h"

#include "widgets/WidgetsTestSupport.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QScrollBar>

namespace orv {
namespace {

// Builds a horizontal strip of `items`, each centred vertically, with `spacing` handed to
// followLayoutPoints in points. The trailing stretch pushes the items to the left. Pass `stretch`
// false to let them share the whole width instead. Every caller here passes a null parent; the
// strip gets its parent when it is added to a layout.
QWidget* row(QWidget* parent, double spacing, std::initializer_list<QWidget*> items, bool stretch = true) {
    auto* w = new QWidget(parent);
    auto* layout = new QHBoxLayout(w);
    followLayoutPoints(w, layout, spacing, {});
    for (QWidget* item : items) layout->addWidget(item, 0, Qt::AlignVCenter);
    if (stretch) layout->addStretch(1);
    return w;
}

// The vertical counterpart of row. Its final stretch keeps the items at the top when the column is
// given more height than they need.
QWidget* column(double spacing, std::initializer_list<QWidget*> items) {
    auto* w = new QWidget;
    auto* layout = new QVBoxLayout(w);
    followLayoutPoints(w, layout, spacing, {});
    for (QWidget* item : items) layout->addWidget(item);
    layout->addStretch(1);
    return w;
}

// Readout formatter for the slider rows: fixed notation with two decimals, so 0.8 shows as "0.80"
// and -3 as "-3.00".
QString twoPlaces(double v) { return QString::number(v, 'f', 2); }

// The content of the gallery window: a top bar, then three columns of panels.
QWidget* galleryContent() {
    // The caller owns the returned widget. Everything built below is parented to it through the
    // layouts.
    auto* content = new QWidget;
    auto* outer = new QVBoxLayout(content);
    followLayoutPoints(content, outer, 14, {16, 12, 16, 16});

    // The top bar takes its natural height. The columns below take whatever height is left.
    auto* topBar = row(nullptr, 12,
                       {new OrvanelBadge(42), new TACaption(QStringLiteral("Untitled Project")), new ThemeDots,
                        new ZoomControl,
                        new OrbButton(QStringLiteral("questionmark"), 22, false, std::nullopt, QStringLiteral("Help"), nullptr)});
    outer->addWidget(topBar);

    auto* columns = new QWidget;
    auto* across = new QHBoxLayout(columns);
    followLayoutPoints(columns, across, 14, {});
    // Stretch factor 1 gives the three columns all the height the top bar does not use.
    outer->addWidget(columns, 1);

    // Inspector-like panel: title, slider rows, pills.
    auto* inspector = column(10, {
        new PanelTitle(QStringLiteral("Inspector"), QStringLiteral("slider.horizontal.3")),
        new SliderRow(QStringLiteral("Opacity"), Binding<double>::holding(0.8), 0, 1, std::nullopt, twoPlaces, 1.0),
        new SliderRow(QStringLiteral("Speed"), Binding<double>::holding(1.5), 0, 2, 0.5, twoPlaces, std::nullopt),
        new SliderRow(QStringLiteral("A label long enough to wrap"), Binding<double>::holding(-3), -12, 12, std::nullopt,
                      [](double v) { return twoPlaces(v) + QStringLiteral(" dB"); }, 0.0),
        row(nullptr, 8, {new PillButton(QStringLiteral("Apply"), QStringLiteral("checkmark"), true, QString(), nullptr),
                         new PillButton(QStringLiteral("Reset All"), QString(), false, QString(), nullptr),
                         new PillButton(QStringLiteral("Make Proxy"), QStringLiteral("film"), false,
                                        QStringLiteral("Make a 1080p proxy"), nullptr)}),
    });
    // Each of the three panels is added with stretch 1, so they split the row's width in equal
    // shares.
    across->addWidget(new GlassPanel(14, 12, inspector), 1);

    // Viewer-like panel: title, readouts, transport orbs, pills.
    auto* transport = row(nullptr, 8,
                          {new OrbButton(QStringLiteral("backward.end.fill"), 30, false, std::nullopt, QStringLiteral("Start"), nullptr),
                           new OrbButton(QStringLiteral("play.fill"), 38, true, std::nullopt, QStringLiteral("Play"), nullptr),
                           new OrbButton(QStringLiteral("forward.end.fill"), 30, false, std::nullopt, QStringLiteral("End"), nullptr),
                           new OrbButton(QStringLiteral("mic.fill"), 30, true, QColor(Qt::red), QStringLiteral("Record"), nullptr),
                           new OrbButton(QStringLiteral("scissors"), 22, false, QColor(Qt::red), QStringLiteral("Blade"), nullptr)});
    // The transport orbs come in three sizes (22, 30 and 38). Some are given a tint and some are
    // not, so one grab shows every variant.
    auto* viewer = column(10, {
        new PanelTitle(QStringLiteral("Program"), QStringLiteral("play.rectangle")),
        row(nullptr, 8, {new LCDTime(QStringLiteral("00:01:23:12"), 13), new LCDTime(QStringLiteral("01:00:00:00 / 02:13:07:21"), 11)}),
        transport,
        row(nullptr, 6, {new TAAnodizedPill(QStringLiteral("PROXY"), QColor(40, 160, 90)),
                         new TAAnodizedPill(QStringLiteral("OFFLINE"), QColor(210, 60, 50)),
                         new TAAnodizedPill(QStringLiteral("waiting"), QColor(120, 120, 130))}),
    });
    across->addWidget(new GlassPanel(14, 12, viewer), 1);

    // Help-like opaque panel: search field, captions, sheet buttons.
    auto* help = column(10, {
        new TACaption(QStringLiteral("Search")),
        new TASearchField(QStringLiteral("Search Help"), Binding<QString>::holding(QStringLiteral("zoom"))),
        new TASearchField(QStringLiteral("Search media"), Binding<QString>::holding(QString())),
        new TACaption(QStringLiteral("Sheet buttons")),
        row(nullptr, 10, {new TAButton(QStringLiteral("Cancel"), QString(), TAChromeButton{false, false}),
                          new TAButton(QStringLiteral("Create"), QString(), TAChromeButton{true, false})}),
        new GlassPanel(10, 8, new ThemedLabel(QStringLiteral("Nested glass panel <b>plain</b>"),
                                              tapaint::TextStyle{12, QFont::Normal, tapaint::TextStyle::Design::standard, 0},
                                              ThemeRole::text)),
    });
    // The help column sits on a TAPanel rather than a GlassPanel. This puts both kinds of panel,
    // and a glass panel nested in the plain one, into the same grab.
    across->addWidget(new TAPanel(12, 12, help), 1);
    return content;
}

class GalleryTest : public widgetstest::SettingsTest {};

// `first` keeps the 100 % grab of the first theme so it can be compared with the second theme's
// 100 % grab.
TEST_F(GalleryTest, windowAtThreeZoomsInTwoThemes) {
    QImage first;
    for (const char* theme : {"cobalt-gunmetal", "rose-gold"}) {
        settings().setThemeID(QLatin1String(theme));
        // Reset for each theme, so the zoom comparison only ever compares grabs taken in the same
        // theme.
        QImage previous;
        for (const double zoom : {0.85, 1.0, 2.0}) {
            // The zoom is set before the host and content are built, so each pass lays out a fresh
            // widget tree at that zoom.
            settings().setZoom(zoom);
            // The host and the root are sized to the same 1400 × 880. Only the zoom decides
            // whether the content overflows.
            auto* host = new TAZoomHost({1400, 880}, galleryContent());
            TAVOThemeRoot root(host);
            root.resize(1400, 880);
            root.show();
            // Lets the show, layout and paint events run before the grab.
            QCoreApplication::processEvents();
            const QImage image = widgetstest::grabImage(root);
            widgetstest::keepForViewing(
                image, QStringLiteral("gallery-%1-%2").arg(QLatin1String(theme)).arg(std::lround(zoom * 100)));
            EXPECT_EQ(image.size(), QSize(1400, 880));
            // Only at 200 % does the content outgrow the 880-pixel height. At 85 % and 100 % it
            // fits, so the vertical bar must stay hidden.
            EXPECT_EQ(host->verticalBar()->isVisible(), zoom > 1.0) << zoom;
            if (!previous.isNull())
                EXPECT_GT(widgetstest::differingPixels(previous, image), image.width() * image.height() / 10) << zoom;
            previous = image;
            // An exact comparison is sound here, because the value comes straight from the literal
            // list above.
            if (zoom == 1.0) {
                if (first.isNull()) first = image;
                else EXPECT_GT(widgetstest::differingPixels(first, image), image.width() * image.height() / 3);
            }
        }
    }
}

}  // namespace
}  // namespace orv

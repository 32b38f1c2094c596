// Every control of the kit together in five themes and at three zoom factors,
// grabbed as one picture; the grabs differ between themes, scale with the
// zoom, and are kept for viewing on request.
#include "chromekit/ChromeButton.h"
#include "chromekit/ChromeEnvironment.h"
#include "chromekit/ChromeFader.h"
#include "chromekit/ChromeKnob.h"
#include "chromekit/ChromeLevelMeter.h"
#include "chromekit/ChromePanel.h"
#include "chromekit/ChromeScrubber.h"
#include "chromekit/ChromeSegmented.h"
#include "chromekit/ChromeSpectrumView.h"
#include "chromekit/ChromeSwatch.h"
#include "chromekit/ChromeSymbols.h"
#include "chromekit/ChromeZoom.h"

#include <gtest/gtest.h>

#include "chromekit/ChromeTestSupport.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace orv {
namespace {

// One decimal place plus the unit: for example -6 becomes "-6.0 dB", the same text the fader
// tooltip test expects.
QString dB(double v) { return QString::number(v, 'f', 1) + QStringLiteral(" dB"); }
// Two decimal places: for example 1.2 becomes "1.20".
QString plain(double v) { return QString::number(v, 'f', 2); }

// Spacing and margins in points, following the zoom.
template <typename Layout>
Layout* points(Layout* layout, QWidget* owner, double marginPt = 0) {
    followLayoutPoints(owner, layout, 6, {marginPt, marginPt, marginPt, marginPt});
    return layout;
}

// Builds one top-level widget holding four panels: mixer strips, colour knobs, buttons and
// swatches, and the spectrum styles. The zoom is set on the root before any child is built.
std::unique_ptr<QWidget> gallery(const ChromeTheme& theme, double zoom = 1.0) {
    auto root = std::make_unique<QWidget>();
    setChromeZoom(root.get(), zoom);
    root->setAutoFillBackground(true);
    // The window brush is the theme's gradient, so the theme change shows in the background as
    // well as in the controls.
    QPalette pal = root->palette();
    pal.setBrush(QPalette::Window, theme.windowGradient());
    root->setPalette(pal);
    auto* outer = points(new QVBoxLayout(root.get()), root.get(), 9);

    // Mixer strips.
    auto* mixer = new QWidget;
    auto* strips = points(new QHBoxLayout(mixer), mixer);
    // Strip i gets pan i × 0.4 − 0.6 (−0.6, −0.2, 0.2, 0.6), fader −60 + 20i (−60, −40, −20, 0),
    // and meter values 0.3 + 0.2i and 0.2 + 0.25i (up to 0.9 and 0.95).
    for (int i = 0; i < 4; ++i) {
        auto* strip = points(new QVBoxLayout, mixer);
        strip->addWidget(new ChromeKnob(i * 0.4 - 0.6, {-1, 1}, 0, 42, QStringLiteral("Pan"), true, plain), 0, Qt::AlignHCenter);
        auto* row = points(new QHBoxLayout, mixer);
        auto* fader = new ChromeFader(-60 + i * 20.0, {-60, 12}, 0, true, false, QStringLiteral("dB"), 22, dB);
        setFixedPoints(fader, 34, 200);
        row->addWidget(fader);
        auto* meter = new ChromeLevelMeter(0.3F + 0.2F * i, 0.2F + 0.25F * i, 24);
        // The meter is given a fixed height of 200 points, matching the fader beside it.
        setFixedPoints(meter, -1, 200);
        row->addWidget(meter);
        strip->addLayout(row);
        auto* buttons = points(new QHBoxLayout, mixer);
        // Only strip 1 passes true for Mute and only strip 2 passes true for Solo. The other
        // strips pass false.
        buttons->addWidget(new ChromeIconButton(QStringLiteral("speaker.slash.fill"), 26, false, i == 1, QStringLiteral("Mute")));
        buttons->addWidget(new ChromeIconButton(QStringLiteral("s.circle.fill"), 26, false, i == 2, QStringLiteral("Solo")));
        strip->addLayout(buttons);
        strips->addLayout(strip);
    }
    // Two faders with the same range, placed at +6 and −6, one on each side of the range's zero.
    auto* eq = new ChromeFader(6, {-12, 12}, 0, true, true, QString(), 14, dB);
    setFixedPoints(eq, 24, 200);
    strips->addWidget(eq);
    auto* eqDown = new ChromeFader(-6, {-12, 12}, 0, true, true, QString(), 14, dB);
    setFixedPoints(eqDown, 24, 200);
    strips->addWidget(eqDown);
    outer->addWidget(new ChromePanel(14, 12, mixer));

    // Knobs of the colour controls.
    auto* colour = new QWidget;
    auto* knobs = points(new QHBoxLayout(colour), colour);
    knobs->addWidget(new ChromeKnob(1.2, {-3, 3}, 0, 50, QStringLiteral("Exposure"), true, plain));
    knobs->addWidget(new ChromeKnob(-0.5, {-1, 1}, 0, 50, QStringLiteral("Contrast"), true, plain));
    knobs->addWidget(new ChromeKnob(1.4, {0, 2}, 1, 50, QStringLiteral("Saturation"), false, plain));
    knobs->addWidget(new ChromeKnob(0.7, {0, 1}, 0, 40, QStringLiteral("Threshold"), false, plain));
    // The LCD sits in a well and is centred vertically among the taller knobs.
    auto* lcdWell = new ChromeWell(8, new ChromeLCD(QStringLiteral("00:01:23:12"), 16, true));
    knobs->addWidget(lcdWell, 0, Qt::AlignVCenter);
    outer->addWidget(new ChromePanel(14, 10, colour));

    // Buttons, segmented, swatches.
    auto* controls = new QWidget;
    auto* grid = points(new QGridLayout(controls), controls);
    using S = ChromeButtonStyle::Shape;
    grid->addWidget(new ChromeButton(QStringLiteral("Pill"), {S::pill, false, false}), 0, 0);
    auto* prominent = new ChromeButton(QStringLiteral("Prominent"), {S::pill, true, false});
    prominent->setSymbol(QStringLiteral("paperplane.fill"));
    grid->addWidget(prominent, 0, 1);
    grid->addWidget(new ChromeButton(QStringLiteral("Compact"), {S::pill, false, true}), 0, 2);
    grid->addWidget(new ChromeButton(QStringLiteral("Rounded"), {S::rounded, false, false}), 0, 3);
    grid->addWidget(new ChromeButton(QStringLiteral("OK"), {S::round, true, false}), 0, 4);
    // A disabled button is included so that its drawing is part of the grab.
    auto* disabled = new ChromeButton(QStringLiteral("Disabled"), {S::pill, false, false});
    disabled->setEnabled(false);
    grid->addWidget(disabled, 0, 5);
    auto* icons = points(new QHBoxLayout, controls);
    // The icon buttons between them pass std::nullopt, true and false, so all three forms of that
    // argument are drawn.
    icons->addWidget(new ChromeIconButton(QStringLiteral("play.fill"), 32, true, std::nullopt, QStringLiteral("Play")));
    icons->addWidget(new ChromeIconButton(QStringLiteral("mic.fill"), 30, false, true, QStringLiteral("Record")));
    icons->addWidget(new ChromeIconButton(QStringLiteral("scissors"), 26, false, false, QStringLiteral("Blade")));
    icons->addWidget(new ChromeIconButton(QStringLiteral("backward.end.fill"), 24, false, std::nullopt, QStringLiteral("Start")));
    grid->addLayout(icons, 1, 0, 1, 3);
    auto* segmented = new ChromeSegmented<int>(1, {{0, QStringLiteral("Y")}, {1, QStringLiteral("R")}, {2, QStringLiteral("G")}, {3, QStringLiteral("B")}});
    grid->addWidget(segmented, 1, 3, 1, 3);
    auto* swatches = points(new QHBoxLayout, controls);
    // One swatch per named theme. Only the swatch whose id equals the gallery's theme passes true.
    for (const char* id : {"hotpink", "cobalt", "pearl", "gold", "midnight"})
        swatches->addWidget(new ChromeSwatch(ChromeThemes::named(QString::fromLatin1(id)), QString::fromLatin1(id) == theme.id(), 30));
    grid->addLayout(swatches, 2, 0, 1, 6);
    auto* scrubber = new ChromeScrubber(0.42, 0.2, 0.6);
    grid->addWidget(scrubber, 3, 0, 1, 6);
    outer->addWidget(new ChromePanel(14, 10, controls));

    // Spectrum styles.
    auto* spectra = new QWidget;
    auto* specRow = points(new QHBoxLayout(spectra), spectra);
    // 24 bands with values of 0.5 ± at most 0.45, so every band stays within 0.05 to 0.95. Each
    // peak sits 0.1 above its level, capped at 1.
    std::vector<float> levels, peaks;
    for (int i = 0; i < 24; ++i) {
        const float v = 0.5F + 0.45F * std::sin(i * 0.45F) * std::cos(i * 0.13F);
        levels.push_back(v);
        peaks.push_back(std::min(v + 0.1F, 1.0F));
    }
    // One view per spectrum style, each 150 by 90 points inside its own well, all fed the same
    // bands.
    for (ChromeSpectrumStyle style : ChromeSpectrumStyles::all()) {
        auto* view = new ChromeSpectrumView(levels, peaks, 0.6F, style);
        setFixedPoints(view, 150, 90);
        specRow->addWidget(new ChromeWell(10, view));
    }
    outer->addWidget(new ChromePanel(14, 10, spectra));

    setChromeTheme(root.get(), theme);
    // Sizes the root to its size hint once everything is in place. The zoom test compares these
    // sizes.
    root->adjustSize();
    return root;
}

class ChromeGalleryTest : public ::testing::Test {
protected:
    // Every test here builds widgets, so the application must exist first.
    void SetUp() override { chrometest::ensureApplication(); }
};

// Builds the gallery in five themes in turn and compares each grab with the one before it.
TEST_F(ChromeGalleryTest, everyControlRendersAndFollowsTheTheme) {
    QImage previous;
    for (const char* id : {"midnight", "pearl", "gold", "hotpink", "cobalt"}) {
        const ChromeTheme& theme = ChromeThemes::named(QString::fromLatin1(id));
        auto root = gallery(theme);
        const QImage image = chrometest::grabImage(*root);
        chrometest::keepForViewing(image, QStringLiteral("gallery-") + theme.id());
        // More than 32 distinct colours rules out a blank or flat grab.
        EXPECT_GT(chrometest::distinctColours(image), 32) << id;
        // Grabs can only be compared pixel by pixel when they are the same size. A theme that
        // changes the size skips the comparison with its predecessor.
        if (!previous.isNull() && previous.size() == image.size()) {
            // Requires more than a quarter of all pixels to change from one theme to the next.
            EXPECT_GT(chrometest::differingPixels(previous, image), image.width() * image.height() / 4) << id;
        }
        previous = image;
    }
}

TEST_F(ChromeGalleryTest, theWholeKitScalesWithTheZoom) {
    const ChromeTheme& theme = ChromeThemes::named(QStringLiteral("cobalt"));
    QSize natural;
    // Zoom 1.0 comes first, so the natural size is recorded before either other zoom is checked
    // against it.
    for (const double zoom : {1.0, 0.85, 2.0}) {
        SCOPED_TRACE(zoom);
        auto root = gallery(theme, zoom);
        const QImage image = chrometest::grabImage(*root);
        // The file name carries the zoom as a percentage: 100, 85 and 200.
        chrometest::keepForViewing(image, QStringLiteral("gallery-zoom-%1").arg(std::lround(zoom * 100)));
        EXPECT_GT(chrometest::distinctColours(image), 32);
        if (zoom == 1.0) {
            natural = root->size();
            continue;
        }
        // Every length is in points; only the rounding of each to whole pixels adds up.
        EXPECT_NEAR(root->width(), natural.width() * zoom, natural.width() * zoom * 0.03);
        EXPECT_NEAR(root->height(), natural.height() * zoom, natural.height() * zoom * 0.03);
    }
}

// Draws every named symbol into one sheet for viewing and checks that the drawing produced real
// content.
TEST_F(ChromeGalleryTest, symbolSheet) {
    const QStringList names = ChromeSymbols::names();
    const int columns = 6;
    // Six 150-pixel columns, with enough 40-pixel rows to hold every name. For example, 13 names
    // give 3 rows and a 120-pixel-tall sheet.
    QImage sheet(columns * 150, ((names.size() + columns - 1) / columns) * 40, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor(30, 31, 36));
    QPainter p(&sheet);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < names.size(); ++i) {
        // Cell i sits in column i mod 6 and row i / 6.
        const QRectF cell((i % columns) * 150, (i / columns) * 40, 150, 40);
        // The symbol is drawn in a 28-pixel square, 4 pixels in from the cell's left edge and 6
        // down from its top.
        ChromeSymbols::draw(p, QRectF(cell.left() + 4, cell.top() + 6, 28, 28), names[i], QColor(0, 229, 255), 20, true);
        p.setPen(QColor(200, 200, 210));
        p.setFont(chromeFont(8, QFont::Normal));
        // The name starts 36 pixels in, right of the symbol, and wraps within the cell.
        p.drawText(cell.adjusted(36, 0, 0, 0), Qt::AlignVCenter | Qt::TextWordWrap, names[i]);
    }
    // The painter is ended before the sheet is kept, so every stroke is in the image.
    p.end();
    chrometest::keepForViewing(sheet, QStringLiteral("symbols"));
    EXPECT_GT(chrometest::distinctColours(sheet), 32);
}

}  // namespace
}  // namespace orv

// How a theme reaches the controls below a container, the kit's fonts, the
// symbol table, and the panel, well and LCD containers.
#include "chromekit/ChromeEnvironment.h"
#include "chromekit/ChromeKnob.h"
#include "chromekit/ChromePanel.h"
#include "chromekit/ChromeSymbols.h"

#include <gtest/gtest.h>

#include "chromekit/ChromeTestSupport.h"

#include <QFontInfo>
#include <QPainter>
#include <QRawFont>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <set>
#include <utility>
#include <vector>

namespace orv {
namespace {

const ChromeTheme& theme(const char* id) { return ChromeThemes::named(QString::fromLatin1(id)); }

// Counts the theme-change events a widget receives.
class Listener : public QWidget {
public:
    using QWidget::QWidget;
    int changes = 0;

protected:
    bool event(QEvent* e) override {
        if (e->type() == chromeThemeChangeEvent()) ++changes;
        return QWidget::event(e);
    }
};

// Counts its paints.
class PaintCounter : public QWidget {
public:
    using QWidget::QWidget;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

// A widget filled with one colour.
class Solid : public QWidget {
public:
    Solid(QColor c, QSize size) : colour(c) { setFixedSize(size); }
    QColor colour;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), colour); }
};

class ChromeEnvironmentTest : public ::testing::Test {
protected:
    void SetUp() override { chrometest::ensureApplication(); }
};

TEST_F(ChromeEnvironmentTest, nearestContainerDecides) {
    QWidget other;
    QWidget outer;
    QWidget* middle = new QWidget(&outer);
    auto* leaf = new Listener(middle);
    EXPECT_EQ(chromeTheme(leaf), ChromeThemes::fallback());  // nobody set it: midnight
    setChromeTheme(&outer, theme("gold"));
    EXPECT_EQ(chromeTheme(leaf).id(), QStringLiteral("gold"));
    EXPECT_EQ(leaf->changes, 1);
    setChromeTheme(middle, theme("cobalt"));
    EXPECT_EQ(chromeTheme(leaf).id(), QStringLiteral("cobalt"));
    EXPECT_EQ(chromeTheme(&outer).id(), QStringLiteral("gold"));
    setChromeTheme(middle, theme("cobalt"));  // equal: nothing happens
    EXPECT_EQ(leaf->changes, 2);
    clearChromeTheme(middle);
    EXPECT_EQ(chromeTheme(leaf).id(), QStringLiteral("gold"));
    EXPECT_EQ(leaf->changes, 3);
    // Moved under another container, a control takes that one's theme.
    setChromeTheme(&other, theme("hotpink"));
    leaf->setParent(&other);
    EXPECT_EQ(chromeTheme(leaf).id(), QStringLiteral("hotpink"));
}

TEST_F(ChromeEnvironmentTest, themeSetsTheSubtreesColourScheme) {
    QWidget container;
    QWidget child(&container);
    setChromeTheme(&container, theme("canary"));
    EXPECT_GT(child.palette().color(QPalette::Window).lightness(), 128);
    setChromeTheme(&container, theme("harbor"));
    EXPECT_LT(child.palette().color(QPalette::Window).lightness(), 128);
}

TEST_F(ChromeEnvironmentTest, aThemeChangeRepaintsTheControlsBelow) {
    QWidget container;
    auto* knob = new ChromeKnob(0.5, {0, 1}, 0, 50, QStringLiteral("Gain"), false,
                                [](double v) { return QString::number(v); }, &container);
    knob->resize(knob->sizeHint());
    setChromeTheme(&container, theme("cobalt"));
    const QImage cobalt = chrometest::grabImage(*knob);
    setChromeTheme(&container, theme("orange"));
    EXPECT_GT(chrometest::differingPixels(cobalt, chrometest::grabImage(*knob)), 500);

    // Shown on screen, every widget below the container is scheduled for a repaint.
    auto* counter = new PaintCounter(knob);
    counter->resize(10, 10);
    container.resize(200, 200);
    container.show();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    const int before = counter->paints;
    setChromeTheme(&container, theme("gold"));
    QCoreApplication::processEvents();
    EXPECT_GT(counter->paints, before);
}

TEST_F(ChromeEnvironmentTest, fonts) {
    const QFont rounded = chromeFont(12.5, QFont::Bold);
    EXPECT_EQ(QFontInfo(rounded).family(), QStringLiteral("Quicksand"));
    EXPECT_EQ(rounded.weight(), QFont::Bold);
    EXPECT_NEAR(QFontInfo(rounded).pixelSize(), 12.5, 1.0);
    EXPECT_TRUE(QFontInfo(chromeMonoFont(10.5, QFont::DemiBold)).fixedPitch());
    // Nonsense sizes fall back to a usable font.
    EXPECT_GT(chromeFont(std::numeric_limits<double>::quiet_NaN(), QFont::Normal).pointSizeF(), 0);
    QWidget w;
    setChromeFont(&w, 11, QFont::Medium);
    EXPECT_EQ(w.font().weight(), QFont::Medium);
}

TEST_F(ChromeEnvironmentTest, everySymbolTheInterfaceNamesHasAGlyph) {
    const QStringList used = {
        "arrow.counterclockwise", "arrow.down", "arrow.down.to.line", "arrow.left.and.right",
        "arrow.left.and.right.square", "arrow.left.arrow.right", "arrow.left.to.line", "arrow.right.to.line",
        "arrow.right.to.line.compact", "arrow.up.left.and.arrow.down.right", "arrow.up.to.line", "backward.end.fill",
        "backward.fill", "bookmark.fill", "captions.bubble", "checkmark", "chevron.left", "chevron.right", "crop", "cube",
        "cursorarrow", "dial.medium", "diamond", "diamond.fill", "doc.on.clipboard", "eye.fill", "eye.slash.fill",
        "film", "film.circle", "film.stack", "forward.end.fill", "forward.fill", "iphone", "lifepreserver", "link",
        "list.bullet.rectangle", "list.number", "lock.fill", "lock.open", "magnifyingglass", "metronome", "mic.fill",
        "minus.magnifyingglass", "move.3d", "paintpalette", "paperplane", "paperplane.fill", "pause.fill", "photo",
        "play.fill", "play.rectangle", "play.rectangle.fill", "plus", "plus.magnifyingglass",
        "plus.rectangle.on.rectangle", "point.topleft.down.curvedto.point.bottomright.up", "questionmark",
        "rectangle.on.rectangle.angled", "rectangle.portrait.arrowtriangle.2.outward", "rectangle.stack",
        "s.circle.fill", "scissors", "scissors.badge.ellipsis", "scope", "slider.horizontal", "slider.horizontal.3",
        "slider.vertical.3", "speaker.slash.fill", "speaker.wave.2.fill", "speedometer", "square.and.arrow.down",
        "square.and.arrow.down.on.square", "square.and.arrow.up", "square.on.square.dashed",
        "square.stack.3d.down.forward", "stop.fill", "text.append", "textformat", "trash", "tray.full", "waveform",
        "waveform.and.mic", "waveform.path.ecg", "xmark", "xmark.circle.fill"};
    ASSERT_FALSE(ChromeSymbols::fontFamily().isEmpty());
    QFont font(ChromeSymbols::fontFamily());
    font.setPixelSize(24);
    const QRawFont raw = QRawFont::fromFont(font);
    for (const QString& name : used) {
        const std::optional<ChromeSymbols::Glyph> glyph = ChromeSymbols::glyph(name);
        ASSERT_TRUE(glyph) << name.toStdString();
        EXPECT_TRUE(raw.supportsCharacter(glyph->codepoint)) << name.toStdString();
    }
    EXPECT_EQ(ChromeSymbols::names().size(), used.size());
    EXPECT_EQ(ChromeSymbols::glyph(QStringLiteral("Play.fill")), std::nullopt);
}

// The smallest size the interface draws symbols at (caption nudges, media
// kinds, the top bar's zoom orbs), and each symbol drawn there white on
// clear, in a square with a pixel of room around the glyph box.
constexpr double smallestSymbolPt = 9;

struct NinePointSymbols {
    QStringList names = ChromeSymbols::names();
    double em = ChromeSymbols::glyphSize(smallestSymbolPt);
    int side = static_cast<int>(std::ceil(em)) + 2;
    std::vector<QImage> drawn;

    NinePointSymbols() {
        for (const QString& name : names) {
            QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter p(&image);
            ChromeSymbols::draw(p, QRectF(0, 0, side, side), name, Qt::white, smallestSymbolPt, false);
            p.end();
            drawn.push_back(image);
        }
    }
    // How much ink two drawings do not share, in pixels of full ink.
    static double inkDifference(const QImage& a, const QImage& b) {
        double sum = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) sum += std::abs(qAlpha(a.pixel(x, y)) - qAlpha(b.pixel(x, y))) / 255.0;
        return sum;
    }
};

// No two symbol names share a glyph, and any two tell apart at 9 pt: their
// ink differs over at least 1 % of the glyph box. The zoom magnifiers at
// their glyph's own size differ in 0.7 %.
TEST_F(ChromeEnvironmentTest, everySymbolNameHasAGlyphOfItsOwnLegibleAtNinePoints) {
    const NinePointSymbols symbols;
    const QStringList& names = symbols.names;
    for (qsizetype a = 0; a < names.size(); ++a)
        for (qsizetype b = a + 1; b < names.size(); ++b)
            EXPECT_NE(ChromeSymbols::glyph(names[a]), ChromeSymbols::glyph(names[b]))
                << names[a].toStdString() << " and " << names[b].toStdString() << " share a glyph";
    for (std::size_t a = 0; a < symbols.drawn.size(); ++a)
        for (std::size_t b = a + 1; b < symbols.drawn.size(); ++b)
            EXPECT_GE(NinePointSymbols::inkDifference(symbols.drawn[a], symbols.drawn[b]), 0.01 * symbols.em * symbols.em)
                << names[static_cast<qsizetype>(a)].toStdString() << " and "
                << names[static_cast<qsizetype>(b)].toStdString() << " look alike at 9 pt";
}

// A quarter turn or a mirror of a symbol is a real difference only between
// the opposite directions of one motion (left and right, back and forth, up
// and down); any other two symbols must differ in their ink at 9 pt, not only
// in how one is turned, or a user cannot tell them apart.
TEST_F(ChromeEnvironmentTest, noSymbolIsAnotherOneTurnedButOppositeDirections) {
    const std::set<std::pair<QString, QString>> directions = {
        {"arrow.down.to.line", "arrow.up.to.line"}, {"arrow.left.to.line", "arrow.right.to.line"},
        {"backward.end.fill", "forward.end.fill"},   {"backward.fill", "forward.fill"},
        {"chevron.left", "chevron.right"},
    };
    const NinePointSymbols symbols;
    const QStringList& names = symbols.names;
    for (std::size_t a = 0; a < symbols.drawn.size(); ++a) {
        // Its four quarter turns, each as drawn and mirrored.
        std::vector<QImage> turned;
        for (int quarter = 0; quarter < 4; ++quarter) {
            const QImage image = symbols.drawn[a].transformed(QTransform().rotate(90.0 * quarter));
            turned.push_back(image);
            turned.push_back(image.mirrored(true, false));
        }
        for (std::size_t b = a + 1; b < symbols.drawn.size(); ++b) {
            double closest = std::numeric_limits<double>::infinity();
            for (const QImage& image : turned)
                closest = std::min(closest, NinePointSymbols::inkDifference(image, symbols.drawn[b]));
            const std::pair<QString, QString> pair{names[static_cast<qsizetype>(a)], names[static_cast<qsizetype>(b)]};
            if (closest < 0.01 * symbols.em * symbols.em)
                EXPECT_TRUE(directions.count(pair))
                    << pair.first.toStdString() << " is " << pair.second.toStdString() << " turned or mirrored";
        }
    }
}

// "Blade All Tracks" at 9 pt, wherever it falls on the pixel grid: below its
// scissors two lines stay two, solid, with clear pixels between them.
TEST_F(ChromeEnvironmentTest, bladeAllTracksKeepsItsLinesApartAtNinePoints) {
    const double em = ChromeSymbols::glyphSize(smallestSymbolPt);
    const int side = static_cast<int>(std::ceil(em)) + 4;
    // For a person: Blade and Blade All Tracks at 9 pt, eight times enlarged, on a dark and a light ground.
    QImage sheet(side * 2, side * 2, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter p(&sheet);
        const QColor grounds[] = {QColor(30, 31, 36), QColor(236, 230, 232)};
        const QColor inks[] = {Qt::white, QColor(40, 40, 48)};
        for (int row = 0; row < 2; ++row) {
            p.fillRect(QRect(0, row * side, side * 2, side), grounds[row]);
            ChromeSymbols::draw(p, QRectF(2, row * side + 2, em, em), QStringLiteral("scissors"), inks[row],
                                smallestSymbolPt, false);
            ChromeSymbols::draw(p, QRectF(side + 2, row * side + 2, em, em), QStringLiteral("scissors.badge.ellipsis"),
                                inks[row], smallestSymbolPt, false);
        }
    }
    chrometest::keepForViewing(sheet.scaled(sheet.size() * 8), QStringLiteral("blade-and-blade-all-tracks-9pt"));
    for (const double offset : {0.0, 0.25, 0.5, 0.75}) {
        SCOPED_TRACE(offset);
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        const QRectF box(1 + offset, 1 + offset, em, em);
        ChromeSymbols::draw(p, box, QStringLiteral("scissors.badge.ellipsis"), Qt::white, smallestSymbolPt, false);
        p.end();
        // Row by row below the scissors, the most ink across the lines' middle part.
        std::string rows;
        for (int y = static_cast<int>(std::floor(box.center().y() + 0.12 * em)); y < side; ++y) {
            int most = 0;
            for (int x = static_cast<int>(box.center().x() - 0.3 * em); x <= box.center().x() + 0.3 * em; ++x)
                most = std::max(most, qAlpha(image.pixel(x, y)));
            rows += most >= 200 ? '#' : most <= 60 ? '.' : '?';
        }
        // Clear, a solid line, clear, a solid line, clear: nothing half inked.
        const std::size_t first = rows.find('#');
        ASSERT_NE(first, std::string::npos) << rows;
        const std::string lines = rows.substr(first, rows.find_last_of('#') - first + 1);
        EXPECT_EQ(lines.find('?'), std::string::npos) << rows;
        EXPECT_NE(lines.find('.'), std::string::npos) << rows;
        EXPECT_EQ(lines.find("#.", lines.find("#.") + 1), std::string::npos) << rows;
    }
}

TEST_F(ChromeEnvironmentTest, symbolsDrawInTheirTint) {
    QImage image(40, 40, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    ChromeSymbols::draw(p, QRectF(0, 0, 40, 40), QStringLiteral("no.such.symbol"), Qt::red, 20, false);
    EXPECT_EQ(chrometest::distinctColours(image), 1);
    ChromeSymbols::draw(p, QRectF(0, 0, 40, 40), QStringLiteral("stop.fill"), QColor(0, 200, 255), 20, false);
    p.end();
    EXPECT_EQ(image.pixelColor(20, 20), QColor(0, 200, 255));  // the square's middle
    EXPECT_EQ(image.pixelColor(2, 2).alpha(), 0);
    EXPECT_FALSE(ChromeSymbols::icon(QStringLiteral("play.fill"), Qt::white, 11).isNull());
}

TEST_F(ChromeEnvironmentTest, panelPadsItsContentAndDrawsTheBezelOverIt) {
    ChromePanel panel(12, 12, new Solid(Qt::red, QSize(100, 40)));
    setChromeTheme(&panel, theme("pearl"));
    panel.resize(panel.sizeHint());
    EXPECT_EQ(panel.plateRect().size(), QSize(124, 64));
    const QImage image = chrometest::grabImage(panel);
    const QPoint content = panel.plateRect().topLeft() + QPoint(12, 12);
    EXPECT_EQ(image.pixelColor(content + QPoint(50, 20)), QColor(Qt::red));

    ChromePanel flush(12, 0, new Solid(Qt::red, QSize(100, 40)));
    flush.resize(flush.sizeHint());
    const QImage edge = chrometest::grabImage(flush);
    const QPoint middleOfTop(flush.plateRect().center().x(), flush.plateRect().top());
    EXPECT_NE(edge.pixelColor(middleOfTop), QColor(Qt::red));  // the bezel lies over the content's edge
    EXPECT_EQ(edge.pixelColor(middleOfTop + QPoint(0, 5)), QColor(Qt::red));
}

TEST_F(ChromeEnvironmentTest, panelSheenIsStrongerOnLightThemes) {
    // The white laid over the plate's top, estimated from the blue channel's headroom.
    auto sheenAt = [](const char* id) {
        ChromePanel panel(12, 12, new QWidget);
        setChromeTheme(&panel, theme(id));
        panel.resize(200, 200);
        const QImage image = chrometest::grabImage(panel);
        const QPoint top(panel.plateRect().center().x(), panel.plateRect().top() + 2);
        const double plain = theme(id).panelTop().color().blueF();
        return (image.pixelColor(top).blueF() - plain) / (1.0 - plain);
    };
    const double light = sheenAt("tan"), dark = sheenAt("midnight");
    EXPECT_NEAR(light, 0.35, 0.05);
    EXPECT_NEAR(dark, 0.1, 0.03);
}

TEST_F(ChromeEnvironmentTest, wellCutsItsContentAtTheRoundedOutline) {
    QWidget host;
    host.setAutoFillBackground(true);
    QPalette pal = host.palette();
    pal.setColor(QPalette::Window, Qt::white);
    host.setPalette(pal);
    auto* well = new ChromeWell(12, new Solid(Qt::red, QSize(80, 60)), &host);
    well->move(10, 10);
    well->resize(well->sizeHint());
    host.resize(100, 80);
    const QImage image = chrometest::grabImage(host);
    EXPECT_EQ(image.pixelColor(11, 11), QColor(Qt::white));  // the corner shows what lies behind
    const QColor middle = image.pixelColor(50, 40);
    EXPECT_EQ(middle, QColor(Qt::red));
    EXPECT_NE(image.pixelColor(50, 10), QColor(Qt::red));  // the rim's dark upper lip
}

TEST_F(ChromeEnvironmentTest, lcdShowsOneLineAndTruncates) {
    ChromeLCD lcd(QStringLiteral("00:00:10:00"), 14, true);
    setChromeTheme(&lcd, theme("midnight"));
    lcd.resize(lcd.sizeHint());
    EXPECT_EQ(lcd.sizeHint().height(), lcd.minimumSizeHint().height());
    const QImage full = chrometest::grabImage(lcd);
    EXPECT_GT(chrometest::distinctColours(full), 8);
    ChromeLCD digits1(QStringLiteral("11111"), 14, true), digits8(QStringLiteral("88888"), 14, true);
    EXPECT_EQ(digits1.sizeHint(), digits8.sizeHint());  // equal-width digits
    lcd.resize(40, lcd.height());  // too narrow: cut, never wrapped
    EXPECT_EQ(chrometest::grabImage(lcd).height(), full.height());
}

}  // namespace
}  // namespace orv

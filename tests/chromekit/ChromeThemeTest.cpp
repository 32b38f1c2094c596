// Colours and themes without widgets: RGB arithmetic, the derived theme
// colours of the table, lookup with its fallback, the gradients' directions,
// and the settings-backed store.
#include "chromekit/ChromeTheme.h"
#include "chromekit/ChromeThemeStore.h"

#include <gtest/gtest.h>

#include "chromekit/ChromeTestSupport.h"

#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cmath>

namespace orv {
namespace {

// The dark cap text: the hotpink and orange caps are expected to use it, and its luminance is
// pinned below at about 0.00506.
constexpr RGB kNearBlack{0.06, 0.06, 0.08};
// The text colour every dark theme is expected to use for text().
constexpr RGB kLightText{0.96, 0.96, 0.98};

// Each channel is one byte over 255, e.g. 0x47 gives 71 / 255 and 0xAB gives 171 / 255; bits above
// the low twenty-four are dropped, so an 0xFF alpha byte changes nothing.
TEST(RGBTest, hexTakesTheLowTwentyFourBits) {
    EXPECT_EQ(RGB::hex(0x0047AB), RGB(0, 71 / 255.0, 171 / 255.0));
    EXPECT_EQ(RGB::hex(0xFF0047AB), RGB::hex(0x0047AB));
}

TEST(RGBTest, mixLighterDarkerReachTheirEnds) {
    const RGB c = RGB::hex(0x8E5B6E);
    // Compares within 1e-15 where the expected end is reached through arithmetic; mix at 0 and
    // darker(1) are still held to exact equality.
    const auto near = [](const RGB& a, const RGB& b) {
        return std::abs(a.r - b.r) < 1e-15 && std::abs(a.g - b.g) < 1e-15 && std::abs(a.b - b.b) < 1e-15;
    };
    EXPECT_EQ(c.mix(RGB::hex(0x123456), 0), c);
    EXPECT_TRUE(near(c.mix(RGB::hex(0x123456), 1), RGB::hex(0x123456)));
    EXPECT_TRUE(near(c.lighter(1), RGB::white()));
    EXPECT_EQ(c.darker(1), RGB::black());
    // darker(t) behaves as a mix toward black by the same amount, within the tolerance.
    EXPECT_TRUE(near(c.mix(RGB::black(), 0.25), c.darker(0.25)));
    // Nothing clamps: values outside 0...1 extrapolate.
    EXPECT_DOUBLE_EQ(RGB(2, 0, 0).lighter(0.5).r, 1.5);
}

// 21 matches (1 + 0.05) / (0 + 0.05), with the larger luminance always on top, so the argument
// order does not matter.
TEST(RGBTest, contrastOfWhiteAndBlackIsTwentyOneEitherWay) {
    EXPECT_DOUBLE_EQ(RGB::contrast(RGB::white(), RGB::black()), 21.0);
    EXPECT_DOUBLE_EQ(RGB::contrast(RGB::black(), RGB::white()), 21.0);
    EXPECT_NEAR(kNearBlack.luminance(), 0.0050622, 1e-7);
}

// The table holds 21 themes in a fixed order, and mirror() must be true exactly for the metal
// family and false for every other.
TEST(ChromeThemesTest, tableOrderMirrorsAndFallback) {
    const auto& all = ChromeThemes::all();
    ASSERT_EQ(all.size(), 21u);
    const char* ids[] = {"hotpink", "canary", "deeppurple", "darkgrey", "candyred", "cobalt", "pearl",
                         "midnight", "forest", "navy", "lavender", "orange", "harbor", "tan",
                         "beige", "mauve", "silver", "gold", "chromegold", "ocean", "opal"};
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].id(), QString::fromLatin1(ids[i]));
        EXPECT_EQ(all[i].mirror(), all[i].family() == ChromeTheme::Family::metal) << ids[i];
    }
    EXPECT_EQ(ChromeThemes::fallback().name(), QStringLiteral("Midnight Black"));
    EXPECT_EQ(ChromeThemes::named(QStringLiteral("cobalt")).name(), QStringLiteral("Cobalt Blue"));
    EXPECT_EQ(ChromeThemes::named(QStringLiteral("cobalt")).base(), RGB::hex(0x0047AB));
    // Lookup matches ids case-sensitively: "Cobalt" misses and, like an empty id, falls back to
    // Midnight Black.
    EXPECT_EQ(ChromeThemes::named(QStringLiteral("Cobalt")).name(), QStringLiteral("Midnight Black"));
    EXPECT_EQ(ChromeThemes::named(QString()).name(), QStringLiteral("Midnight Black"));
    EXPECT_EQ(ChromeThemes::named(QStringLiteral("harbor")).name(), QStringLiteral("Harbor (Orange/Navy)"));
}

// Which themes count as light comes from the base colour's luminance, so one family can hold both
// light and dark themes.
TEST(ChromeThemesTest, lightThemesFollowLuminanceNotFamily) {
    QStringList light;
    for (const ChromeTheme& t : ChromeThemes::all())
        if (t.isLight()) light << t.id();
    EXPECT_EQ(light, (QStringList{"canary", "pearl", "lavender", "orange", "tan", "beige", "silver", "gold",
                                  "chromegold", "opal"}));
    for (const ChromeTheme& t : ChromeThemes::all()) {
        // text() and dimText() each pick one of two fixed colours by isLight() alone.
        EXPECT_EQ(t.text(), t.isLight() ? RGB(0.08, 0.08, 0.10) : kLightText) << t.id().toStdString();
        EXPECT_EQ(t.dimText(), t.isLight() ? RGB(0.24, 0.24, 0.28) : RGB(0.74, 0.75, 0.79)) << t.id().toStdString();
    }
}

// Pins the boundary: a base at luminance exactly 0.22 is dark, and only a luminance strictly above
// 0.22 is light.
TEST(ChromeThemesTest, aBaseOfLuminanceExactlyPointTwoTwoIsDark) {
    // Bisect for the grey whose luminance first reaches 0.22.
    double lo = 0.4, hi = 0.6;
    // Two hundred halvings of a 0.2-wide interval shrink it to adjacent doubles, leaving hi as the
    // smallest grey whose luminance reaches 0.22 and lo just below it.
    for (int i = 0; i < 200; ++i) {
        const double mid = (lo + hi) / 2;
        (RGB(mid, mid, mid).luminance() >= 0.22 ? hi : lo) = mid;
    }
    const ChromeTheme atOrAbove(QStringLiteral("t"), QStringLiteral("T"), ChromeTheme::Family::neutral, RGB(hi, hi, hi),
                                RGB::white(), false);
    // Luminance may jump over 0.22 without landing on it, so the exact-equality case is only
    // checked when the bisection hit it.
    if (RGB(hi, hi, hi).luminance() == 0.22) {
        EXPECT_FALSE(atOrAbove.isLight());
    }
    // The next double above hi lies over the boundary; the check follows whatever luminance that
    // grey has, rather than assuming it is light.
    const double above = std::nextafter(hi, 1.0);
    const ChromeTheme over(QStringLiteral("t"), QStringLiteral("T"), ChromeTheme::Family::neutral, RGB(above, above, above),
                           RGB::white(), false);
    EXPECT_EQ(over.isLight(), RGB(above, above, above).luminance() > 0.22);
    const ChromeTheme under(QStringLiteral("t"), QStringLiteral("T"), ChromeTheme::Family::neutral, RGB(lo, lo, lo),
                            RGB::white(), false);
    EXPECT_FALSE(under.isLight());
}

// Hotpink is dark (0.193 is not above 0.22), so its text is light, yet its cap text is near black,
// chosen by contrast instead.
TEST(ChromeThemesTest, capTextFollowsContrastWhileTextFollowsLightness) {
    const ChromeTheme& hotpink = ChromeThemes::named(QStringLiteral("hotpink"));
    EXPECT_NEAR(hotpink.base().luminance(), 0.193, 0.001);
    EXPECT_FALSE(hotpink.isLight());
    EXPECT_EQ(hotpink.text(), kLightText);
    EXPECT_EQ(hotpink.capText(), kNearBlack);
    // Matches (0.193 + 0.05) / (0.00506 + 0.05) = 0.243 / 0.0551, about 4.41, against white's 1.05
    // / 0.243, about 4.32, so near black wins narrowly.
    EXPECT_NEAR(RGB::contrast(hotpink.base(), kNearBlack), 4.41, 0.01);
    EXPECT_NEAR(RGB::contrast(hotpink.base(), RGB::white()), 4.32, 0.01);

    const ChromeTheme& mauve = ChromeThemes::named(QStringLiteral("mauve"));
    EXPECT_NEAR(mauve.base().luminance(), 0.144, 0.001);
    // At luminance 0.144, white gives 1.05 / 0.194, about 5.4, while near black gives 0.194 /
    // 0.0551, about 3.5, so white wins.
    EXPECT_EQ(mauve.capText(), RGB::white());

    const ChromeTheme& orange = ChromeThemes::named(QStringLiteral("orange"));
    EXPECT_NEAR(orange.base().luminance(), 0.292, 0.001);
    EXPECT_TRUE(orange.isLight());
    EXPECT_EQ(orange.capText(), kNearBlack);
}

// A darker accent is lightened further for LCD text: pearl's accent at 0.222 takes lighter(0.55),
// midnight's at 0.633 only lighter(0.15).
TEST(ChromeThemesTest, lcdTextLightensDarkAccentsMore) {
    const ChromeTheme& pearl = ChromeThemes::named(QStringLiteral("pearl"));
    EXPECT_NEAR(pearl.accent().luminance(), 0.222, 0.001);
    EXPECT_EQ(pearl.lcdText(), pearl.accent().lighter(0.55));
    const ChromeTheme& midnight = ChromeThemes::named(QStringLiteral("midnight"));
    EXPECT_NEAR(midnight.accent().luminance(), 0.633, 0.001);
    EXPECT_EQ(midnight.lcdText(), midnight.accent().lighter(0.15));
}

// Silver and tan take different cap amounts: silver lightens its top by 0.75, tan by 0.45, and
// their gloss gradients start at opacities 0.75 and 0.55.
TEST(ChromeThemesTest, mirrorCapsAndDerivedColours) {
    const ChromeTheme& silver = ChromeThemes::named(QStringLiteral("silver"));
    const ChromeTheme& tan = ChromeThemes::named(QStringLiteral("tan"));
    EXPECT_EQ(silver.capTop(), silver.base().lighter(0.75));
    EXPECT_EQ(silver.capBottom(), silver.base().darker(0.45));
    EXPECT_EQ(tan.capTop(), tan.base().lighter(0.45));
    EXPECT_EQ(tan.capBottom(), tan.base().darker(0.55));
    EXPECT_NEAR(silver.gloss().stops().front().second.alphaF(), 0.75, 1e-4);
    EXPECT_NEAR(tan.gloss().stops().front().second.alphaF(), 0.55, 1e-4);
    EXPECT_NEAR(tan.gloss().stops().back().second.alphaF(), 0.05, 1e-4);
    // The gloss runs vertically from the top and ends at 0.5, halfway down.
    EXPECT_DOUBLE_EQ(tan.gloss().finalStop().y(), 0.5);  // from the top to the centre
    EXPECT_EQ(silver.glow(), silver.accent());
    // Light and dark windows and panels take different formulas.
    EXPECT_EQ(tan.windowTop(), tan.base().lighter(0.35));
    const ChromeTheme& navy = ChromeThemes::named(QStringLiteral("navy"));
    EXPECT_EQ(navy.windowTop(), navy.base().darker(0.55));
    EXPECT_EQ(navy.panelTop(), navy.base().darker(0.3).lighter(0.08));
    EXPECT_EQ(tan.panelBottom(), tan.base().lighter(0.1));
}

// The two themes differ only in their fifth argument, so equality and the cache key must both look
// at that colour.
TEST(ChromeThemesTest, equalityCoversEveryFieldAndFamiliesParseExactly) {
    const ChromeTheme a(QStringLiteral("x"), QStringLiteral("X"), ChromeTheme::Family::dark, RGB::black(), RGB::white(), false);
    const ChromeTheme b(QStringLiteral("x"), QStringLiteral("X"), ChromeTheme::Family::dark, RGB::black(), RGB(1, 1, 0.9), false);
    EXPECT_NE(a, b);
    EXPECT_NE(a.cacheKey(), b.cacheKey());
    EXPECT_EQ(a, a);
    EXPECT_EQ(ChromeTheme::familyNamed(QStringLiteral("metal")), ChromeTheme::Family::metal);
    // Family names parse case-sensitively, so "Metal" yields no family.
    EXPECT_EQ(ChromeTheme::familyNamed(QStringLiteral("Metal")), std::nullopt);
    EXPECT_EQ(ChromeTheme::familyName(ChromeTheme::Family::feminine), QStringLiteral("feminine"));
}

// Four stops where the two middle ones at 0.45 and 0.55 sit close together, giving a sharp change
// just past the middle that lands on chromeDark.
TEST(ChromeThemesTest, bezelBreaksSharplyBelowTheMiddle) {
    const ChromeTheme& cobalt = ChromeThemes::named(QStringLiteral("cobalt"));
    const QGradientStops stops = cobalt.bezelGradient().stops();
    ASSERT_EQ(stops.size(), 4);
    EXPECT_DOUBLE_EQ(stops[1].first, 0.45);
    EXPECT_DOUBLE_EQ(stops[2].first, 0.55);
    EXPECT_EQ(stops[2].second, cobalt.chromeDark().color());
}

// The colour painted at `degrees` clockwise from three o'clock on a disc filled with `brush`.
QColor colourAt(const QBrush& brush, double degrees) {
    // An odd 201-pixel image puts the disc's centre at 100.5; sampling 80 pixels out stays well
    // inside the edge and clear of antialiasing.
    QImage image(201, 201, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setPen(Qt::NoPen);
    p.setBrush(brush);
    p.drawEllipse(QRectF(0, 0, 201, 201));
    p.end();
    const double a = degrees * M_PI / 180;
    // Screen y grows downward, so a positive sine moves the sample down and the angle is measured
    // clockwise.
    return image.pixelColor(static_cast<int>(100.5 + 80 * std::cos(a)), static_cast<int>(100.5 + 80 * std::sin(a)));
}

TEST(ChromeThemesTest, angularGradientsRunClockwiseOnScreen) {
    chrometest::ensureApplication();
    // Red at both ends spreads five colours over the circle, so green, blue and yellow should fall
    // at a quarter, half and three quarters of the turn.
    const QConicalGradient probe = clockwiseAngularGradient({Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::red});
    const QColor below = colourAt(probe, 90);   // six o'clock: a quarter of the way round
    const QColor left = colourAt(probe, 180);   // nine o'clock
    const QColor above = colourAt(probe, 270);  // twelve o'clock
    EXPECT_GT(below.green(), 200);
    EXPECT_LT(below.red(), 60);
    EXPECT_GT(left.blue(), 200);
    EXPECT_GT(above.red(), 200);
    EXPECT_GT(above.green(), 200);

    // Spun metal: light at three and nine o'clock, dark at six and twelve.
    const ChromeTheme& midnight = ChromeThemes::named(QStringLiteral("midnight"));
    const QColor light = midnight.chromeLight().color(), dark = midnight.chromeDark().color();
    // A tolerance of 12 in lightness allows for the sample sitting beside, not exactly on, the
    // gradient's stop.
    for (double at : {0.0, 180.0}) EXPECT_NEAR(colourAt(midnight.spunMetal(), at).lightness(), light.lightness(), 12) << at;
    for (double at : {90.0, 270.0}) EXPECT_NEAR(colourAt(midnight.spunMetal(), at).lightness(), dark.lightness(), 12) << at;
}

// gtest builds a new fixture for each test, so every test gets an empty settings file inside its
// own temporary directory.
class ChromeThemeStoreTest : public ::testing::Test {
protected:
    void SetUp() override { chrometest::ensureApplication(); }
    QTemporaryDir dir;
    QSettings settings{dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat};
};

// The default id resolves without writing; an unknown default falls back to midnight the same way
// lookup does.
TEST_F(ChromeThemeStoreTest, startsFromTheDefaultWithoutWriting) {
    ChromeThemeStore store(&settings, QStringLiteral("kit.theme"), QStringLiteral("pearl"));
    EXPECT_EQ(store.theme().name(), QStringLiteral("Pearl White"));
    EXPECT_FALSE(settings.contains(QStringLiteral("kit.theme")));
    ChromeThemeStore unknownDefault(&settings, QStringLiteral("kit.theme"), QStringLiteral("nope"));
    EXPECT_EQ(unknownDefault.theme().id(), QStringLiteral("midnight"));
}

TEST_F(ChromeThemeStoreTest, readsTheStoredIdAndWritesEveryAssignment) {
    settings.setValue(QStringLiteral("kit.theme"), QStringLiteral("gold"));
    ChromeThemeStore store(&settings, QStringLiteral("kit.theme"), QStringLiteral("pearl"));
    EXPECT_EQ(store.theme().id(), QStringLiteral("gold"));
    // An unknown id selects the fallback and stores the fallback's id, not the string that was
    // asked for.
    store.select(QStringLiteral("no such theme"));
    EXPECT_EQ(store.theme().name(), QStringLiteral("Midnight Black"));
    EXPECT_EQ(settings.value(QStringLiteral("kit.theme")).toString(), QStringLiteral("midnight"));
    // Removing the key first makes the write done by the next assignment observable.
    settings.remove(QStringLiteral("kit.theme"));
    QSignalSpy changed(&store, &ChromeThemeStore::themeChanged);
    // The same theme again still writes and announces.
    store.setTheme(store.theme());  // the same theme again still writes and announces
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(settings.value(QStringLiteral("kit.theme")).toString(), QStringLiteral("midnight"));
}

// Order of a change: themeAboutToChange sees the old theme with nothing yet stored, then
// themeChanged sees the new theme already written.
TEST_F(ChromeThemeStoreTest, announcesBeforeReplacingAndWritesAfter) {
    ChromeThemeStore store(&settings, QStringLiteral("kit.theme"), QStringLiteral("pearl"));
    QString seenInAnnouncement, storedAtAnnouncement, seenAfter, storedAfter;
    QObject::connect(&store, &ChromeThemeStore::themeAboutToChange, [&](const ChromeTheme& next) {
        EXPECT_EQ(next.id(), QStringLiteral("cobalt"));
        seenInAnnouncement = store.theme().id();
        storedAtAnnouncement = settings.value(QStringLiteral("kit.theme")).toString();
    });
    QObject::connect(&store, &ChromeThemeStore::themeChanged, [&](const ChromeTheme&) {
        seenAfter = store.theme().id();
        storedAfter = settings.value(QStringLiteral("kit.theme")).toString();
    });
    store.select(QStringLiteral("cobalt"));
    EXPECT_EQ(seenInAnnouncement, QStringLiteral("pearl"));
    EXPECT_TRUE(storedAtAnnouncement.isEmpty());
    EXPECT_EQ(seenAfter, QStringLiteral("cobalt"));
    EXPECT_EQ(storedAfter, QStringLiteral("cobalt"));
}

}  // namespace
}  // namespace orv

// The application themes as tables: the six built-ins, resolution from the
// stored id, the chrome-kit conversion, registration, the fixed colours and
// the kit host's values. No widgets.
#include "widgets/TAVOKitHost.h"
#include "widgets/TAVOThemeCommands.h"
#include "widgets/TAVOTheme.h"

#include "widgets/WidgetsTestSupport.h"

#include <QSet>

#include <cmath>

namespace orv {
namespace {

using widgetstest::SettingsTest;
using Family = TAVOTheme::Family;

// Returns the colour as QColor::name() gives it, a lowercase "#rrggbb" string without alpha, so
// every expected colour below is written in that form.
QString hex(const RGB& c) { return c.color().name(); }

// Compares builtIn() with the table index by index, so both the order of the themes and each of
// their six colours are fixed here.
TEST(TAVOThemeTables, builtInsInMenuOrderWithTheirColours) {
    // One expected theme. The colours are lowercase hex strings, matching what hex() returns.
    struct Row {
        const char* id;
        const char* name;
        Family family;
        const char* bg;
        const char* panelTop;
        const char* panelBottom;
        const char* text;
        const char* dim;
        const char* accent;
    };
    const Row rows[] = {
        {"cobalt-gunmetal", "Cobalt Gunmetal", Family::masculine, "#14181f", "#353c48", "#1c2129", "#f2f5fa", "#a3aec0", "#2f7bf2"},
        {"candy-red-titanium", "Candy Red Titanium", Family::masculine, "#1a1616", "#403736", "#231d1d", "#faf3f2", "#c2aaa7", "#d3262e"},
        {"rose-gold", "Rose Gold", Family::feminine, "#24161d", "#4a3039", "#2c1b23", "#fff2f5", "#d6afbc", "#e0789a"},
        {"lavender-pearl", "Lavender Pearl", Family::feminine, "#1c1726", "#40375a", "#241d33", "#f6f2ff", "#bdb1da", "#9b7be8"},
        {"midnight-black", "Midnight Black", Family::black, "#050506", "#26272b", "#0e0e10", "#ffffff", "#9c9ea6", "#5aa9ff"},
        {"brushed-gray", "Brushed Gray", Family::gray, "#3a3d42", "#6a6e75", "#45484e", "#ffffff", "#d9dce1", "#1f6fd1"},
    };
    const auto& themes = TAVOThemes::builtIn();
    // ASSERT rather than EXPECT: if the counts differed, the loop below would index past the end
    // of rows.
    ASSERT_EQ(themes.size(), std::size(rows));
    for (std::size_t i = 0; i < themes.size(); ++i) {
        const TAVOTheme& t = themes[i];
        const Row& r = rows[i];
        // Labels any failure in this iteration with the theme's id.
        SCOPED_TRACE(r.id);
        EXPECT_EQ(t.id, QLatin1String(r.id));
        EXPECT_EQ(t.name, QLatin1String(r.name));
        EXPECT_EQ(t.family, r.family);
        EXPECT_EQ(hex(t.bg), QLatin1String(r.bg));
        EXPECT_EQ(hex(t.panelTop), QLatin1String(r.panelTop));
        EXPECT_EQ(hex(t.panelBottom), QLatin1String(r.panelBottom));
        EXPECT_EQ(hex(t.text), QLatin1String(r.text));
        EXPECT_EQ(hex(t.dim), QLatin1String(r.dim));
        EXPECT_EQ(hex(t.accent), QLatin1String(r.accent));
    }
    // Components are exactly the byte over 255.
    EXPECT_EQ(themes[0].accent.r, 0x2F / 255.0);
    // The default id is the id of the first built-in.
    EXPECT_EQ(TAVOThemes::defaultID, QStringLiteral("cobalt-gunmetal"));
}

// A set drops duplicates, so each size of 6 shows that no two built-ins share an accent, or share
// the whole bg, panelTop, panelBottom and accent combination.
TEST(TAVOThemeTables, accentFingerprintsAreDistinct) {
    QSet<QString> accents;
    QSet<QString> whole;
    for (const TAVOTheme& t : TAVOThemes::builtIn()) {
        accents.insert(hex(t.accent));
        // Each hex() name is seven characters long, so joining four of them cannot make two
        // different combinations look the same.
        whole.insert(hex(t.bg) + hex(t.panelTop) + hex(t.panelBottom) + hex(t.accent));
    }
    EXPECT_EQ(accents.size(), 6);
    EXPECT_EQ(whole.size(), 6);
}

// familyName and familyNamed round-trip for all five families. The lookup is case-sensitive, so
// "Masculine" fails, and "dark" fails because it is a chrome family name, not a theme family name.
TEST(TAVOThemeTables, familiesByNameAndEqualityById) {
    for (Family f : {Family::masculine, Family::feminine, Family::black, Family::gray, Family::extra})
        EXPECT_EQ(TAVOTheme::familyNamed(TAVOTheme::familyName(f)), f);
    EXPECT_EQ(TAVOTheme::familyNamed(QStringLiteral("Masculine")), std::nullopt);
    EXPECT_EQ(TAVOTheme::familyNamed(QStringLiteral("dark")), std::nullopt);

    // Equality looks at the id alone: a copy with a different accent and name still compares
    // equal, and only a new id makes it unequal.
    TAVOTheme a = TAVOThemes::builtIn()[2];
    TAVOTheme b = a;
    b.accent = RGB(0, 1, 0);
    b.name = QStringLiteral("Other");
    EXPECT_EQ(a, b);
    b.id = QStringLiteral("other");
    EXPECT_NE(a, b);
}

// kitTheme() carries the theme's colours over as QColor. The rim is the same translucent white at
// alpha 0.25 for every built-in, and the text is fully opaque.
TEST(TAVOThemeTables, kitThemeTakesTheColoursAndAFixedRim) {
    const TAKitTheme kit = TAVOThemes::resolve(QStringLiteral("rose-gold")).kitTheme();
    EXPECT_EQ(kit.bg, QColor(0x24, 0x16, 0x1D));
    EXPECT_EQ(kit.accent, QColor(0xE0, 0x78, 0x9A));
    EXPECT_EQ(kit.panelBottom, QColor(0x2C, 0x1B, 0x23));
    for (const TAVOTheme& t : TAVOThemes::builtIn()) {
        const TAKitTheme k = t.kitTheme();
        EXPECT_EQ(k.rim, QColor::fromRgbF(1, 1, 1, 0.25F));
        EXPECT_EQ(k.text.alphaF(), 1.0F);
    }
}

// Family mapping under conversion: masculine and feminine keep their names, black becomes dark and
// gray becomes neutral. The id gains a "tavo-" prefix, and no result is mirrored.
TEST(TAVOThemeTables, chromeConversionFamiliesAndLightness) {
    struct Row {
        const char* id;
        ChromeTheme::Family family;
    };
    for (const Row& r : {Row{"cobalt-gunmetal", ChromeTheme::Family::masculine},
                         Row{"candy-red-titanium", ChromeTheme::Family::masculine},
                         Row{"rose-gold", ChromeTheme::Family::feminine},
                         Row{"lavender-pearl", ChromeTheme::Family::feminine},
                         Row{"midnight-black", ChromeTheme::Family::dark},
                         Row{"brushed-gray", ChromeTheme::Family::neutral}}) {
        const ChromeTheme c = OV::chromeOf(TAVOThemes::resolve(QLatin1String(r.id)));
        EXPECT_EQ(c.family(), r.family) << r.id;
        EXPECT_EQ(c.id(), QStringLiteral("tavo-") + QLatin1String(r.id));
        EXPECT_FALSE(c.mirror());
        // Every built-in converts to a dark chrome theme.
        EXPECT_FALSE(c.isLight()) << r.id;
    }
    // Fixes the luminance of brushed-gray's panelTop value at 0.155 ± 0.002.
    EXPECT_NEAR(RGB::hex(0x6A6E75).luminance(), 0.155, 0.002);

    // An extra-family theme whose colours are all default-constructed still converts, and it takes
    // the dark chrome family.
    TAVOTheme extra{QStringLiteral("x"), QStringLiteral("X"), Family::extra, {}, {}, {}, {}, {}, {}};
    EXPECT_EQ(OV::chromeOf(extra).family(), ChromeTheme::Family::dark);
}

// markerColor(i) picks table[((i % 6) + 6) % 6]. For example, -1 gives (-1 + 6) % 6 = 5, -7 gives
// (-1 + 6) % 6 = 5, and 13 gives 1. The INT_MIN case builds its expected index the same
// remainder-first way, with no negation.
TEST(TAVOThemeTables, markerColoursWrapTheEuclideanWay) {
    const auto& table = OV::markerColors();
    ASSERT_EQ(table.size(), 6U);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(OV::markerColor(i), table[static_cast<std::size_t>(i)]);
    EXPECT_EQ(OV::markerColor(6), table[0]);
    EXPECT_EQ(OV::markerColor(13), table[1]);
    EXPECT_EQ(OV::markerColor(-1), table[5]);
    EXPECT_EQ(OV::markerColor(-6), table[0]);
    EXPECT_EQ(OV::markerColor(-7), table[5]);
    EXPECT_EQ(OV::markerColor(std::numeric_limits<int>::min()), table[static_cast<std::size_t>(((std::numeric_limits<int>::min() % 6) + 6) % 6)]);
    EXPECT_EQ(OV::markerColor(std::numeric_limits<int>::max()), table[static_cast<std::size_t>(std::numeric_limits<int>::max() % 6)]);

    // The four clip-kind colours are fixed float triples, compared exactly.
    EXPECT_EQ(OV::clipVideo(), QColor::fromRgbF(0.22F, 0.42F, 0.86F));
    EXPECT_EQ(OV::clipAudio(), QColor::fromRgbF(0.16F, 0.62F, 0.48F));
    EXPECT_EQ(OV::clipTitle(), QColor::fromRgbF(0.62F, 0.33F, 0.86F));
    EXPECT_EQ(OV::clipNested(), QColor::fromRgbF(0.86F, 0.55F, 0.18F));
}

// A settings fixture. The first test below relies on each test starting with no theme stored.
class ThemeResolution : public SettingsTest {};

// Every read (currentTheme, chrome, theme, items) follows the stored id at once after setThemeID,
// with no refresh call in between.
TEST_F(ThemeResolution, storedIdChoosesTheColours) {
    // Nothing stored: the default theme, its menu item checked.
    EXPECT_EQ(TAVOKitHost::currentTheme().id, QStringLiteral("cobalt-gunmetal"));
    EXPECT_EQ(OV::chrome().id(), QStringLiteral("tavo-cobalt-gunmetal"));
    EXPECT_TRUE(TAVOThemeCommands::items()[0].checked);

    settings().setThemeID(QStringLiteral("rose-gold"));
    const ChromeTheme c = OV::chrome();
    EXPECT_EQ(c.id(), QStringLiteral("tavo-rose-gold"));
    EXPECT_EQ(c.name(), QStringLiteral("Rose Gold"));
    EXPECT_EQ(c.family(), ChromeTheme::Family::feminine);
    // The chrome base is the theme's panelTop (rose-gold's 4a3039 in the table), and the chrome
    // accent is its accent.
    EXPECT_EQ(c.base(), RGB::hex(0x4A3039));
    EXPECT_EQ(c.accent(), RGB::hex(0xE0789A));
    EXPECT_EQ(TAVOKitHost::theme().bg, QColor(0x24, 0x16, 0x1D));
    EXPECT_EQ(TAVOKitHost::theme().rim, QColor::fromRgbF(1, 1, 1, 0.25F));

    settings().setThemeID(QStringLiteral("midnight-black"));
    EXPECT_EQ(OV::chrome().family(), ChromeTheme::Family::dark);
    settings().setThemeID(QStringLiteral("brushed-gray"));
    EXPECT_EQ(OV::chrome().family(), ChromeTheme::Family::neutral);
}

// Unknown, wrongly cased and empty ids all resolve to the default colours, yet storedTheme()
// returns the text as stored. Unlike the nothing-stored case above, no menu item is checked, not
// even the default's.
TEST_F(ThemeResolution, unknownIdFallsBackButKeepsTheStoredText) {
    for (const char* stored : {"no-such-theme", "Rose-Gold", ""}) {
        settings().setThemeID(QLatin1String(stored));
        EXPECT_EQ(TAVOKitHost::currentTheme().id, QStringLiteral("cobalt-gunmetal")) << stored;
        EXPECT_EQ(OV::chrome().id(), QStringLiteral("tavo-cobalt-gunmetal"));
        EXPECT_EQ(settings().storedTheme(), QLatin1String(stored));
        for (const ThemeMenuItem& item : TAVOThemeCommands::items()) EXPECT_FALSE(item.checked) << stored;
    }
}

// registerThemes skips any id already known. A built-in id is refused outright, and of two new
// themes with the same id only the first is kept. Kept extras follow the six built-ins in the
// menu.
TEST_F(ThemeResolution, registerAppendsNewIdsOnlyAndTheMenuListsThem) {
    const RGB grey(0.3, 0.3, 0.3);
    // Uses a built-in's id with a different name and family; equality by id makes it a duplicate.
    const TAVOTheme taken{QStringLiteral("midnight-black"), QStringLiteral("Impostor"), Family::extra, grey, grey, grey, grey, grey, grey};
    TAVOThemes::registerThemes({taken});
    EXPECT_TRUE(TAVOThemes::extras().empty());

    const TAVOTheme first{QStringLiteral("ocean"), QStringLiteral("Ocean"), Family::extra, RGB::hex(0x102030), RGB::hex(0x203040), grey, grey, grey, RGB::hex(0x00AAFF)};
    TAVOTheme second = first;
    second.name = QStringLiteral("Ocean Two");
    // second has first's id, so extras ends up holding only "Ocean".
    TAVOThemes::registerThemes({first, second});
    ASSERT_EQ(TAVOThemes::extras().size(), 1U);
    EXPECT_EQ(TAVOThemes::extras()[0].name, QStringLiteral("Ocean"));

    const auto items = TAVOThemeCommands::items();
    ASSERT_EQ(items.size(), 7U);
    EXPECT_EQ(items.back().title, QStringLiteral("Ocean"));
    EXPECT_EQ(items.front().title, QStringLiteral("Cobalt Gunmetal"));

    // An extra chosen by id resolves like a built-in. Its extra family gives the dark chrome
    // family.
    settings().setThemeID(QStringLiteral("ocean"));
    EXPECT_EQ(TAVOKitHost::currentTheme().name, QStringLiteral("Ocean"));
    EXPECT_EQ(OV::chrome().family(), ChromeTheme::Family::dark);
    EXPECT_TRUE(TAVOThemeCommands::items().back().checked);
    EXPECT_EQ(TAVOThemes::builtIn().size(), 6U);  // extras get no dot: the dots follow builtIn()
}

// changed fires for the theme key only when the stored value actually changes. Setting the default
// when nothing is stored, or setting the same id twice, adds nothing. Removing the key counts as a
// change.
TEST_F(ThemeResolution, settingsReportOnlyRealChanges) {
    QObject context;  // ends the connection with the test
    int themeChanges = 0;
    // Counts only emissions for the theme key; changes to any other key are ignored.
    QObject::connect(&settings(), &TAVOSettings::changed, &context, [&](const QString& key) {
        if (key == TAVOSettings::themeKey) ++themeChanges;
    });
    settings().setThemeID(QStringLiteral("cobalt-gunmetal"));  // the default again: no change
    EXPECT_EQ(themeChanges, 0);
    EXPECT_EQ(settings().storedTheme(), QStringLiteral("cobalt-gunmetal"));
    settings().setThemeID(QStringLiteral("rose-gold"));
    settings().setThemeID(QStringLiteral("rose-gold"));
    EXPECT_EQ(themeChanges, 1);
    settings().remove(TAVOSettings::themeKey);
    EXPECT_EQ(themeChanges, 2);
}

// The application object is ensured before the host's name is read. setAppName then replaces the
// fallback "TAVO App".
TEST(TAVOKitHostValues, nameAndWebsite) {
    widgetstest::ensureApplication();
    // This test program declares no name of its own.
    EXPECT_EQ(TAVOKitHost::appName(), QStringLiteral("TAVO App"));
    TAVOKitHost::setAppName(QStringLiteral("TAVO Orvanel"));
    EXPECT_EQ(TAVOKitHost::appName(), QStringLiteral("TAVO Orvanel"));
    // The credit URL is fixed and must parse as a valid QUrl.
    EXPECT_EQ(TAVOKitHost::creditURL(), QUrl(QStringLiteral("https://tavo.online")));
    EXPECT_TRUE(TAVOKitHost::creditURL().isValid());
}

}  // namespace
}  // namespace orv

/*
 * Defines the built-in theme table, a registry of extra themes appended at run time, lookup by id
 * with fallbacks, the fixed clip and marker colours, and the conversion of a theme into a
 * chrome-kit theme. Built-ins live in a function-local static vector built once on first use.
 * Extras live in a separate mutable static vector: registerThemes appends to it, and all() copies
 * it after the built-ins. resolve and chromeOf return fresh copies, so settings-driven callers see
 * the current lists each time.
 */
#include "widgets/TAVOTheme.h"

#include "widgets/TAVOKitHost.h"

namespace orv {

namespace {

using F = TAVOTheme::Family;

// Each packed colour value goes through RGB::hex. The parameter order after family must match
// TAVOTheme's field order, because the return uses aggregate initialisation.
TAVOTheme make(const char* id, const char* name, F family, std::uint32_t bg, std::uint32_t panelTop,
               std::uint32_t panelBottom, std::uint32_t text, std::uint32_t dim, std::uint32_t accent) {
    return {QString::fromLatin1(id), QString::fromLatin1(name), family,   RGB::hex(bg),     RGB::hex(panelTop),
            RGB::hex(panelBottom),   RGB::hex(text),           RGB::hex(dim), RGB::hex(accent)};
}

std::vector<TAVOTheme>& extraList() {
    static std::vector<TAVOTheme> list;
    return list;
}

// Linear search over both lists, so registration never adds an id that is already present, whether
// built-in or extra.
bool listed(const QString& id) {
    for (const TAVOTheme& t : TAVOThemes::builtIn())
        if (t.id == id) return true;
    for (const TAVOTheme& t : extraList())
        if (t.id == id) return true;
    return false;
}

}  // namespace

QString TAVOTheme::familyName(Family family) {
    switch (family) {
    case F::masculine: return QStringLiteral("masculine");
    case F::feminine: return QStringLiteral("feminine");
    case F::black: return QStringLiteral("black");
    case F::gray: return QStringLiteral("gray");
    case F::extra: return QStringLiteral("extra");
    }
    // Reached only for a value outside the enum's cases, which yields an empty name.
    return {};
}

std::optional<TAVOTheme::Family> TAVOTheme::familyNamed(const QString& name) {
    // Goes through familyName, so the two always agree. Matching is case-sensitive, so Masculine
    // gives nothing.
    for (F f : {F::masculine, F::feminine, F::black, F::gray, F::extra})
        if (familyName(f) == name) return f;
    return std::nullopt;
}

TAKitTheme TAVOTheme::kitTheme() const {
    // The values follow TAKitTheme's field order, so rim sits fourth, between dim and accent.
    // Reordering either side would silently swap colours.
    return {bg.color(), text.color(), dim.color(), QColor::fromRgbF(1, 1, 1, 0.25F),
            accent.color(), panelTop.color(), panelBottom.color()};
}

namespace TAVOThemes {

const std::vector<TAVOTheme>& builtIn() {
    static const std::vector<TAVOTheme> themes = {
        make("cobalt-gunmetal", "Cobalt Gunmetal", F::masculine, 0x14181F, 0x353C48, 0x1C2129, 0xF2F5FA, 0xA3AEC0, 0x2F7BF2),
        make("candy-red-titanium", "Candy Red Titanium", F::masculine, 0x1A1616, 0x403736, 0x231D1D, 0xFAF3F2, 0xC2AAA7,
             0xD3262E),
        make("rose-gold", "Rose Gold", F::feminine, 0x24161D, 0x4A3039, 0x2C1B23, 0xFFF2F5, 0xD6AFBC, 0xE0789A),
        make("lavender-pearl", "Lavender Pearl", F::feminine, 0x1C1726, 0x40375A, 0x241D33, 0xF6F2FF, 0xBDB1DA, 0x9B7BE8),
        make("midnight-black", "Midnight Black", F::black, 0x050506, 0x26272B, 0x0E0E10, 0xFFFFFF, 0x9C9EA6, 0x5AA9FF),
        make("brushed-gray", "Brushed Gray", F::gray, 0x3A3D42, 0x6A6E75, 0x45484E, 0xFFFFFF, 0xD9DCE1, 0x1F6FD1),
    };
    return themes;
}

const std::vector<TAVOTheme>& extras() { return extraList(); }

std::vector<TAVOTheme> all() {
    std::vector<TAVOTheme> list = builtIn();
    // A copy: the result does not follow later registrations.
    list.insert(list.end(), extraList().begin(), extraList().end());
    return list;
}

void registerThemes(const std::vector<TAVOTheme>& themes) {
    // listed() also sees themes pushed earlier in this loop. Given a, b and a2 where a2 has a's
    // id, only a and b are appended.
    for (const TAVOTheme& theme : themes)
        if (!listed(theme.id)) extraList().push_back(theme);
}

void clearExtrasForTesting() { extraList().clear(); }

TAVOTheme resolve(const QString& id) {
    // Two passes, the requested id and then defaultID. Within each pass the built-ins are searched
    // before the extras.
    for (const QString& wanted : {id, defaultID}) {
        for (const TAVOTheme& t : builtIn())
            if (t.id == wanted) return t;
        for (const TAVOTheme& t : extraList())
            if (t.id == wanted) return t;
    }
    // Reached only if defaultID names no listed theme.
    return builtIn().front();
}

}  // namespace TAVOThemes

namespace OV {

QColor clipVideo() { return QColor::fromRgbF(0.22F, 0.42F, 0.86F); }
QColor clipAudio() { return QColor::fromRgbF(0.16F, 0.62F, 0.48F); }
QColor clipTitle() { return QColor::fromRgbF(0.62F, 0.33F, 0.86F); }
QColor clipNested() { return QColor::fromRgbF(0.86F, 0.55F, 0.18F); }

const std::array<QColor, 6>& markerColors() {
    static const std::array<QColor, 6> colors = {
        QColor(255, 214, 10),   // yellow
        QColor(255, 69, 58),    // red
        QColor(48, 209, 88),    // green
        QColor(100, 210, 255),  // cyan
        QColor(255, 159, 10),   // orange
        QColor(255, 55, 95),    // pink
    };
    return colors;
}

QColor markerColor(int colorIndex) {
    const int n = static_cast<int>(markerColors().size());
    // C++ % keeps the dividend's sign, so -1 % 6 is -1. Adding n and taking % again gives 5
    // (pink). For 7, (1 + 6) % 6 = 1 (red).
    const int i = ((colorIndex % n) + n) % n;
    return markerColors()[static_cast<std::size_t>(i)];
}

ChromeTheme chromeOf(const TAVOTheme& theme) {
    // Every case below assigns explicitly; this is only the initial value.
    ChromeTheme::Family family = ChromeTheme::Family::dark;
    switch (theme.family) {
    case F::masculine: family = ChromeTheme::Family::masculine; break;
    case F::feminine: family = ChromeTheme::Family::feminine; break;
    case F::gray: family = ChromeTheme::Family::neutral; break;
    case F::black:
    case F::extra: family = ChromeTheme::Family::dark; break;
    }
    return ChromeTheme(QStringLiteral("tavo-") + theme.id, theme.name, family, theme.panelTop, theme.accent, false);
}

// Resolved from the settings on each call, so it follows the stored theme.
ChromeTheme chrome() { return chromeOf(TAVOKitHost::currentTheme()); }

}  // namespace OV

}  // namespace orv

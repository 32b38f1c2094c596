/*
 * Derives every colour and gradient of a theme from its base, accent and mirror flag, and holds
 * the fixed table of built-in themes. Each derived colour is recomputed on every call, with
 * isLight() choosing between a light and a dark formula; the gradient members feed those colours
 * into verticalGradient or clockwiseAngularGradient. The theme table is built once on the first
 * call to all(), and fallback() and named() search it linearly, so the references they return stay
 * valid until the program exits.
 */
#include "chromekit/ChromeTheme.h"

#include <array>

namespace orv {

namespace {

// The dark candidate for capText(), weighed against white by its contrast with base.
constexpr RGB kNearBlack{0.06, 0.06, 0.08};

// Each Family enumerator has one row here; familyName and familyNamed both scan this array, so an
// enumerator added without a row names as an empty string and can never be parsed.
constexpr std::array<std::pair<ChromeTheme::Family, const char*>, 6> kFamilies{{
    {ChromeTheme::Family::masculine, "masculine"},
    {ChromeTheme::Family::feminine, "feminine"},
    {ChromeTheme::Family::dark, "dark"},
    {ChromeTheme::Family::neutral, "neutral"},
    {ChromeTheme::Family::light, "light"},
    {ChromeTheme::Family::metal, "metal"},
}};

}  // namespace

QString ChromeTheme::familyName(Family family) {
    for (const auto& [value, name] : kFamilies)
        if (value == family) return QString::fromLatin1(name);
    // Reached only for a value outside the six rows, such as an integer cast to Family.
    return {};
}

// The match is exact and case-sensitive, so "Dark" or " dark" yields nothing.
std::optional<ChromeTheme::Family> ChromeTheme::familyNamed(const QString& name) {
    for (const auto& [value, text] : kFamilies)
        if (name == QLatin1String(text)) return value;
    return std::nullopt;
}

ChromeTheme::ChromeTheme(QString id, QString name, Family family, RGB base, RGB accent, bool mirror)
    : id_(std::move(id)), name_(std::move(name)), family_(family), base_(base), accent_(accent), mirror_(mirror) {
    // Seventeen significant digits round-trip any double, so bases that differ in the last bit
    // give different keys; 0.06 prints as 0.059999999999999998.
    const auto n = [](double v) { return QString::number(v, 'g', 17); };
    // The layout is id|base r,g,b|accent r,g,b|m or -, the last part being the mirror flag.
    key_ = id_ + QLatin1Char('|') + n(base_.r) + QLatin1Char(',') + n(base_.g) + QLatin1Char(',') + n(base_.b) +
           QLatin1Char('|') + n(accent_.r) + QLatin1Char(',') + n(accent_.g) + QLatin1Char(',') + n(accent_.b) +
           QLatin1Char('|') + (mirror_ ? QLatin1Char('m') : QLatin1Char('-'));
}

// Moving 0.22 shifts a theme between the two formula sets of every member below that calls
// isLight().
bool ChromeTheme::isLight() const { return base_.luminance() > 0.22; }
// A light base fades from a lightened top to a slightly darkened foot; a dark base darkens both
// ends, by 0.55 at the top and 0.82 at the foot.
RGB ChromeTheme::windowTop() const { return isLight() ? base_.lighter(0.35) : base_.darker(0.55); }
RGB ChromeTheme::windowBottom() const { return isLight() ? base_.darker(0.12) : base_.darker(0.82); }
// The dark panel top darkens and then lightens slightly; each step works on the result of the one
// before, so their order matters.
RGB ChromeTheme::panelTop() const { return isLight() ? base_.lighter(0.55) : base_.darker(0.3).lighter(0.08); }
RGB ChromeTheme::panelBottom() const { return isLight() ? base_.lighter(0.1) : base_.darker(0.7); }
// The chrome colours are fixed greys mixed toward base by 0.1 or 0.12, so bezels stay metallic on
// every theme yet take a tint from it.
RGB ChromeTheme::chromeLight() const { return RGB(0.97, 0.97, 0.98).mix(base_, 0.1); }
RGB ChromeTheme::chromeMid() const { return RGB(0.62, 0.63, 0.66).mix(base_, 0.12); }
RGB ChromeTheme::chromeDark() const { return RGB(0.16, 0.16, 0.18).mix(base_, 0.1); }
// Mirror caps lighten the top more (0.75 against 0.45) and darken the bottom less (0.45 against
// 0.55).
RGB ChromeTheme::capTop() const { return mirror_ ? base_.lighter(0.75) : base_.lighter(0.45); }
RGB ChromeTheme::capBottom() const { return mirror_ ? base_.darker(0.45) : base_.darker(0.55); }

RGB ChromeTheme::capText() const {
    // With >=, a tie goes to near-black.
    return RGB::contrast(base_, kNearBlack) >= RGB::contrast(base_, RGB::white()) ? kNearBlack : RGB::white();
}

// Text is fixed near-black or near-white by isLight(), not by contrast with base.
RGB ChromeTheme::text() const { return isLight() ? RGB(0.08, 0.08, 0.10) : RGB(0.96, 0.96, 0.98); }
RGB ChromeTheme::dimText() const { return isLight() ? RGB(0.24, 0.24, 0.28) : RGB(0.74, 0.75, 0.79); }
RGB ChromeTheme::lcdBack() const { return RGB(0.02, 0.03, 0.05).mix(base_, 0.1); }
// An accent with luminance under 0.25 is lightened by 0.55 rather than 0.15, to stand out on the
// near-black lcdBack().
RGB ChromeTheme::lcdText() const { return accent_.luminance() < 0.25 ? accent_.lighter(0.55) : accent_.lighter(0.15); }

QLinearGradient verticalGradient(std::initializer_list<std::pair<double, QColor>> stops, double endY) {
    // The gradient runs from the top centre to (0.5, endY); with endY 0.5, as in gloss(), Qt's
    // default pad spread fills the lower half with the last stop's colour.
    QLinearGradient gradient(0.5, 0.0, 0.5, endY);
    gradient.setCoordinateMode(QGradient::ObjectMode);
    for (const auto& [at, color] : stops) gradient.setColorAt(at, color);
    return gradient;
}

QConicalGradient clockwiseAngularGradient(const std::vector<QColor>& colors, double startDegrees) {
    // Qt measures the conical angle counter-clockwise; a clockwise start of
    // s degrees is -s in Qt, and a stop at clockwise fraction u sits at 1 - u.
    QConicalGradient gradient(0.5, 0.5, -startDegrees);
    gradient.setCoordinateMode(QGradient::ObjectMode);
    const std::size_t n = colors.size();
    // One colour becomes a single stop at 0, which Qt spreads over the whole circle; an empty
    // vector adds no stops.
    if (n == 1) gradient.setColorAt(0, colors.front());
    for (std::size_t i = 0; n > 1 && i < n; ++i) {
        // For n = 3, u is 0, 0.5 and 1 and the stops land at 1, 0.5 and 0: the first colour sits
        // at Qt's full turn, which is the start angle, and the later ones follow clockwise on
        // screen.
        const double u = static_cast<double>(i) / static_cast<double>(n - 1);
        gradient.setColorAt(1.0 - u, colors[i]);
    }
    return gradient;
}

QLinearGradient ChromeTheme::windowGradient() const {
    return verticalGradient({{0, windowTop().color()}, {1, windowBottom().color()}});
}
QLinearGradient ChromeTheme::panelGradient() const {
    return verticalGradient({{0, panelTop().color()}, {1, panelBottom().color()}});
}
// Light at the top, then a sharp step from mid to dark between 0.45 and 0.55 makes a horizon line,
// and the colour rises back to mid at the foot.
QLinearGradient ChromeTheme::bezelGradient() const {
    return verticalGradient({{0, chromeLight().color()},
                             {0.45, chromeMid().color()},
                             {0.55, chromeDark().color()},
                             {1.0, chromeMid().color()}});
}
QLinearGradient ChromeTheme::capGradient() const {
    // Base sits at 0.48, just above the centre, between the cap's top and bottom shades.
    return verticalGradient({{0, capTop().color()}, {0.48, base_.color()}, {1.0, capBottom().color()}});
}
QLinearGradient ChromeTheme::gloss() const {
    return verticalGradient({{0, RGB::white().color(mirror_ ? 0.75 : 0.55)}, {1, RGB::white().color(0.05)}}, 0.5);
}
QConicalGradient ChromeTheme::spunMetal() const {
    const QColor l = chromeLight().color(), m = chromeMid().color(), d = chromeDark().color();
    // Nine stops are an eighth of a turn apart: light at three and nine o'clock, dark at six and
    // twelve, mid between. The last light closes the circle at its start without a seam.
    return clockwiseAngularGradient({l, m, d, m, l, m, d, m, l}, 0);
}


size_t qHash(const ChromeTheme& t, size_t seed) {
    // Hashes the six fields that operator== compares, so equal themes always hash alike; key_ is
    // left out because it is derived from those fields.
    return qHashMulti(seed, t.id(), t.name(), static_cast<int>(t.family()), t.base(), t.accent(), t.mirror());
}

namespace ChromeThemes {

const std::vector<ChromeTheme>& all() {
    using F = ChromeTheme::Family;
    // Initialised once, even when the first calls come at the same time; the row order below is
    // the order callers see.
    static const std::vector<ChromeTheme> themes = [] {
        struct Row {
            const char* id;
            const char* name;
            F family;
            std::uint32_t base;
            std::uint32_t accent;
            bool mirror;
        };
        // Ids must stay distinct: named() returns the first match, and ChromeThemeStore keeps only
        // the id in settings.
        const Row rows[] = {
            {"hotpink", "Hot Pink", F::feminine, 0xE8177F, 0xFF8AD0, false},
            {"canary", "Canary Yellow", F::light, 0xF7D21E, 0xFF8C00, false},
            {"deeppurple", "Deep Purple", F::feminine, 0x4A1A7E, 0xC77DFF, false},
            {"darkgrey", "Dark Grey", F::neutral, 0x3B3E44, 0x4BA8FF, false},
            {"candyred", "Candy Apple Red", F::masculine, 0xB5121B, 0xFF5A5F, false},
            {"cobalt", "Cobalt Blue", F::masculine, 0x0047AB, 0x4BC8FF, false},
            {"pearl", "Pearl White", F::light, 0xEAE6DF, 0x2F80ED, false},
            {"midnight", "Midnight Black", F::dark, 0x15161B, 0x00E5FF, false},
            {"forest", "Forest Green", F::masculine, 0x1D5631, 0x7CFF6B, false},
            {"navy", "Navy Blue", F::masculine, 0x14284B, 0x6FB7FF, false},
            {"lavender", "Lavender", F::feminine, 0xA889D1, 0xFF7EDB, false},
            {"orange", "Orange", F::masculine, 0xF26A0E, 0xFFD23F, false},
            {"harbor", "Harbor (Orange/Navy)", F::masculine, 0x0A2343, 0xFB4F14, false},
            {"tan", "Tan", F::light, 0xC6A47A, 0x8A3B12, false},
            {"beige", "Beige", F::light, 0xE2D3B5, 0xB0562B, false},
            {"mauve", "Mauve", F::feminine, 0x8E5B6E, 0xFFB3D1, false},
            {"silver", "Silver", F::metal, 0xB9BDC4, 0x1E88E5, true},
            {"gold", "Gold", F::metal, 0xC99A1E, 0xFFF1A8, true},
            {"chromegold", "Chrome Gold", F::metal, 0xE3BC4A, 0xFF9F1C, true},
            {"ocean", "Ocean", F::masculine, 0x0B5E7E, 0x3FE0D0, false},
            {"opal", "Opal", F::light, 0xCFE4E6, 0xE05FB0, false},
        };
        std::vector<ChromeTheme> list;
        list.reserve(std::size(rows));
        for (const Row& row : rows)
            list.emplace_back(QString::fromLatin1(row.id), QString::fromUtf8(row.name), row.family, RGB::hex(row.base),
                              RGB::hex(row.accent), row.mirror);
        return list;
    }();
    return themes;
}

const ChromeTheme& fallback() {
    // Binds to an element of all()'s static vector, which is never resized, so the reference stays
    // valid; the search runs only on the first call.
    static const ChromeTheme& theme = [] () -> const ChromeTheme& {
        for (const ChromeTheme& t : all())
            if (t.id() == QLatin1String("midnight")) return t;
        return all().front();  // unreachable: the table holds "midnight"
    }();
    return theme;
}

// A linear scan of the 21 themes; an empty or unknown id, such as one read from settings, gives
// the fallback rather than an error.
const ChromeTheme& named(const QString& id) {
    for (const ChromeTheme& t : all())
        if (t.id() == id) return t;
    return fallback();
}

}  // namespace ChromeThemes

}  // namespace orv

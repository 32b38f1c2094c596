#pragma once
// The application's colour themes: TAVOTheme (six sRGB colours with an id,
// a name and a family), TAKitTheme (the resolved interface colours a view
// paints with), TAVOThemes (the six built-ins, registered extras, lookup)
// and OV (the fixed colours of clips and markers, and the current theme as a
// chrome-kit theme).
// Values are plain and cheap to copy. The theme list is main thread only.
#include "chromekit/ChromeTheme.h"
#include "chromekit/Rgb.h"

#include <QColor>
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace orv {

// The interface colours of one theme, opacity 1 except `rim`.
struct TAKitTheme {
    QColor bg;
    QColor text;
    QColor dim;
    QColor rim;  // white at 25 %, the same for every theme
    QColor accent;
    QColor panelTop;
    QColor panelBottom;
    friend bool operator==(const TAKitTheme&, const TAKitTheme&) = default;
};

struct TAVOTheme {
    enum class Family { masculine, feminine, black, gray, extra };
    // The case names, in declaration order.
    static QString familyName(Family family);
    // Exactly a case name, else nothing.
    static std::optional<Family> familyNamed(const QString& name);

    QString id;    // unique; the value stored under "tavo.theme"
    QString name;  // shown in the Theme menu and the dot's tool-tip
    Family family = Family::extra;
    RGB bg;        // window background
    RGB panelTop;
    RGB panelBottom;
    RGB text;
    RGB dim;       // secondary text
    RGB accent;

    TAKitTheme kitTheme() const;

    // Themes are identified by id alone: the same id with other colours is equal.
    friend bool operator==(const TAVOTheme& a, const TAVOTheme& b) { return a.id == b.id; }
};

namespace TAVOThemes {

inline const QString defaultID = QStringLiteral("cobalt-gunmetal");

// The six built-in themes in menu and dot order.
const std::vector<TAVOTheme>& builtIn();
// Themes registered by the host, in registration order (none in this program).
const std::vector<TAVOTheme>& extras();
// builtIn() followed by extras().
std::vector<TAVOTheme> all();

// Appends each theme whose id is not yet in all() (themes appended earlier in
// the same call count); nothing is replaced or reported. (`register` is a
// reserved word in C++.)
void registerThemes(const std::vector<TAVOTheme>& themes);
// Forgets every registered theme; for tests.
void clearExtrasForTesting();

// The theme with exactly the id `id`, else the theme with defaultID, else the
// first built-in. An unknown id is not an error.
TAVOTheme resolve(const QString& id);

}  // namespace TAVOThemes

// Fixed interface colours, the same in every theme.
namespace OV {

QColor clipVideo();   // video clips and track headers
QColor clipAudio();   // audio clips, track headers and waveforms
QColor clipTitle();   // title clips
QColor clipNested();  // clips showing a nested sequence

// The interface's signal yellow, red, green, cyan, orange and pink (their
// dark-scheme shades, since the interface is always dark).
const std::array<QColor, 6>& markerColors();
// Entry `colorIndex` modulo 6, taken the Euclidean way: -1 is pink, never outside the table.
QColor markerColor(int colorIndex);

// `theme` as a chrome-kit theme: id "tavo-" + id, its name, family mapped
// (gray → neutral, black and extra → dark), base panelTop, its accent, no mirror.
ChromeTheme chromeOf(const TAVOTheme& theme);
// The current application theme (TAVOKitHost::currentTheme) as a chrome-kit theme.
ChromeTheme chrome();

}  // namespace OV

}  // namespace orv

#pragma once
// The colours of one caption row on the caption list's glass panel: the
// row's fill (the accent at 25 % while the playhead lies inside the caption,
// else black at 25 %) and the start timecode's text, which stays in the
// accent where that reads at minTextContrast (WCAG contrast) on the fill
// wherever the row lies on the panel, and is otherwise the accent lightened
// towards the theme's text just as far as it takes. Plain values; any thread.
#include <QColor>

#include "chromekit/Rgb.h"

#include <vector>

namespace orv {

struct TAVOTheme;

namespace CaptionRowColors {

inline constexpr double minTextContrast = 4.5;

// The row's fill over whatever lies beneath.
QColor fill(const QColor& accent, bool current);
// The opaque colours beneath the row's text in `theme`: the fill over the
// glass panel at its top and at its bottom.
std::vector<RGB> backgrounds(const TAVOTheme& theme, bool current);
// `colour` mixed towards `towards` by the least step of a twentieth that
// reads at minTextContrast on every one of `backgrounds`; `towards` when none does.
RGB readable(const RGB& colour, const RGB& towards, const std::vector<RGB>& backgrounds);
// The start timecode's colour in `theme`.
QColor startText(const TAVOTheme& theme, bool current);

}  // namespace CaptionRowColors
}  // namespace orv

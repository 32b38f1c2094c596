/*
 * Picks the row fill and a start-timecode colour that stays readable on it. readable blends the
 * accent toward the theme's text colour in steps of one twentieth, and takes the first blend that
 * meets minTextContrast on both backgrounds.
 */
#include "views/panels/CaptionRowColors.h"

#include "widgets/GlassPanel.h"
#include "widgets/TAPaint.h"
#include "widgets/TAVOTheme.h"

#include <algorithm>

namespace orv::CaptionRowColors {

namespace {

constexpr double fillOpacity = 0.25;

// Composes a translucent `top` over an opaque `beneath`, weighting the mix toward `top` by
// `opacity`.
RGB over(const RGB& top, double opacity, const RGB& beneath) { return beneath.mix(top, opacity); }

}  // namespace

QColor fill(const QColor& accent, bool current) {
    return current ? tapaint::withOpacity(accent, fillOpacity) : tapaint::black(fillOpacity);
}

std::vector<RGB> backgrounds(const TAVOTheme& theme, bool current) {
    const RGB tint = current ? theme.accent : RGB::black();
    std::vector<RGB> all;
    // These are the panel's top and bottom glass, each over the theme background and each with the
    // row's fill on top: the two ends the text can sit on.
    for (const RGB& glass : {over(theme.panelTop, GlassPanel::topOpacity, theme.bg), over(theme.panelBottom, GlassPanel::bottomOpacity, theme.bg)})
        all.push_back(over(tint, fillOpacity, glass));
    return all;
}

RGB readable(const RGB& colour, const RGB& towards, const std::vector<RGB>& backgrounds) {
    constexpr int steps = 20;
    for (int i = 0; i < steps; ++i) {
        const RGB mixed = colour.mix(towards, static_cast<double>(i) / steps);
        if (std::all_of(backgrounds.cbegin(), backgrounds.cend(),
                        [&mixed](const RGB& b) { return RGB::contrast(mixed, b) >= minTextContrast; }))
            return mixed;
    }
    // When none of the 20 blends passes, the text colour itself is used.
    return towards;
}

QColor startText(const TAVOTheme& theme, bool current) {
    return readable(theme.accent, theme.text, backgrounds(theme, current)).color();
}

}  // namespace orv::CaptionRowColors

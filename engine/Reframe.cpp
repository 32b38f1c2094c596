/*
 * Builds the reframed picture as an image recipe. Equal sizes pass the picture through, a bad
 * output gives the empty image and a bad canvas gives black. Otherwise the canvas is centred,
 * scaled uniformly by the fit or fill factor and composited over black.
 */
#include "engine/Reframe.h"

#include <algorithm>
#include <cmath>

#include "engine/RenderContext.h"

namespace orv::FrameRenderer {

namespace {

bool positive(const Size& s) {
    return std::isfinite(s.width) && std::isfinite(s.height) && s.width > 0 && s.height > 0;
}

}  // namespace

image::Image reframe(const image::Image& picture, Size canvas, Size output, Reframe mode) {
    using image::Affine;
    using image::Rect;
    const double cw = canvas.width, ch = canvas.height, ow = output.width, oh = output.height;
    if (cw == ow && ch == oh) return picture;
    if (!positive(output)) return image::Image();
    const Rect bounds = Rect::make(0, 0, ow, oh);
    const image::Image black = solidColor(RGBA{0, 0, 0, 1}).cropped(bounds);
    if (!positive(canvas)) return black;

    // Example: a 1920×1080 canvas into a 1080×1920 output gives rx 0.5625 and ry ≈ 1.778. Fit
    // scales by 0.5625 and leaves bars above and below; fill scales by 1.778 and crops the sides.
    const double rx = ow / cw, ry = oh / ch;
    const double fitScale = std::min(rx, ry), fillScale = std::max(rx, ry);
    auto placed = [&](double k) {
        // The canvas centre is moved to the origin, scaled, then moved to the output centre, so
        // the picture stays centred for any k.
        const Affine m =
            Affine::translation(-cw / 2, -ch / 2).then(Affine::scale(k, k)).then(Affine::translation(ow / 2, oh / 2));
        return picture.transformed(m, true);
    };
    switch (mode) {
        case Reframe::fit:
            return placed(fitScale).over(black).cropped(bounds);
        case Reframe::fill:
            return placed(fillScale).cropped(bounds);
        case Reframe::fitBlur: {
            // The fill copy is clamped to its extent before blurring, so its edges do not blur
            // into transparency. The sigma for a 1080-wide output is 0.03 × 1080 = 32.4.
            const image::Image background = placed(fillScale)
                                                .clampedToExtent()
                                                .gaussianBlurred(reframeBlurSigmaPerWidth * ow)
                                                .cropped(bounds)
                                                .alphaScaled(reframeBackgroundAlpha)
                                                .over(black);
            return placed(fitScale).over(background).cropped(bounds);
        }
    }
    // Reached only for a mode value outside the enum, which is drawn as fit.
    return placed(fitScale).over(black).cropped(bounds);
}

image::Image reframe(const image::Image& picture, const RenderPlan& plan) {
    return reframe(picture, plan.canvas, plan.output, plan.reframe);
}

}  // namespace orv::FrameRenderer

#pragma once
// Fitting a finished canvas picture into another output size: fit on black,
// fill (crop the overhang), or fit over a blurred, darkened fill copy.
// Builds a recipe only; the scaling and blur run when the frame is rendered.
// Thread: any; shares nothing.
#include "engine/RenderPlan.h"
#include "platform/image/Image.h"

namespace orv::FrameRenderer {

// `picture` covers (0, 0, canvas); the result's visible part is (0, 0, output).
// Equal sizes give the picture unchanged. An output that is not a positive,
// finite size gives the empty picture; such a canvas gives black.
image::Image reframe(const image::Image& picture, Size canvas, Size output, Reframe mode);
// The same with the plan's canvas, output and reframe.
image::Image reframe(const image::Image& picture, const RenderPlan& plan);

// Sigma of the fitBlur background, in output pixels, per output pixel of width.
inline constexpr double reframeBlurSigmaPerWidth = 0.03;
// Brightness of the fitBlur background (its alpha over black).
inline constexpr double reframeBackgroundAlpha = 0.55;

}  // namespace orv::FrameRenderer

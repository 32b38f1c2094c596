#pragma once
// The six transitions between two layer pictures: a pure function of the
// transition, the outgoing picture A, the incoming picture B, the progress
// and the canvas. Builds a recipe only; nothing is drawn here.
// Thread: any; shares nothing.
#include "engine/RenderPlan.h"
#include "model/Settings.h"
#include "platform/image/Image.h"

namespace orv::FrameRenderer {

// A and B are already placed on the canvas (either may be empty); `progress`
// runs 0 ... 1 (values outside are held in that range, NaN counts as 0);
// `canvas` is W x H. The result is always cropped to (0, 0, W, H).
image::Image transition(const Transition& transition, const image::Image& outgoing, const image::Image& incoming,
                        double progress, Size canvas);

}  // namespace orv::FrameRenderer

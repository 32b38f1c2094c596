#pragma once
// The frame renderer: one frame number of a build becomes one canvas picture.
// `render` walks the build's entries bottom-up over opaque black and burns in
// the caption of the frame; `layer` draws one clip: its source picture
// (movie frame, still, title, colour or nested sequence), graded, cropped,
// fitted to the canvas, moved along its Ken Burns path, placed by its
// transform and faded by its opacity.
//
// Pictures are recipes (image::Image) in canvas coordinates: origin at the
// bottom-left, y up, one unit per canvas pixel; nothing is drawn here.
// Stateless apart from the caches it calls (grade cubes, stills, titles),
// which guard themselves: safe on any number of threads at once.
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "engine/RenderPlan.h"
#include "model/Settings.h"
#include "platform/image/Image.h"
#include "platform/media/PixelBuffer.h"

namespace orv::FrameRenderer {

// The decoded frame of a composition track at the frame being drawn, or none.
// Called on the drawing thread while `render` runs.
using FrameSource = std::function<std::optional<media::PixelBuffer>(std::int32_t trackID)>;

// The frame index that entry ranges are compared with: floor(frame + 0.000001),
// so a value a hair below a whole frame counts as that frame. NaN gives 0;
// values beyond the 64-bit range saturate.
std::int64_t frameIndex(double frame);

// The canvas picture of `frame` (fractional frames allowed): opaque, exactly
// covering (0, 0, W, H) of the plan's canvas. Fails only for a still that
// must be drawn (LayerKind::Still::mustDraw, an export's) and can no longer be
// read: it throws that file's media::MediaError.
image::Image render(const RenderPlan& plan, const std::vector<RenderEntry>& entries, double frame,
                    const FrameSource& source);

// One clip's picture at `frame` (a frame of the sequence that holds the clip)
// placed on the canvas and cropped to it; none when it has nothing to show
// (no track, no source frame, unreadable still, empty or unbounded picture).
// A still that must be drawn and cannot be read throws, as `render` does.
std::optional<image::Image> layer(const LayerItem& item, double frame, Size canvas, const FrameSource& source);

// A decoded movie frame as a picture with extent (0, 0, width, height), its
// pixels shared, not copied. Decoded video carries no transparency, so the
// picture is marked opaque. The empty image for an empty buffer.
image::Image picture(const media::PixelBuffer& buffer);

// Ken Burns progress at `local` frames into a clip of `duration` frames: 0 for
// clips shorter than 2 frames, else local / (duration - 1) held in 0 ... 1,
// then smoothstep when the path eases.
double kenBurnsProgress(const KenBurns& path, double local, std::int64_t duration);

// Where a clip's picture goes on the canvas: its centre to the origin, scaled
// by the fit mode (only `fitting` pictures: movie frames and stills), mirrored
// when flipped, scaled, turned counter-clockwise by the rotation in degrees,
// then moved to the canvas centre plus the offset (y up). `extent` is the
// picture's rectangle before cropping; `local` is the frame counted from the
// clip's first frame (it drives the Ken Burns path, which replaces the
// transform's scale and offset).
image::Affine placement(const Clip& clip, const image::Rect& extent, bool fitting, Size canvas, double local);

}  // namespace orv::FrameRenderer

/*
 * Renders one frame of a render plan as an image. render starts from an opaque black canvas, and
 * walk composites each entry active at the frame's index over it in order; a plain layer is drawn
 * alone and a transition window blends its outgoing and incoming layers. layer fetches the clip's
 * source picture through sourcePicture, grades it through the shared cube cache, crops it, places
 * it with placement and scales its opacity. Groups recurse into walk on a transparent canvas at
 * their own time. Frame times are doubles, and frameIndex turns them into whole frames.
 */
#include "engine/FrameRenderer.h"

#include <algorithm>
#include <cmath>

#include "engine/CubeCache.h"
#include "engine/RenderContext.h"
#include "engine/TitleRenderer.h"
#include "engine/Transitions.h"
#include "engine/AssetCache.h"
#include "model/Numeric.h"

namespace orv::FrameRenderer {

namespace {

using image::Affine;
using image::Image;
using image::Rect;

// Added before flooring so that a time landing a hair below a whole frame through floating-point
// error counts as that frame: 4.9999995 gives 5.
constexpr double frameSlack = 0.000001;
constexpr double identityTolerance = 1e-9;
constexpr double pi = 3.141592653589793;

Rect canvasRect(Size canvas) { return Rect::make(0, 0, canvas.width, canvas.height); }

// The shear terms must be exactly zero and the rest within tolerance; a match lets layer skip
// resampling a picture that would not move.
bool nearIdentity(const Affine& m) {
    return std::fabs(m.a - 1) < identityTolerance && std::fabs(m.d - 1) < identityTolerance && m.b == 0 &&
           m.c == 0 && std::fabs(m.tx) < identityTolerance && std::fabs(m.ty) < identityTolerance;
}

// fitting is true for movie frames and stills, which placement scales to the canvas by the clip's
// fit mode; titles, colours and groups are already canvas-sized.
struct Source {
    Image picture;
    bool fitting = false;
};

void walk(const std::vector<RenderEntry>& entries, double frame, std::int64_t index, Size canvas,
          const FrameSource& source, Image& acc);

// The clip's own picture, before grading; movie frames and stills are fitted to the canvas.
std::optional<Source> sourcePicture(const LayerItem& item, double local, Size canvas,
                                    const FrameSource& source) {
    const LayerKind& kind = item.kind;
    if (kind.as<LayerKind::Media>()) {
        // Track id 0 or no frame source means there is no frame to fetch, so the layer draws
        // nothing.
        if (item.trackID == 0 || !source) return std::nullopt;
        const std::optional<media::PixelBuffer> buffer = source(item.trackID);
        if (!buffer || buffer->empty()) return std::nullopt;
        Image frameImage = picture(*buffer);
        if (!item.preferred.isIdentity()) {
            // Turned upright, then moved back so that the extent starts at (0, 0).
            const Rect turned = item.preferred.mapRect(frameImage.extent());
            frameImage = frameImage.transformed(item.preferred.then(Affine::translation(-turned.minX, -turned.minY)));
        }
        return Source{frameImage, true};
    }
    if (const auto* still = kind.as<LayerKind::Still>()) {
        // An export's still that the build could read and that cannot be read
        // now fails the frame, naming the file, rather than leaving it black.
        if (still->mustDraw) return Source{AssetCache::shared().requireStill(still->path), true};
        std::optional<Image> decoded = AssetCache::shared().still(still->path);
        if (!decoded) return std::nullopt;
        return Source{*decoded, true};
    }
    if (const auto* title = kind.as<LayerKind::Title>()) {
        return Source{TitleRenderer::image(title->spec, canvas.width, canvas.height, frameIndex(local),
                                           item.clip.duration),
                      false};
    }
    if (const auto* colour = kind.as<LayerKind::Color>()) {
        return Source{solidColor(colour->color).cropped(canvasRect(canvas)), false};
    }
    if (const auto* group = kind.as<LayerKind::Group>()) {
        // No background of its own: the layers below show where it draws
        // nothing. Its layers are drawn on a transparent canvas, so the group's
        // extent is the canvas whatever they cover, and placing it with the
        // default transform leaves an off-centre layer where it stands.
        const double nested = local + static_cast<double>(group->offset);
        Image acc = solidColor(RGBA{0, 0, 0, 0}).cropped(canvasRect(canvas));
        // The nested time is the local time plus the group's offset: local 10 with offset 30 draws
        // the group's entries at frame 40.
        walk(group->entries, nested, frameIndex(nested), canvas, source, acc);
        return Source{acc.cropped(canvasRect(canvas)), false};
    }
    return std::nullopt;
}

void walk(const std::vector<RenderEntry>& entries, double frame, std::int64_t index, Size canvas,
          const FrameSource& source, Image& acc) {
    for (const RenderEntry& entry : entries) {
        if (const auto* plain = entry.as<RenderEntry::Layer>()) {
            const LayerItem* item = plain->item.get();
            // A plain layer draws on frames from plainFrom up to, but not including, plainTo.
            if (!item || index < item->plainFrom || index >= item->plainTo) continue;
            if (std::optional<Image> picture = layer(*item, frame, canvas, source)) acc = picture->over(acc);
        } else if (const auto* window = entry.as<RenderEntry::TransitionWindow>()) {
            if (index < window->from || index >= window->to) continue;
            const double n = static_cast<double>(std::max<std::int64_t>(window->to - window->from, 1));
            // Progress never reaches 0 or 1 inside the window. With from 10 and to 14, n is 4, so
            // index 10 gives 1/5 = 0.2 and index 13 gives 4/5 = 0.8.
            double progress = (static_cast<double>(index - window->from) + 1) / (n + 1);
            progress = std::min(std::max(progress, 0.0), 1.0);
            // A missing side, or one that draws nothing, becomes an empty image, so the transition
            // still runs against the other side.
            auto side = [&](const LayerItemPtr& item) {
                if (!item) return Image();
                std::optional<Image> picture = layer(*item, frame, canvas, source);
                return picture ? *picture : Image();
            };
            const Image outgoing = side(window->outgoing);
            const Image incoming = side(window->incoming);
            acc = transition(window->transition, outgoing, incoming, progress, canvas).over(acc);
        }
    }
}

}  // namespace

// Floors the slackened time, so negative times round down: -0.5 gives -1.
std::int64_t frameIndex(double frame) { return floorToInt64(frame + frameSlack); }

image::Image picture(const media::PixelBuffer& buffer) {
    if (buffer.empty()) return Image();
    // rgba8 buffers stay rgba8, and every other format is read as bgra8.
    const image::PixelFormat format =
        buffer.format == media::PixelFormat::rgba8 ? image::PixelFormat::rgba8 : image::PixelFormat::bgra8;
    return Image::wrapPixels(buffer.storage, buffer.data(), buffer.width, buffer.height, buffer.bytesPerRow, format,
                             true);
}

// Runs from 0 on the clip's first frame to 1 on its last (duration - 1), clamped outside that
// range: a duration of 25 at local 12 gives 0.5. Clips shorter than 2 frames stay at 0. Easing
// applies 3t² - 2t³, which keeps 0, 0.5 and 1 where they are.
double kenBurnsProgress(const KenBurns& path, double local, std::int64_t duration) {
    double t = 0;
    if (duration >= 2) {
        t = local / static_cast<double>(duration - 1);
        if (t >= 1) t = 1;
        if (t < 0) t = 0;
    }
    if (path.ease) t = t * t * (3 - 2 * t);
    return t;
}

// Centres the extent on the origin, then applies the fit scale, the flip, the user scale and the
// rotation (degrees turned into radians), and finally moves the centre to the canvas centre plus x
// and y. A Ken Burns path replaces the static scale and position. For a 1000×1000 picture on a
// 1280×720 canvas, fit scales by 0.72, fill by 1.28, and stretch by 1.28 and 0.72.
image::Affine placement(const Clip& clip, const image::Rect& extent, bool fitting, Size canvas, double local) {
    const Transform& transform = clip.transform;
    double s = transform.scale, x = transform.x, y = transform.y;
    if (transform.kenBurns) {
        const KenBurns& path = *transform.kenBurns;
        const double t = kenBurnsProgress(path, local, clip.duration);
        s = path.startScale + (path.endScale - path.startScale) * t;
        x = path.startX + (path.endX - path.startX) * t;
        y = path.startY + (path.endY - path.startY) * t;
    }
    double fx = 1, fy = 1;
    if (fitting) {
        const double a = canvas.width / extent.width(), b = canvas.height / extent.height();
        switch (transform.fit) {
        case FitMode::fit: fx = fy = std::min(a, b); break;
        case FitMode::fill: fx = fy = std::max(a, b); break;
        case FitMode::stretch: fx = a; fy = b; break;
        }
    }
    Affine m = Affine::translation(-extent.midX(), -extent.midY()).then(Affine::scale(fx, fy));
    if (transform.flipH) m = m.then(Affine::scale(-1, 1));
    if (s != 1) m = m.then(Affine::scale(s, s));
    if (transform.rotation != 0) m = m.then(Affine::rotation(transform.rotation * pi / 180));
    return m.then(Affine::translation(canvas.width * 0.5 + x, canvas.height * 0.5 + y));
}

std::optional<image::Image> layer(const LayerItem& item, double frame, Size canvas, const FrameSource& source) {
    const Clip& clip = item.clip;
    const double local = frame - static_cast<double>(clip.start);
    std::optional<Source> found = sourcePicture(item, local, canvas, source);
    if (!found) return std::nullopt;
    Image picture = found->picture;
    // Titles are never graded; every other kind goes through the grade's cube.
    if (!item.kind.as<LayerKind::Title>()) picture = CubeCache::shared().apply(clip.grade, picture);

    const Rect extent = picture.extent();
    // A picture with an empty or infinite extent cannot be fitted or placed, so the layer is
    // dropped.
    if (picture.isEmpty() || extent.isEmpty() || extent.isInfinite()) return std::nullopt;

    const Transform& transform = clip.transform;
    // Crops are fractions of the extent. cropL 0.1 and cropR 0.2 on a width of 100 keep 70 units
    // starting 10 in. The kept size never falls below 1% of the extent.
    if (transform.cropL + transform.cropR + transform.cropT + transform.cropB > 0) {
        // Crops mask the picture in place; fitting and placement still use the whole extent.
        picture = picture.cropped(Rect::make(extent.minX + transform.cropL * extent.width(),
                                             extent.minY + transform.cropB * extent.height(),
                                             std::max(1 - transform.cropL - transform.cropR, 0.01) * extent.width(),
                                             std::max(1 - transform.cropT - transform.cropB, 0.01) * extent.height()));
    }

    const Affine m = placement(clip, extent, found->fitting, canvas, local);
    if (!nearIdentity(m)) picture = picture.transformed(m, true);
    // After placement the picture is clipped to the canvas, so parts moved off-screen are
    // discarded.
    picture = picture.cropped(canvasRect(canvas));
    // Negative opacities are clamped to 0 (fully transparent), and an opacity of 1 or above leaves
    // alpha untouched.
    if (transform.opacity < 1) picture = picture.alphaScaled(std::max(transform.opacity, 0.0));
    return picture;
}

image::Image render(const RenderPlan& plan, const std::vector<RenderEntry>& entries, double frame,
                    const FrameSource& source) {
    const Size canvas = plan.canvas;
    const Rect bounds = canvasRect(canvas);
    // Every frame starts from opaque black, so areas no layer covers show black.
    Image acc = solidColor(RGBA{0, 0, 0, 1}).cropped(bounds);
    const std::int64_t index = frameIndex(frame);
    walk(entries, frame, index, canvas, source, acc);
    Image out = acc.cropped(bounds);
    if (plan.burnCaptions) {
        // Only the first caption covering the frame counts, even when its text is empty.
        for (const Caption& caption : plan.captions) {
            if (caption.start <= index && index < caption.end) {
                if (!caption.text.empty())
                    out = TitleRenderer::caption(caption.text, plan.captionStyle, canvas.width, canvas.height).over(out);
                break;
            }
        }
    }
    return out.cropped(bounds);
}

}  // namespace orv::FrameRenderer

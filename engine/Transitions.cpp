/*
 * Blends the outgoing picture a into the incoming picture b at a given progress and crops the
 * result to the canvas rectangle. Progress is held to 0..1 first, so every kind starts as a and
 * ends as b. Crossfade and dip to colour add alpha-scaled pictures. Wipe lays a growing rectangle
 * of b over a. Push and slide move b in from one side, and push also moves a out. Zoom grows a
 * while fading it out and shrinks b while fading it in. The helpers turn a direction into a
 * movement or a rectangle in the image layer's y-up coordinates.
 */
#include "engine/Transitions.h"

#include "engine/RenderContext.h"

namespace orv::FrameRenderer {

namespace {

using image::Affine;
using image::Image;
using image::Rect;

// Travel length and unit step of a push or slide: the way the pictures move.
struct Travel {
    // length is the canvas side crossed, and (ux, uy) is the unit vector the pictures move along.
    double length, ux, uy;
};

// Left moves pictures toward negative x, so b starts one width to the right. At p = 0.25 on a
// 1920-wide canvas, b sits at x = 1440 and, for a push, a sits at x = -480.
Travel travel(Direction direction, double w, double h) {
    switch (direction) {
        case Direction::left:
            return {w, -1, 0};
        case Direction::right:
            return {w, 1, 0};
        case Direction::up:
            return {h, 0, 1};
        case Direction::down:
            return {h, 0, -1};
    }
    // Reached only by a value outside the enum's cases; it behaves as left.
    return {w, -1, 0};
}

// The revealed rectangle grows with p. In y-up coordinates, up grows from the bottom edge and down
// from the top; left grows from the right edge.
Rect wipeRect(Direction direction, double p, double w, double h) {
    switch (direction) {
        case Direction::left:
            return Rect::make((1 - p) * w, 0, p * w, h);
        case Direction::right:
            return Rect::make(0, 0, p * w, h);
        case Direction::up:
            return Rect::make(0, 0, w, p * h);
        case Direction::down:
            return Rect::make(0, (1 - p) * h, w, p * h);
    }
    return Rect{};
}

// Moves the canvas centre to the origin, scales, and moves it back, so the centre stays fixed.
Affine scaleAboutCentre(double k, double w, double h) {
    return Affine::translation(-w / 2, -h / 2).then(Affine::scale(k, k)).then(Affine::translation(w / 2, h / 2));
}

}  // namespace

Image transition(const Transition& t, const Image& a, const Image& b, double progress, Size canvas) {
    // Written as comparisons so that NaN fails both tests and gives 0.
    const double p = progress > 0 ? (progress < 1 ? progress : 1) : 0;
    const double w = canvas.width, h = canvas.height;
    const Rect bounds = Rect::make(0, 0, w, h);
    Image mixed;
    switch (t.kind) {
        case TransitionKind::crossfade:
            mixed = b.alphaScaled(p).added(a.alphaScaled(1 - p));
            break;
        case TransitionKind::dipToColor: {
            const Image colour = solidColor(t.color).cropped(bounds);
            // The first half fades a into the colour and the second half fades the colour into b,
            // so at p = 0.5 only the colour shows.
            const double q = 2 * p;
            mixed = p < 0.5 ? colour.alphaScaled(q).added(a.alphaScaled(1 - q))
                            : b.alphaScaled(q - 1).added(colour.alphaScaled(1 - (q - 1)));
            break;
        }
        case TransitionKind::wipe:
            mixed = b.cropped(wipeRect(t.direction, p, w, h)).over(a);
            break;
        case TransitionKind::push:
        case TransitionKind::slide: {
            const Travel go = travel(t.direction, w, h);
            const Image movedB =
                b.transformed(Affine::translation(go.length * (p - 1) * go.ux, (p - 1) * go.uy * go.length));
            const Image under = t.kind == TransitionKind::push
                                    ? a.transformed(Affine::translation(go.length * go.ux * p, go.uy * p * go.length))
                                    : a;
            mixed = movedB.over(under);
            break;
        }
        case TransitionKind::zoom: {
            // a grows from 1 to 1.6 times while fading out, and b shrinks from 1.6 to 1 while
            // fading in.
            const Image grownA = a.transformed(scaleAboutCentre(1 + 0.6 * p, w, h)).alphaScaled(1 - p);
            const Image shrinkingB = b.transformed(scaleAboutCentre(1.6 - 0.6 * p, w, h)).alphaScaled(p);
            mixed = shrinkingB.added(grownA);
            break;
        }
    }
    return mixed.cropped(bounds);
}

}  // namespace orv::FrameRenderer

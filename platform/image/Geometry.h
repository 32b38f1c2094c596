#pragma once
// Plane geometry of the image layer: rectangles and affine transforms in
// canvas coordinates (origin bottom-left, x right, y up, units are pixels).
// Plain values; safe to copy between threads.
#include <algorithm>
#include <cmath>
#include <limits>

namespace orv::image {

// An axis-aligned rectangle kept as its edges, so that the unbounded
// rectangle (all edges infinite) stays exact under intersection and union.
// A rectangle with no area is the empty rectangle, stored as all zeros.
struct Rect {
    double minX = 0, minY = 0, maxX = 0, maxY = 0;

    static Rect make(double x, double y, double width, double height) {
        return normalised(x, y, x + width, y + height);
    }
    static Rect fromEdges(double minX, double minY, double maxX, double maxY) {
        return normalised(minX, minY, maxX, maxY);
    }
    static Rect infinite() {
        constexpr double inf = std::numeric_limits<double>::infinity();
        return Rect{-inf, -inf, inf, inf};
    }

    double x() const { return minX; }
    double y() const { return minY; }
    double width() const { return maxX - minX; }
    double height() const { return maxY - minY; }
    double midX() const { return (minX + maxX) * 0.5; }
    double midY() const { return (minY + maxY) * 0.5; }
    bool isEmpty() const { return !(maxX > minX && maxY > minY); }
    bool isInfinite() const { return std::isinf(minX) || std::isinf(minY) || std::isinf(maxX) || std::isinf(maxY); }
    bool contains(const Rect& other) const {
        return other.isEmpty() ||
               (minX <= other.minX && minY <= other.minY && maxX >= other.maxX && maxY >= other.maxY);
    }

    Rect intersected(const Rect& other) const {
        if (isEmpty() || other.isEmpty()) return Rect{};
        return normalised(std::max(minX, other.minX), std::max(minY, other.minY), std::min(maxX, other.maxX),
                          std::min(maxY, other.maxY));
    }
    Rect united(const Rect& other) const {
        if (isEmpty()) return other;
        if (other.isEmpty()) return *this;
        return Rect{std::min(minX, other.minX), std::min(minY, other.minY), std::max(maxX, other.maxX),
                    std::max(maxY, other.maxY)};
    }
    // Grown by `d` on every side (shrunk for negative d); infinite edges stay.
    Rect outset(double d) const {
        if (isEmpty()) return Rect{};
        return normalised(minX - d, minY - d, maxX + d, maxY + d);
    }

    friend bool operator==(const Rect&, const Rect&) = default;

private:
    static Rect normalised(double x0, double y0, double x1, double y1) {
        if (!(x1 > x0 && y1 > y0)) return Rect{};
        return Rect{x0, y0, x1, y1};
    }
};

// An affine map: x' = a x + c y + tx, y' = b x + d y + ty.
struct Affine {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static Affine translation(double dx, double dy) { return Affine{1, 0, 0, 1, dx, dy}; }
    static Affine scale(double sx, double sy) { return Affine{sx, 0, 0, sy, 0, 0}; }
    // Counter-clockwise (y up) by `radians`.
    static Affine rotation(double radians) {
        const double cs = std::cos(radians), sn = std::sin(radians);
        return Affine{cs, sn, -sn, cs, 0, 0};
    }

    // This map followed by `next`.
    Affine then(const Affine& next) const {
        return Affine{a * next.a + b * next.c,
                      a * next.b + b * next.d,
                      c * next.a + d * next.c,
                      c * next.b + d * next.d,
                      tx * next.a + ty * next.c + next.tx,
                      tx * next.b + ty * next.d + next.ty};
    }
    double determinant() const { return a * d - b * c; }
    bool isInvertible() const { return std::isfinite(determinant()) && determinant() != 0; }
    // The inverse map; the identity when the map cannot be inverted.
    Affine inverted() const {
        const double det = determinant();
        if (!(std::isfinite(det) && det != 0)) return Affine{};
        return Affine{d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
    }
    bool isIdentity() const { return a == 1 && b == 0 && c == 0 && d == 1 && tx == 0 && ty == 0; }
    double mapX(double x, double y) const { return a * x + c * y + tx; }
    double mapY(double x, double y) const { return b * x + d * y + ty; }
    // Bounding box of the mapped rectangle; infinite stays infinite.
    Rect mapRect(const Rect& r) const;

    friend bool operator==(const Affine&, const Affine&) = default;
};

inline Rect Affine::mapRect(const Rect& r) const {
    if (r.isEmpty()) return Rect{};
    if (r.isInfinite()) return Rect::infinite();
    const double xs[4] = {mapX(r.minX, r.minY), mapX(r.maxX, r.minY), mapX(r.minX, r.maxY), mapX(r.maxX, r.maxY)};
    const double ys[4] = {mapY(r.minX, r.minY), mapY(r.maxX, r.minY), mapY(r.minX, r.maxY), mapY(r.maxX, r.maxY)};
    return Rect::fromEdges(*std::min_element(xs, xs + 4), *std::min_element(ys, ys + 4), *std::max_element(xs, xs + 4),
                           *std::max_element(ys, ys + 4));
}

}  // namespace orv::image

#include "views/timeline/TimelinePainter.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

#include "chromekit/ChromePaint.h"
#include "views/timeline/ClipDrawing.h"
#include "views/timeline/TimelineMediaCache.h"
#include "widgets/TAPaint.h"
#include "widgets/TAVOTheme.h"

// Cost notes (Qt's raster engine): an antialiased path costs about 5 us to
// fill and a clip path as much again, so a thousand small clips drawn piece
// by piece take tens of milliseconds. Hence: the parts that look alike
// (body, label strip, outline, transition badge) are painted once per size,
// colour and sub-pixel phase into sprites that later redraws copy; a clip's
// interior is clipped to its rectangle, waveform bars near a rounded corner
// are cut to the shape's own outline, and only the rest that reaches a
// corner (end thumbnails, fades, keys, long labels) is clipped to the shape;
// a translucent colour is filled through a one-colour gradient, which the
// engine blends about three times faster than a plain translucent brush.
namespace orv {

namespace {

using tapaint::black;
using tapaint::white;
using tapaint::withOpacity;

constexpr double clipRadius = 7;
// How far a continuous corner of radius r bends into each edge.
constexpr double cornerBend = 1.6;

QColor systemRed() { return OV::markerColors()[1]; }
QColor systemYellow() { return OV::markerColors()[0]; }

// A brush of one colour that blends fast on antialiased paths.
QBrush flat(const QColor& colour) {
    QLinearGradient g(0, 0, 0, 1);
    g.setColorAt(0, colour);
    g.setColorAt(1, colour);
    return QBrush(g);
}

struct Fonts {
    QFont label = tapaint::TextStyle{9.5, QFont::Bold, tapaint::TextStyle::Design::rounded}.font();
    QFont offline = tapaint::TextStyle{10, QFont::Black, tapaint::TextStyle::Design::rounded}.font();
    QFont badge = tapaint::TextStyle{9, QFont::Bold, tapaint::TextStyle::Design::rounded}.font();
    QFontMetricsF labelMetrics{label};
    QFontMetricsF offlineMetrics{offline};
    QFontMetricsF badgeMetrics{badge};
    double labelBaseline = (labelMetrics.ascent() - labelMetrics.descent()) / 2;  // from the strip's middle
};

// Media items by id for one redraw.
class MediaIndex {
public:
    explicit MediaIndex(const Project& project) : project_(project) {
        if (project.media.size() > 8)
            for (const MediaItem& item : project.media) byID_.emplace(item.id, &item);
    }
    const MediaItem* find(const Uuid& id) const {
        if (byID_.empty()) return project_.mediaItem(id);
        const auto found = byID_.find(id);
        return found == byID_.end() ? nullptr : found->second;
    }

private:
    const Project& project_;
    std::unordered_map<Uuid, const MediaItem*> byID_;
};

// Clip shapes and their 1-point outlines at the origin, one per size.
class ShapeCache {
public:
    struct Entry {
        QPainterPath shape;
        QPainterPath outline;  // the shape's edge stroked 1 point wide
        double width = 0, height = 0;
        double bend = 0;            // how far the corners reach along the top and bottom edges
        std::vector<float> top;     // the shape's top at x = i / 16 for x within `bend` of the left end
        // The shape's top and bottom at x (from its left edge); the shape is
        // symmetric left to right and top to bottom.
        std::pair<double, double> span(double x) const {
            const double d = std::min(x, width - x);
            if (d >= bend || top.empty()) return {0, height};
            if (d < 0) return {height / 2, height / 2};
            const auto i = std::min(static_cast<std::size_t>(d * 16), top.size() - 1);
            return {top[i], height - top[i]};
        }
    };
    static void profile(Entry& e) {
        const QPolygonF polygon = e.shape.toFillPolygon();
        e.bend = std::min(cornerBend * clipRadius, std::min(e.width, e.height) / 2);
        const auto samples = static_cast<std::size_t>(std::ceil(e.bend * 16)) + 1;
        e.top.assign(samples, static_cast<float>(e.height / 2));
        for (std::size_t i = 0; i < samples; ++i) {
            // The highest top over the sample's sixteenth, so bars stay inside.
            double highest = -1e300;
            for (double x : {i / 16.0 + 0.001, (i + 1) / 16.0}) {
                double top = 1e300;
                for (qsizetype k = 0; k + 1 < polygon.size(); ++k) {
                    const QPointF a = polygon[k], b = polygon[k + 1];
                    if ((a.x() <= x && x < b.x()) || (b.x() <= x && x < a.x()))
                        top = std::min(top, a.y() + (x - a.x()) / (b.x() - a.x()) * (b.y() - a.y()));
                }
                highest = std::max(highest, top > e.height / 2 ? e.height / 2 : top);
            }
            e.top[i] = static_cast<float>(highest);
        }
    }
    const Entry& at(double width, double height) {
        const auto key = std::pair{std::llround(width * 64), std::llround(height * 64)};
        auto found = entries_.find(key);
        if (found == entries_.end()) {
            Entry e;
            e.shape = tapaint::shape(QRectF(0, 0, width, height), clipRadius);
            QPainterPathStroker stroker;
            stroker.setWidth(1);
            stroker.setJoinStyle(Qt::MiterJoin);
            e.outline = stroker.createStroke(e.shape);
            e.width = width;
            e.height = height;
            profile(e);
            found = entries_.emplace(key, std::move(e)).first;
        }
        return found->second;
    }

private:
    std::map<std::pair<long long, long long>, Entry> entries_;
};

// Where the painter's clip stands for the clip being drawn.
class ClipScope {
public:
    enum class Kind { none, rect, shape };
    ClipScope(QPainter& p, const QRectF& rect, const QPainterPath& shape) : p_(p), rect_(rect), shape_(shape) {}
    ~ClipScope() { use(Kind::none); }
    void use(Kind kind) {
        if (kind == kind_) return;
        if (kind_ != Kind::none) p_.restore();
        kind_ = kind;
        if (kind == Kind::none) return;
        p_.save();
        if (kind == Kind::rect) p_.setClipRect(rect_, Qt::IntersectClip);
        else p_.setClipPath(shape_, Qt::IntersectClip);
    }

private:
    QPainter& p_;
    QRectF rect_;
    const QPainterPath& shape_;
    Kind kind_ = Kind::none;
};

}  // namespace

// ---- Sprites ---------------------------------------------------------------

struct CanvasSprites::Store {
    enum class Kind { body, strip, outline, badge, whole, overlay };
    struct Key {
        Kind kind = Kind::body;
        long long width = 0, height = 0;  // 1/64 point
        QRgb colour = 0;
        int phaseX = 0, phaseY = 0;       // quarter device pixels
        long long scale = 0;              // 1/1024
        int extra = 0;
        friend bool operator==(const Key&, const Key&) = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const noexcept {
            std::size_t h = static_cast<std::size_t>(k.kind);
            for (long long v : {k.width, k.height, static_cast<long long>(k.colour), static_cast<long long>(k.phaseX),
                                static_cast<long long>(k.phaseY), k.scale, static_cast<long long>(k.extra)})
                h = h * 1000003u ^ std::hash<long long>{}(v);
            return h;
        }
    };
    static constexpr std::size_t budgetBytes = 48u << 20;

    std::unordered_map<Key, chromepaint::Sprite, KeyHash> sprites;
    std::size_t bytes = 0;

    const chromepaint::Sprite& get(const Key& key, const QRectF& bounds, double scale,
                                   const std::function<void(QPainter&)>& draw) {
        if (auto found = sprites.find(key); found != sprites.end()) return found->second;
        if (bytes > budgetBytes) {
            sprites.clear();
            bytes = 0;
        }
        chromepaint::Sprite sprite = chromepaint::layer(bounds, scale, draw);
        bytes += static_cast<std::size_t>(sprite.image.sizeInBytes());
        return sprites.emplace(key, std::move(sprite)).first->second;
    }
};

CanvasSprites::CanvasSprites() : store_(std::make_unique<Store>()) {}
CanvasSprites::~CanvasSprites() = default;
std::size_t CanvasSprites::count() const { return store_->sprites.size(); }

namespace {

class CanvasPainter {
public:
    CanvasPainter(QPainter& p, const CanvasScene& scene, CanvasMedia& media, CanvasSprites::Store& sprites)
        : p_(p), s_(scene), media_(media), index_(*scene.project), sprites_(sprites),
          scale_(chromepaint::deviceScale(p)) {}

    void paint() {
        p_.setRenderHint(QPainter::Antialiasing, true);
        p_.setRenderHint(QPainter::SmoothPixmapTransform, false);
        p_.setPen(Qt::NoPen);
        const double width = s_.size.width();
        const double height = s_.size.height();
        // Only what reaches into the canvas and the part asked for is drawn.
        left_ = std::max(s_.exposed.left(), 0.0);
        right_ = std::min(s_.exposed.right(), width);
        for (const TLRow& row : s_.geo.rows) {
            if (row.y + row.h < s_.exposed.top() || row.y > s_.exposed.bottom()) continue;
            paintRow(row, width);
        }
        if (const auto band = inOutBand()) p_.fillRect(QRectF(band->first, 0, band->second, height), withOpacity(s_.accent, 0.1));
        for (const Marker& marker : s_.seq->markers) {
            const double x = s_.geo.x(static_cast<double>(marker.frame));
            p_.fillRect(QRectF(x - 0.5, 0, 1, height), withOpacity(OV::markerColor(static_cast<int>(marker.color % 6)), 0.5));
        }
        const double x = s_.geo.x(static_cast<double>(s_.playhead));
        p_.fillRect(QRectF(x - 0.75, 0, 1.5, height), systemRed());
    }

private:
    std::optional<std::pair<double, double>> inOutBand() const {
        if (!s_.markIn && !s_.markOut) return std::nullopt;
        const double from = static_cast<double>(s_.markIn.value_or(0));
        const double to = static_cast<double>(s_.markOut.value_or(s_.seq->duration()));
        const double x = s_.geo.x(from);
        return std::pair{x, std::max(s_.geo.x(to) - x, 1.0)};
    }


    // Sprites are used for boxes up to this size; larger ones are few and drawn directly.
    static constexpr double maxSpriteWidth = 600;
    static constexpr double maxSpriteHeight = 120;
    static constexpr double spriteMargin = 2;

    // Draws `draw(painter, box)` for `box` through a sprite of its size, colour and sub-pixel phase.
    void viaSprite(CanvasSprites::Store::Kind kind, const QRectF& box, QRgb colour, int extra,
                   const std::function<void(QPainter&, const QRectF&)>& draw) {
        if (box.width() > maxSpriteWidth || box.height() > maxSpriteHeight) {
            p_.save();
            p_.setPen(Qt::NoPen);
            draw(p_, box);
            p_.restore();
            return;
        }
        const double dx = box.x() * scale_, dy = box.y() * scale_;
        double fx = std::floor(dx), fy = std::floor(dy);
        int px = static_cast<int>(std::lround((dx - fx) * 4)), py = static_cast<int>(std::lround((dy - fy) * 4));
        if (px == 4) px = 0, fx += 1;
        if (py == 4) py = 0, fy += 1;
        const CanvasSprites::Store::Key key{kind, std::llround(box.width() * 64), std::llround(box.height() * 64), colour,
                                            px, py, std::llround(scale_ * 1024), extra};
        const QRectF canonical(px / 4.0 / scale_, py / 4.0 / scale_, box.width(), box.height());
        const chromepaint::Sprite& sprite =
            sprites_.get(key, canonical.adjusted(-spriteMargin, -spriteMargin, spriteMargin, spriteMargin), scale_,
                         [&](QPainter& q) {
                             q.setPen(Qt::NoPen);
                             draw(q, canonical);
                         });
        chromepaint::drawSprite(p_, sprite, QPointF(fx / scale_, fy / scale_));
    }

    bool reaches(double x0, double x1) const { return x1 >= left_ - 2 && x0 <= right_ + 2; }

    void paintRow(const TLRow& row, double width) {
        const Track* track = s_.seq->track(row.ref);
        const QPainterPath band = tapaint::shape(QRectF(0, row.y, width, row.h - 3), 8);
        p_.fillPath(band, flat(black(row.ref.kind == TrackKind::video ? 0.3 : 0.22)));
        if (!track) return;
        const double ppf = s_.geo.ppf;
        // Clips before the visible part are skipped without a look: the track
        // is sorted by start and its clips never overlap.
        const auto& clips = track->clips;
        const double firstFrame = s_.geo.frameAt(left_ - 2 - 1);
        auto it = std::lower_bound(clips.begin(), clips.end(), firstFrame,
                                   [](const Clip& c, double f) { return static_cast<double>(c.end()) < f; });
        if (it != clips.begin()) --it;  // its successor's transition badge may reach back
        const Clip* previous = it == clips.begin() ? nullptr : &*(it - 1);
        for (; it != clips.end(); ++it) {
            const Clip& clip = *it;
            const double x0 = s_.geo.x(static_cast<double>(clip.start));
            const double x1 = s_.geo.x(static_cast<double>(clip.end()));
            if (!clipdraw::clipVisible(x0, x1, width)) {
                if (x0 > width + 2) break;  // so is every later clip
                previous = &clip;
                continue;
            }
            const clipdraw::Box box = clipdraw::clipBox(x0, x1, row.y, row.h);
            if (reaches(x0, box.maxX())) paintClip(clip, box, row.ref.kind);
            if (previous && clip.transitionIn && previous->end() == clip.start)
                paintBadge(*clip.transitionIn, clip.start, box, ppf);
            previous = &clip;
        }
        if (track->locked) p_.fillPath(band, flat(withOpacity(systemRed(), 0.08)));
    }

    void paintBadge(const Transition& transition, std::int64_t cut, const clipdraw::Box& box, double ppf) {
        const clipdraw::BadgeSpan span = clipdraw::badgeSpan(cut, transition.duration);
        const QRectF r(s_.geo.x(static_cast<double>(span.from)), box.y, clipdraw::badgeWidth(span, ppf), box.height);
        if (!reaches(r.left(), r.right())) return;
        const std::string_view kindName = orv::text(transition.kind);
        const QString name = QString::fromUtf8(kindName.data(), static_cast<qsizetype>(kindName.size()));
        const double nameWidth = fonts_.badgeMetrics.horizontalAdvance(name);
        const double lineHeight = fonts_.badgeMetrics.height();
        const bool named = clipdraw::badgeNameBox({r.x(), r.y(), r.width(), r.height()}, nameWidth, lineHeight).has_value();
        const int extra = named ? static_cast<int>(transition.kind) + 1 : 0;
        viaSprite(CanvasSprites::Store::Kind::badge, r, 0, extra, [&](QPainter& q, const QRectF& b) {
            q.fillPath(tapaint::shape(b, 5), flat(white(0.22)));
            if (const auto cross = clipdraw::badgeCrossBox({b.x(), b.y(), b.width(), b.height()})) {
                const QRectF x(cross->x, cross->y, cross->width, cross->height);
                q.setPen(QPen(white(0.85), 1.2));
                q.drawLine(x.topLeft(), x.bottomRight());
                q.drawLine(x.bottomLeft(), x.topRight());
                q.setPen(Qt::NoPen);
            }
            const auto line = clipdraw::badgeNameBox({b.x(), b.y(), b.width(), b.height()}, nameWidth, lineHeight);
            if (!line) return;
            // On a plate of its own, clear of the cross and the pictures under it.
            const QRectF text(line->x, line->y, line->width, line->height);
            const QRectF plate = text.adjusted(-clipdraw::badgeNamePad, 0, clipdraw::badgeNamePad, 0);
            q.fillPath(tapaint::shape(plate, plate.height() / 2), flat(black(0.5)));
            q.setFont(fonts_.badge);
            q.setPen(Qt::white);
            q.drawText(text, Qt::AlignCenter, name);
            q.setPen(Qt::NoPen);
        });
    }

    void paintClip(const Clip& clip, const clipdraw::Box& box, TrackKind kind) {
        using Kind = CanvasSprites::Store::Kind;
        const QRectF r(box.x, box.y, box.width, box.height);
        const bool selected = s_.selection && s_.selection->count(clip.id);
        const QColor c = clipdraw::clipColour(clip, kind);
        const ShapeCache::Entry& entry = shapes_.at(box.width, box.height);

        // What this clip shows besides its body, strip and outline.
        const MediaItem* item = nullptr;
        if (const Uuid* id = clip.source.mediaID()) item = index_.find(*id);
        const std::vector<QImage>* strip = nullptr;
        const std::vector<float>* peaks = nullptr;
        if (item && kind == TrackKind::video && box.width > clipdraw::minThumbnailWidth) {
            // A row too low for pictures, or pictures still being made (the
            // cache asks for them in the background): the clip is drawn without.
            const double th = clipdraw::thumbnailGrid(box).height;
            if (th > 0) strip = &media_.strip(*item, static_cast<int>(std::lround(th * s_.pixelScale)));
            if (strip && strip->empty()) strip = nullptr;
        }
        if (item && kind == TrackKind::audio) {
            peaks = media_.peaks(*item);
            if (peaks && peaks->empty()) peaks = nullptr;
        }
        const bool keys = kind == TrackKind::audio && !clip.audio->volumeKeys.keys.empty();
        const bool fades = clip.audio->fadeIn > 0 || clip.audio->fadeOut > 0;
        const bool offline = item && media_.offline(*item);
        const bool interior = strip || peaks || keys || fades;
        const bool plainOverlay = !offline && clip.enabled && !selected;  // strip and outline may go together

        const auto fillBody = [&](QPainter& q, const QRectF& b) {
            QLinearGradient gradient(0, b.top(), 0, b.bottom());
            gradient.setColorAt(0, withOpacity(c, 0.95));
            gradient.setColorAt(1, withOpacity(c, 0.55));
            q.fillPath(entry.shape.translated(b.topLeft()), gradient);
        };
        const auto fillStrip = [&](QPainter& q, const QRectF& b) {
            q.save();
            q.setClipRect(QRectF(b.left(), b.top(), b.width(), clipdraw::labelHeight), Qt::IntersectClip);
            q.fillPath(entry.shape.translated(b.topLeft()), flat(black(0.35)));
            q.restore();
        };
        const auto fillOutline = [&](QPainter& q, const QRectF& b) {
            q.fillPath(entry.outline.translated(b.topLeft()), flat(white(0.25)));
        };

        if (!interior && plainOverlay) {
            // The commonest case, one copy: body, strip and outline.
            viaSprite(Kind::whole, r, c.rgba(), 0, [&](QPainter& q, const QRectF& b) {
                fillBody(q, b);
                fillStrip(q, b);
                fillOutline(q, b);
            });
            paintLabel(clip, r, entry);
            return;
        }

        viaSprite(Kind::body, r, c.rgba(), 0, fillBody);
        const QPainterPath shape = entry.shape.translated(box.x, box.y);
        {
            ClipScope clipTo(p_, r, shape);
            if (strip) paintThumbnails(clip, box, *item, *strip, c, shape, entry, clipTo);
            if (peaks) paintWaveform(clip, box, *peaks, entry);
            if (keys) {
                clipTo.use(ClipScope::Kind::shape);
                paintVolumeKeys(clip, box);
            }
            if (fades) {
                clipTo.use(ClipScope::Kind::shape);
                paintFades(clip, box);
            }
        }
        if (plainOverlay) {
            viaSprite(Kind::overlay, r, 0, 0, [&](QPainter& q, const QRectF& b) {
                fillStrip(q, b);
                fillOutline(q, b);
            });
            paintLabel(clip, r, entry);
            return;
        }
        viaSprite(Kind::strip, r, 0, 0, fillStrip);
        paintLabel(clip, r, entry);
        if (offline) {
            p_.fillPath(shape, flat(withOpacity(systemRed(), 0.45)));
            const QString text = QStringLiteral("MEDIA OFFLINE");
            const double half = fonts_.offlineMetrics.horizontalAdvance(text) / 2;
            ClipScope clipTo(p_, r, shape);
            clipTo.use(nearCorner(entry, r, r.center().x() - half, r.center().x() + half) ? ClipScope::Kind::shape
                                                                                          : ClipScope::Kind::none);
            p_.setFont(fonts_.offline);
            p_.setPen(Qt::white);
            p_.drawText(r, Qt::AlignCenter, text);
            p_.setPen(Qt::NoPen);
        }
        if (!clip.enabled) p_.fillPath(shape, flat(black(0.55)));
        if (!selected) {
            viaSprite(Kind::outline, r, 0, 0, fillOutline);
        } else {
            p_.setBrush(Qt::NoBrush);
            p_.setPen(QPen(Qt::white, 2));
            p_.drawPath(shape);
            p_.setPen(QPen(withOpacity(s_.accent, 0.8), 1.5));
            p_.drawPath(tapaint::shape(r.adjusted(-2, -2, 2, 2), 9));
            p_.setPen(Qt::NoPen);
        }
    }

    // Whether x0 ... x1 reaches within a corner's bend of either end of the box `r`.
    static bool nearCorner(const ShapeCache::Entry& entry, const QRectF& r, double x0, double x1) {
        return x0 < r.left() + entry.bend || x1 > r.right() - entry.bend;
    }

    // The name and notes on the strip, clipped to the shape only where they reach a corner.
    void paintLabel(const Clip& clip, const QRectF& r, const ShapeCache::Entry& entry) {
        if (!(r.width() > clipdraw::minLabelWidth)) return;
        const QString label = clipdraw::labelText(clip);
        const double textEnd = r.left() + 6 + fonts_.labelMetrics.horizontalAdvance(label);
        const bool cut = nearCorner(entry, r, r.left() + 6, textEnd);
        if (cut) {
            p_.save();
            p_.setClipPath(entry.shape.translated(r.topLeft()), Qt::IntersectClip);
        }
        p_.setFont(fonts_.label);
        p_.setPen(Qt::white);
        p_.drawText(QPointF(r.left() + 6, r.top() + clipdraw::labelHeight / 2 + fonts_.labelBaseline), label);
        p_.setPen(Qt::NoPen);
        if (cut) p_.restore();
    }

    void paintThumbnails(const Clip& clip, const clipdraw::Box& box, const MediaItem& item,
                         const std::vector<QImage>& strip, const QColor& c, const QPainterPath& shape,
                         const ShapeCache::Entry& entry, ClipScope& clipTo) {
        const clipdraw::ThumbnailGrid grid = clipdraw::thumbnailGrid(box);
        const QRectF r(box.x, box.y, box.width, box.height);
        for (double x : clipdraw::thumbnailPositions(box, left_, right_)) {
            const std::size_t index = clipdraw::thumbnailIndex(clip, x, box, s_.geo.ppf, item, s_.seq->rate, strip.size());
            clipTo.use(nearCorner(entry, r, x, x + grid.width) ? ClipScope::Kind::shape : ClipScope::Kind::rect);
            p_.drawImage(QRectF(x, box.y + 14, grid.width, grid.height), strip[index]);
        }
        // The veil over them: the shape below the label strip.
        clipTo.use(ClipScope::Kind::none);
        p_.save();
        p_.setClipRect(QRectF(box.x, box.y + 14, box.width, box.height - 14), Qt::IntersectClip);
        p_.fillPath(shape, flat(withOpacity(c, 0.18)));
        p_.restore();
    }

    // The bars are rasterised here into one picture per clip: thousands of
    // antialiased rectangles through the engine cost about 0.5 us each.
    void paintWaveform(const Clip& clip, const clipdraw::Box& box, const std::vector<float>& peaks,
                       const ShapeCache::Entry& entry) {
        const std::vector<double> xs = clipdraw::waveformPositions(box, right_);
        if (xs.empty()) return;
        const double y0 = box.y + box.height / 2 + 6;
        const double amplitude = (box.height - 16) * 0.5;
        // The picture: whole device pixels from the first visible bar to the last, over the bars' band.
        const double from = std::max(xs.front(), left_ - clipdraw::waveformBarWidth);
        const double deviceLeft = std::floor(from * scale_), deviceTop = std::floor((y0 - amplitude) * scale_);
        const int w = static_cast<int>(std::ceil((xs.back() + clipdraw::waveformBarWidth) * scale_) - deviceLeft) + 1;
        const int h = static_cast<int>(std::ceil((y0 + amplitude) * scale_) - deviceTop) + 1;
        if (w <= 0 || h <= 0 || w > 16384 || h > 4096) return;
        // One picture reused for every clip of the redraw, cleared as far as it is used.
        if (bars_.width() < w || bars_.height() < h)
            bars_ = QImage(std::max(w, bars_.width()), std::max(h, bars_.height()), QImage::Format_ARGB32_Premultiplied);
        for (int row = 0; row < h; ++row) std::fill_n(reinterpret_cast<QRgb*>(bars_.scanLine(row)), w, QRgb(0));
        QImage& bars = bars_;
        constexpr double opacity = 0.55;
        for (double x : xs) {
            if (x + clipdraw::waveformBarWidth < from) continue;
            const double level =
                clipdraw::barLevel(peaks, clipdraw::peakIndex(clip, x, box, s_.geo.ppf, s_.seq->rate), clip.audio->gainDB);
            double top = y0 - amplitude * level;
            double bottom = top + std::max(2 * amplitude * level, 0.5);
            // Cut to the shape where the bar meets a rounded corner.
            const double rx = x - box.x;
            const auto a = entry.span(rx), b = entry.span(std::min(rx + clipdraw::waveformBarWidth, box.width));
            top = std::max({top, box.y + a.first, box.y + b.first});
            bottom = std::min({bottom, box.y + a.second, box.y + b.second});
            const double right = std::min(x + clipdraw::waveformBarWidth, box.maxX());
            if (!(bottom > top) || !(right > x)) continue;
            fillCoverage(bars, w, h, x * scale_ - deviceLeft, right * scale_ - deviceLeft, top * scale_ - deviceTop,
                         bottom * scale_ - deviceTop, opacity);
        }
        p_.drawImage(QRectF(deviceLeft / scale_, deviceTop / scale_, w / scale_, h / scale_), bars, QRectF(0, 0, w, h));
    }

    // Adds white at `opacity` over the device rectangle x0 ... x1, y0 ... y1
    // to a premultiplied picture, each pixel by the share of it covered.
    static void fillCoverage(QImage& image, int w, int h, double x0, double x1, double y0, double y1, double opacity) {
        const int c0 = std::max(static_cast<int>(std::floor(x0)), 0);
        const int c1 = std::min(static_cast<int>(std::ceil(x1)), w);
        const int r0 = std::max(static_cast<int>(std::floor(y0)), 0);
        const int r1 = std::min(static_cast<int>(std::ceil(y1)), h);
        if (c0 >= c1 || r0 >= r1) return;
        // A bar is a few pixels wide: each column's share once, then rows of
        // whole coverage in integer steps (a call of lround per pixel cost more than the rest).
        constexpr int maxColumns = 32;
        float share[maxColumns];
        const int columns = std::min(c1 - c0, maxColumns);
        for (int i = 0; i < columns; ++i) {
            const int col = c0 + i;
            share[i] = static_cast<float>(opacity * (std::min(x1, col + 1.0) - std::max(x0, static_cast<double>(col))));
        }
        for (int row = r0; row < r1; ++row) {
            const auto cy = static_cast<float>(std::min(y1, row + 1.0) - std::max(y0, static_cast<double>(row)));
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(row)) + c0;
            for (int i = 0; i < columns; ++i) {
                const int old = qAlpha(line[i]);
                const int v = static_cast<int>(static_cast<float>(old) + share[i] * cy * static_cast<float>(255 - old) + 0.5f);
                line[i] = qRgba(v, v, v, v);
            }
        }
    }

    // The line is drawn segment by segment, each cut to the visible part: the
    // engine strokes a long polyline as a path at about 1 us per point of length.
    void paintVolumeKeys(const Clip& clip, const clipdraw::Box& box) {
        const auto& keys = clip.audio->volumeKeys.keys;
        const QColor yellow = systemYellow();
        std::vector<QPointF> points;
        points.reserve(keys.size() + 1);
        for (const Keyframe& key : keys)
            points.emplace_back(box.x + s_.geo.ppf * static_cast<double>(key.frame), clipdraw::volumeKeyY(key.value, box));
        if (points.empty()) return;
        p_.setPen(Qt::NoPen);
        p_.setBrush(yellow);
        for (const QPointF& at : points)
            if (at.x() + 3 >= left_ && at.x() - 3 <= right_) p_.drawEllipse(at, 3, 3);
        points.insert(points.begin(), QPointF(box.x, points.front().y()));
        p_.setBrush(Qt::NoBrush);
        // Flat caps: round ones take the engine's slow stroker; the joints lie on the key dots.
        p_.setPen(QPen(withOpacity(yellow, 0.9), 1.2, Qt::SolidLine, Qt::FlatCap));
        const double from = left_ - 2, to = right_ + 2;
        for (std::size_t i = 0; i + 1 < points.size(); ++i) {
            QPointF a = points[i], b = points[i + 1];
            if (b.x() < from || a.x() > to || b.x() < a.x()) continue;
            const auto at = [&](double x) {
                return b.x() == a.x() ? a : QPointF(x, a.y() + (x - a.x()) / (b.x() - a.x()) * (b.y() - a.y()));
            };
            if (a.x() < from) a = at(from);
            if (b.x() > to) b = at(to);
            p_.drawLine(a, b);
        }
        p_.setPen(Qt::NoPen);
    }

    void paintFades(const Clip& clip, const clipdraw::Box& box) {
        const double ppf = s_.geo.ppf;
        const double top = box.y + 12;
        p_.setBrush(flat(black(0.35)));
        if (clip.audio->fadeIn > 0) {
            const QPointF wedge[] = {{box.x, box.maxY()},
                                     {box.x + ppf * static_cast<double>(clip.audio->fadeIn), top},
                                     {box.x, top}};
            p_.drawPolygon(wedge, 3);
        }
        if (clip.audio->fadeOut > 0) {
            const QPointF wedge[] = {{box.maxX(), box.maxY()},
                                     {box.maxX() - ppf * static_cast<double>(clip.audio->fadeOut), top},
                                     {box.maxX(), top}};
            p_.drawPolygon(wedge, 3);
        }
        p_.setBrush(Qt::NoBrush);
    }

    QPainter& p_;
    const CanvasScene& s_;
    CanvasMedia& media_;
    MediaIndex index_;
    Fonts fonts_;
    ShapeCache shapes_;
    CanvasSprites::Store& sprites_;
    QImage bars_;  // the waveform's scratch picture
    double scale_ = 1;
    double left_ = 0, right_ = 0;
};

}  // namespace

void paintCanvas(QPainter& p, const CanvasScene& scene, CanvasMedia& media) {
    if (!scene.project || !scene.seq) return;
    std::optional<CanvasSprites> local;
    CanvasSprites* sprites = scene.sprites;
    if (!sprites) sprites = &local.emplace();
    p.save();
    CanvasPainter(p, scene, media, sprites->store()).paint();
    p.restore();
}

}  // namespace orv

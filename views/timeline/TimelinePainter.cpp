#include "views/timeline/TimelinePainter.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "views/timeline/ClipDrawing.h"
#include "views/timeline/TimelineMediaCache.h"
#include "widgets/TAPaint.h"
#include "widgets/TAVOTheme.h"

namespace orv {

namespace {

using tapaint::black;
using tapaint::white;
using tapaint::withOpacity;

QColor systemRed() { return OV::markerColors()[1]; }
QColor systemYellow() { return OV::markerColors()[0]; }

struct Fonts {
    QFont label = tapaint::TextStyle{9.5, QFont::Bold, tapaint::TextStyle::Design::rounded}.font();
    QFont offline = tapaint::TextStyle{10, QFont::Black, tapaint::TextStyle::Design::rounded}.font();
    QFont badge = tapaint::TextStyle{9, QFont::Bold, tapaint::TextStyle::Design::rounded}.font();
    double labelBaseline = 0;  // from the label's vertical middle
    Fonts() {
        const QFontMetricsF m(label);
        labelBaseline = (m.ascent() - m.descent()) / 2;
    }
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

class CanvasPainter {
public:
    CanvasPainter(QPainter& p, const CanvasScene& scene, CanvasMedia& media)
        : p_(p), s_(scene), media_(media), index_(*scene.project) {}

    void paint() {
        p_.setRenderHint(QPainter::Antialiasing, true);
        p_.setRenderHint(QPainter::SmoothPixmapTransform, false);
        const double width = s_.size.width();
        const double height = s_.size.height();
        for (const TLRow& row : s_.geo.rows) {
            if (row.y + row.h < s_.exposed.top() || row.y > s_.exposed.bottom()) continue;
            paintRow(row, width);
        }
        if (const auto band = inOutBand()) p_.fillRect(QRectF(band->first, 0, band->second, height), withOpacity(s_.accent, 0.1));
        for (const Marker& marker : s_.seq->markers) {
            const double x = s_.geo.x(static_cast<double>(marker.frame));
            p_.fillRect(QRectF(x - 0.5, 0, 1, height),
                        withOpacity(OV::markerColor(static_cast<int>(marker.color % 6)), 0.5));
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

    void paintRow(const TLRow& row, double width) {
        const Track* track = s_.seq->track(row.ref);
        const QPainterPath band = tapaint::shape(QRectF(0, row.y, width, row.h - 3), 8);
        p_.fillPath(band, black(row.ref.kind == TrackKind::video ? 0.3 : 0.22));
        if (!track) return;
        const double ppf = s_.geo.ppf;
        const Clip* previous = nullptr;
        for (const Clip& clip : track->clips) {
            const double x0 = s_.geo.x(static_cast<double>(clip.start));
            const double x1 = s_.geo.x(static_cast<double>(clip.end()));
            if (clipdraw::clipVisible(x0, x1, width)) {
                const clipdraw::Box box = clipdraw::clipBox(x0, x1, row.y, row.h);
                paintClip(clip, box, row.ref.kind, width);
                if (previous && clip.transitionIn && previous->end() == clip.start)
                    paintBadge(*clip.transitionIn, clip.start, box, ppf);
            }
            previous = &clip;
        }
        if (track->locked) p_.fillPath(band, withOpacity(systemRed(), 0.08));
    }

    void paintBadge(const Transition& transition, std::int64_t cut, const clipdraw::Box& box, double ppf) {
        const clipdraw::BadgeSpan span = clipdraw::badgeSpan(cut, transition.duration);
        const QRectF r(s_.geo.x(static_cast<double>(span.from)), box.y, clipdraw::badgeWidth(span, ppf), box.height);
        p_.fillPath(tapaint::shape(r, 5), white(0.22));
        p_.setPen(QPen(white(0.85), 1.2));
        p_.drawLine(r.topLeft(), r.bottomRight());
        p_.drawLine(r.bottomLeft(), r.topRight());
        if (r.width() > clipdraw::minBadgeNameWidth) {
            p_.setFont(fonts_.badge);
            p_.setPen(Qt::white);
            const QRectF nameBox(r.center().x() - 200, r.top() + 8 - 10, 400, 20);
            const std::string_view name = orv::text(transition.kind);
            p_.drawText(nameBox, Qt::AlignCenter, QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
        }
    }

    void paintClip(const Clip& clip, const clipdraw::Box& box, TrackKind kind, double canvasWidth) {
        const QRectF r(box.x, box.y, box.width, box.height);
        const bool selected = s_.selection && s_.selection->count(clip.id);
        const QColor c = clipdraw::clipColour(clip, kind);
        const QPainterPath shape = tapaint::shape(r, 7);
        QLinearGradient gradient(0, r.top(), 0, r.bottom());
        gradient.setColorAt(0, withOpacity(c, 0.95));
        gradient.setColorAt(1, withOpacity(c, 0.55));
        p_.fillPath(shape, gradient);

        const MediaItem* item = nullptr;
        if (const Uuid* id = clip.source.mediaID()) item = index_.find(*id);

        p_.save();
        p_.setClipPath(shape, Qt::IntersectClip);
        if (kind == TrackKind::video) {
            if (item && box.width > clipdraw::minThumbnailWidth) paintThumbnails(clip, box, *item, c, canvasWidth);
        } else {
            if (item) paintWaveform(clip, box, *item, canvasWidth);
            if (!clip.audio->volumeKeys.keys.empty()) paintVolumeKeys(clip, box);
        }
        paintFades(clip, box);
        p_.fillRect(QRectF(r.left(), r.top(), r.width(), clipdraw::labelHeight), black(0.35));
        if (box.width > clipdraw::minLabelWidth) {
            p_.setFont(fonts_.label);
            p_.setPen(Qt::white);
            const double baseline = r.top() + clipdraw::labelHeight / 2 + fonts_.labelBaseline;
            p_.drawText(QPointF(r.left() + 6, baseline), clipdraw::labelText(clip));
        }
        if (item && media_.offline(*item)) {
            p_.fillRect(r, withOpacity(systemRed(), 0.45));
            p_.setFont(fonts_.offline);
            p_.setPen(Qt::white);
            p_.drawText(r, Qt::AlignCenter, QStringLiteral("MEDIA OFFLINE"));
        }
        if (!clip.enabled) p_.fillRect(r, black(0.55));
        p_.restore();

        p_.setBrush(Qt::NoBrush);
        if (!selected) {
            p_.setPen(QPen(white(0.25), 1));
            p_.drawPath(shape);
        } else {
            p_.setPen(QPen(Qt::white, 2));
            p_.drawPath(shape);
            p_.setPen(QPen(withOpacity(s_.accent, 0.8), 1.5));
            p_.drawPath(tapaint::shape(r.adjusted(-2, -2, 2, 2), 9));
        }
    }

    void paintThumbnails(const Clip& clip, const clipdraw::Box& box, const MediaItem& item, const QColor& c,
                         double canvasWidth) {
        const clipdraw::ThumbnailGrid grid = clipdraw::thumbnailGrid(box);
        if (!(grid.height > 0)) return;
        const auto heightPx = static_cast<int>(std::lround(grid.height * s_.pixelScale));
        const std::vector<QImage>& strip = media_.strip(item, heightPx);
        if (strip.empty()) return;
        const double left = std::max(s_.exposed.left(), 0.0);
        const double right = std::min(s_.exposed.right(), canvasWidth);
        for (double x : clipdraw::thumbnailPositions(box, left, right)) {
            const std::size_t index =
                clipdraw::thumbnailIndex(clip, x, box, s_.geo.ppf, item, s_.seq->rate, strip.size());
            p_.drawImage(QRectF(x, box.y + 14, grid.width, grid.height), strip[index]);
        }
        p_.fillRect(QRectF(box.x, box.y + 14, box.width, box.height - 14), withOpacity(c, 0.18));
    }

    void paintWaveform(const Clip& clip, const clipdraw::Box& box, const MediaItem& item, double canvasWidth) {
        const std::vector<float>* peaks = media_.peaks(item);
        if (!peaks || peaks->empty()) return;
        const double y0 = box.y + box.height / 2 + 6;
        const double amplitude = (box.height - 16) * 0.5;
        const double right = std::min(s_.exposed.right(), canvasWidth);
        QPainterPath bars;
        for (double x : clipdraw::waveformPositions(box, right)) {
            const double level =
                clipdraw::barLevel(*peaks, clipdraw::peakIndex(clip, x, box, s_.geo.ppf, s_.seq->rate), clip.audio->gainDB);
            bars.addRect(QRectF(x, y0 - amplitude * level, clipdraw::waveformBarWidth,
                                std::max(2 * amplitude * level, 0.5)));
        }
        p_.fillPath(bars, white(0.55));
    }

    void paintVolumeKeys(const Clip& clip, const clipdraw::Box& box) {
        const auto& keys = clip.audio->volumeKeys.keys;
        QPainterPath line;
        const QColor yellow = systemYellow();
        p_.setPen(Qt::NoPen);
        p_.setBrush(yellow);
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const QPointF at(box.x + s_.geo.ppf * static_cast<double>(keys[i].frame), clipdraw::volumeKeyY(keys[i].value, box));
            if (i == 0) line.moveTo(box.x, at.y());
            line.lineTo(at);
            p_.drawEllipse(at, 3, 3);
        }
        p_.setBrush(Qt::NoBrush);
        p_.setPen(QPen(withOpacity(yellow, 0.9), 1.2));
        p_.drawPath(line);
    }

    void paintFades(const Clip& clip, const clipdraw::Box& box) {
        const double ppf = s_.geo.ppf;
        const double top = box.y + 12;
        if (clip.audio->fadeIn > 0) {
            const QPointF wedge[] = {{box.x, box.maxY()},
                                     {box.x + ppf * static_cast<double>(clip.audio->fadeIn), top},
                                     {box.x, top}};
            fillPolygon(wedge);
        }
        if (clip.audio->fadeOut > 0) {
            const QPointF wedge[] = {{box.maxX(), box.maxY()},
                                     {box.maxX() - ppf * static_cast<double>(clip.audio->fadeOut), top},
                                     {box.maxX(), top}};
            fillPolygon(wedge);
        }
    }

    void fillPolygon(const QPointF (&points)[3]) {
        p_.setPen(Qt::NoPen);
        p_.setBrush(black(0.35));
        p_.drawPolygon(points, 3);
        p_.setBrush(Qt::NoBrush);
    }

    QPainter& p_;
    const CanvasScene& s_;
    CanvasMedia& media_;
    MediaIndex index_;
    Fonts fonts_;
};

}  // namespace

void paintCanvas(QPainter& p, const CanvasScene& scene, CanvasMedia& media) {
    if (!scene.project || !scene.seq) return;
    p.save();
    CanvasPainter(p, scene, media).paint();
    p.restore();
}

}  // namespace orv

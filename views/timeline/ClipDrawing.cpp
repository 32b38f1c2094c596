/*
 * Works out geometry and text for drawing clips, in points: the clip's box in its row, its colour
 * and label, where thumbnails and waveform bars go and which picture or peak each one shows, the
 * height of volume keys, and the transition badge's span and inner boxes. Source positions pass
 * through consumed, which turns an offset in clip time into source frames under the clip's speed,
 * so thumbnails and peaks follow rate, ramps and freezes.
 */
#include "views/timeline/ClipDrawing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/ColorGrade.h"
#include "model/Numeric.h"
#include "widgets/TAVOTheme.h"

namespace orv::clipdraw {

namespace {

QString percent(double fraction) {
    char text[64];
    // %.0f prints no decimals: 1.5 gives "150%".
    std::snprintf(text, sizeof text, "%.0f%%", fraction * 100);
    return QString::fromUtf8(text);
}

// A zero denominator falls back to 1 fps, so the divisions below stay finite.
double framesPerSecond(FrameRate rate) { return rate.den == 0 ? 1 : rate.fps(); }

}  // namespace

Box clipBox(double x0, double x1, double rowY, double rowH) {
    // Starts 2 points below the row's top and is 7 points shorter than the row, and at least 2
    // points wide, so zero-length clips still show.
    return Box{x0, rowY + 2, std::max(x1 - x0, 2.0), rowH - 7};
}

bool clipVisible(double x0, double x1, double widthPt) { return x1 >= -2 && x0 <= widthPt + 2; }

// Titles first, then nested clips, then solid colours (channels clamped to 0..1, alpha dropped),
// and otherwise the track kind's colour.
QColor clipColour(const Clip& clip, TrackKind kind) {
    if (clip.source.titleSpec()) return OV::clipTitle();
    if (clip.source.nestedID()) return OV::clipNested();
    if (const RGBA* c = clip.source.colorValue())
        return QColor::fromRgbF(static_cast<float>(std::clamp(c->r, 0.0, 1.0)),
                                static_cast<float>(std::clamp(c->g, 0.0, 1.0)),
                                static_cast<float>(std::clamp(c->b, 0.0, 1.0)));
    return kind == TrackKind::video ? OV::clipVideo() : OV::clipAudio();
}

QString speedNote(const SpeedSettings& speed) {
    if (speed.freeze) return QStringLiteral("  ❄ freeze");
    const QString ramp = speed.rampTo ? QStringLiteral("→") + percent(*speed.rampTo) : QString();
    // Normal speed with no ramp shows nothing; a ramp shows "  100%→50%".
    if (speed.rate == 1 && !speed.reverse) return speed.rampTo ? QStringLiteral("  ") + percent(speed.rate) + ramp : QString();
    // Example: reverse at rate 2 gives "  ◀ 200%".
    return (speed.reverse ? QStringLiteral("  ◀ ") : QStringLiteral("  ")) + percent(speed.rate) + ramp;
}

QString labelText(const Clip& clip) {
    QString text = QString::fromStdString(clip.name) + speedNote(clip.speed);
    if (!isIdentity(*clip.grade)) text += QStringLiteral("  ◑");
    return text;
}

// Source frames used in the first t frames of clip time. With a ramp the speed goes linearly from
// rate to rampTo over the duration, which gives rate·t + (rampTo − rate)·t²/(2·duration): rate 1,
// rampTo 2, duration 100, t 100, gives 100 + 50 = 150. A freeze uses nothing, and a duration under
// 1 ignores the ramp.
double consumed(const Clip& clip, double t) {
    const SpeedSettings& s = clip.speed;
    if (s.freeze) return 0;
    double used = s.rate * t;
    if (s.rampTo && clip.duration >= 1) used += t * (*s.rampTo - s.rate) * t / (2 * static_cast<double>(clip.duration));
    return used;
}

ThumbnailGrid thumbnailGrid(const Box& box) {
    // Pictures fill the box height less 16 points, at 16:9: height 52 gives 36 high and 64 wide.
    const double th = box.height - 16;
    return ThumbnailGrid{th * 16 / 9, th};
}

std::vector<double> thumbnailPositions(const Box& box, double visibleMinX, double visibleMaxX) {
    std::vector<double> out;
    const ThumbnailGrid grid = thumbnailGrid(box);
    // A box no taller than 16 points gives none; the negated test also rejects NaN.
    if (!(grid.width > 0)) return out;
    const double end = std::min(box.maxX(), visibleMaxX);
    // The first step whose picture reaches past the visible left edge.
    const double first = std::max(std::floor((visibleMinX - grid.width - box.x) / grid.step()) + 1, 0.0);
    // Stops at the first x at or past the nearer of the box's right edge and the visible right
    // edge.
    for (double k = first;; k += 1) {
        const double x = box.x + k * grid.step();
        if (!(x < end)) break;
        out.push_back(x);
    }
    return out;
}

std::size_t thumbnailIndex(const Clip& clip, double x, const Box& box, double ppf, const MediaItem& item,
                           FrameRate rate, std::size_t n) {
    // Images and empty thumbnail sets always use picture 0.
    if (n == 0 || item.kind == MediaKind::image) return 0;
    const ThumbnailGrid grid = thumbnailGrid(box);
    // Samples at the picture's centre, capped at the clip's end, in clip frames.
    const double t = std::min((x + grid.width / 2 - box.x) / ppf, static_cast<double>(clip.duration));
    const double seconds = (static_cast<double>(clip.sourceIn) + consumed(clip, t)) / framesPerSecond(rate);
    // The share of the media's duration (in seconds, at least 1 ms) scaled to n and clamped to the
    // last picture: 3 s into 10 s of media with n 20 gives 6.
    const std::int64_t index = truncToInt64(seconds / std::max(item.duration, 0.001) * static_cast<double>(n));
    return static_cast<std::size_t>(std::clamp<std::int64_t>(index, 0, static_cast<std::int64_t>(n) - 1));
}

std::vector<double> waveformPositions(const Box& box, double visibleMaxX) {
    std::vector<double> out;
    // Bars start at the box's left edge or at 0, whichever is later, one every waveformStep
    // points.
    const double start = std::max(box.x, 0.0);
    const double end = std::min(box.maxX(), visibleMaxX);
    for (double k = 0;; k += 1) {
        const double x = start + k * waveformStep;
        if (!(x < end)) break;
        out.push_back(x);
    }
    return out;
}

std::int64_t peakIndex(const Clip& clip, double x, const Box& box, double ppf, FrameRate rate) {
    // Unlike thumbnails, samples at the bar's left edge rather than its centre.
    const double t = std::min((x - box.x) / ppf, static_cast<double>(clip.duration));
    const double seconds = (static_cast<double>(clip.sourceIn) + consumed(clip, t)) / framesPerSecond(rate);
    return truncToInt64(seconds * peaksPerSecond);
}

double barLevel(const std::vector<float>& peaks, std::int64_t index, double gainDB) {
    // An index out of range draws a silent bar.
    if (index < 0 || index >= static_cast<std::int64_t>(peaks.size())) return 0;
    // dB to linear gain, so +6 dB nearly doubles the bar, which is capped at full height.
    const double gain = std::pow(10.0, gainDB / 20);
    return std::min(static_cast<double>(peaks[static_cast<std::size_t>(index)]) * gain, 1.0);
}

// −40 dB sits at the box's bottom and +12 dB 14 points below its top.
double volumeKeyY(double valueDB, const Box& box) { return box.maxY() - (valueDB + 40) / 52 * (box.height - 14); }

BadgeSpan badgeSpan(std::int64_t cutFrame, std::int64_t duration) {
    // Centres the badge on the cut, with an odd frame going after it: duration 5 at cut 100 gives
    // 98 to 103.
    const std::int64_t half = duration / 2;
    const std::int64_t from = subtractSaturating(cutFrame, half);
    return BadgeSpan{from, addSaturating(from, duration)};
}

double badgeWidth(const BadgeSpan& span, double ppf) {
    // At least 4 points wide, however short the transition.
    return std::max(ppf * (static_cast<double>(span.to) - static_cast<double>(span.from)), 4.0);
}

std::optional<Box> badgeNameBox(const Box& badge, double nameWidth, double lineHeight) {
    constexpr double inset = 2, bottomGap = 3;
    if (!(badge.width > minBadgeNameWidth)) return std::nullopt;
    if (!(nameWidth + 2 * (badgeNamePad + inset) <= badge.width)) return std::nullopt;
    const Box line{badge.x + (badge.width - nameWidth) / 2, badge.maxY() - bottomGap - lineHeight, nameWidth, lineHeight};
    if (!(line.y >= badge.y + labelHeight)) return std::nullopt;
    return line;
}

std::optional<Box> badgeCrossBox(const Box& badge) {
    // The cross fills what lies below the label strip; there is none when the badge is no taller
    // than the strip.
    if (!(badge.height > labelHeight)) return std::nullopt;
    return Box{badge.x, badge.y + labelHeight, badge.width, badge.height - labelHeight};
}

}  // namespace orv::clipdraw

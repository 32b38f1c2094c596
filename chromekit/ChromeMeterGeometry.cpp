/*
 * Implements the meter maths. Every function first passes the count through segmentCount(), so
 * negative counts act as 0 and counts above 1000 act as 1000. The colour and the lit test both
 * place segment i at f = i / n in float, so they agree on the same positions.
 */
#include "chromekit/ChromeMeterGeometry.h"

#include <algorithm>
#include <cmath>

namespace orv {

int ChromeMeterGeometry::segmentCount(int segments) { return std::clamp(segments, 0, maxSegments); }

ChromeMeterGeometry::SegmentColor ChromeMeterGeometry::color(int i, int segments) {
    const int n = segmentCount(segments);
    // An empty ladder returns early, before any division by zero.
    if (n == 0) return SegmentColor::accent;
    const float f = static_cast<float>(i) / static_cast<float>(n);
    if (f > 0.85F) return SegmentColor::red;
    // For n = 20: i = 13 gives 0.65, which is accent; i = 14 gives 0.7, yellow; i = 17 gives a
    // float equal to 0.85F, still yellow; i = 18 is red.
    if (f > 0.65F) return SegmentColor::yellow;
    return SegmentColor::accent;
}

bool ChromeMeterGeometry::lit(int i, int segments, float level) {
    const int n = segmentCount(segments);
    if (n == 0) return false;
    // Level 0.5 with n = 10 lights i = 0 ... 4. NaN fails every comparison.
    return static_cast<float>(i) / static_cast<float>(n) < level;
}

// f grows with i, so stopping at the first unlit segment counts all lit ones.
int ChromeMeterGeometry::litCount(int segments, float level) {
    const int n = segmentCount(segments);
    int count = 0;
    while (count < n && lit(count, n, level)) ++count;
    return count;
}

QRectF ChromeMeterGeometry::ladderRect(int channel) const {
    const double w = std::isfinite(size.width()) ? size.width() : 0.0;
    const double h = std::isfinite(size.height()) ? std::max(size.height(), 0.0) : 0.0;
    // The right ladder sits 11 points to the right. In a 23-point-wide meter the ladders start at
    // 2 and 13.
    const double left = (w - width) / 2 + (channel == 0 ? 0.0 : ladderWidth + ladderSpacing);
    return {left, 0, ladderWidth, h};
}

QRectF ChromeMeterGeometry::segmentRect(int channel, int i) const {
    const QRectF ladder = ladderRect(channel);
    const int n = segmentCount(segments);
    if (n == 0) return {};
    // Height 160 with 10 segments gives (160 - 18) / 10 = 14.2 per slot. Too many segments give 0.
    const double slot = std::max((ladder.height() - segmentSpacing * (n - 1)) / n, 0.0);
    // Counts up from the ladder's bottom: segment 0 is lowest.
    const double top = ladder.bottom() - (i + 1) * slot - i * segmentSpacing;
    return {ladder.left(), top, ladderWidth, slot};
}

}  // namespace orv

#pragma once
// The chrome level meter's maths, without a widget: segment colours, lit
// segments and the ladders' geometry. Segment i (0 at the bottom) of n sits
// at f = i / n in 32-bit floating point; red above 0.85, yellow above 0.65,
// else the accent; lit while f < level. Plain value; any thread.
#include <QRectF>
#include <QSizeF>

namespace orv {

struct ChromeMeterGeometry {
    static constexpr double ladderWidth = 8;
    static constexpr double ladderSpacing = 3;
    static constexpr double segmentSpacing = 2;
    static constexpr double width = 19;  // two ladders and the space between
    static constexpr double cornerRadius = 1.5;
    // Drawing holds larger counts here (more segments than pixels draw nothing more).
    static constexpr int maxSegments = 1000;

    enum class SegmentColor { accent, yellow, red };

    // The count drawn: negative counts draw no segment.
    static int segmentCount(int segments);
    static SegmentColor color(int i, int segments);
    // f < level, strict; a NaN level lights nothing.
    static bool lit(int i, int segments, float level);
    // How many segments from the bottom are lit.
    static int litCount(int segments, float level);

    QSizeF size;
    int segments = 0;

    // Ladder 0 (left) and 1 (right), 8 points wide, the pair centred across the meter.
    QRectF ladderRect(int channel) const;
    // Segment i of a ladder; the segments share the height with 2 points between.
    QRectF segmentRect(int channel, int i) const;
};

}  // namespace orv

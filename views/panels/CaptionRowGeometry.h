#pragma once
// Where the parts of one caption row lie, and how tall a row is, in points:
// the list measures every caption's height with it (without making a row)
// and each row places its parts with it, so the two always agree.
// Row: 8 pt inside, parts 6 pt apart and aligned to the top: the timecode
// column (start over end, 3 pt apart, 10 pt monospaced), the text field
// (12 pt, 1 to 3 lines, the width left over), the start and end nudge
// columns (9 pt symbols, 2 pt apart) and the delete symbol (13 pt).
// Measuring needs a QGuiApplication; main thread.
#include <QRectF>
#include <QString>

#include "widgets/TAPaint.h"

namespace orv::CaptionRowGeometry {

inline constexpr double padding = 8;
inline constexpr double spacing = 6;
inline constexpr double timecodeSpacing = 3;
inline constexpr double nudgeSpacing = 2;
inline constexpr double nudgeFontPt = 9;
inline constexpr double deleteFontPt = 13;
inline constexpr int maxLines = 3;
inline constexpr double cornerRadius = 10;

tapaint::TextStyle timecodeStyle();  // 10 pt monospaced
tapaint::TextStyle textStyle();      // 12 pt

// The width of the text field in a row `rowWidth` wide.
double textWidth(double rowWidth);
// The lines the text field shows for `text` at `width`: 1 ... 3 (an empty text shows its placeholder line).
int lines(const QString& text, double width);
// A row's height for a text field of `lines` lines.
double rowHeight(int lines);

struct Parts {
    QRectF start, end, text;
    QRectF startEarlier, startLater, endEarlier, endLater;
    QRectF remove;
};
Parts parts(double rowWidth, int lines);

}  // namespace orv::CaptionRowGeometry

/*
 * Works out a caption row's layout from fixed type sizes and the spacing constants. The list calls
 * lines() with the width from textWidth() and feeds the count to rowHeight(); each row passes the
 * same count to parts(), so the measured height and the placed parts come from the same numbers.
 * The text field gets whatever width the fixed timecode, nudge and delete columns leave. All
 * columns hang from the top padding, so the row is as tall as its tallest column.
 */
#include "views/panels/CaptionRowGeometry.h"

#include <QFontMetricsF>
#include <QTextLayout>

#include <algorithm>

#include "chromekit/ChromeSymbols.h"

namespace orv::CaptionRowGeometry {

using tapaint::TextStyle;

namespace {

double lineHeight(const TextStyle& style) { return QFontMetricsF(style.font()).lineSpacing(); }

double timecodeWidth() {
    // Measured on the first call and then kept; with a monospaced face, this eight-digit sample is
    // as wide as any timecode of this shape.
    static const double width = QFontMetricsF(timecodeStyle().font()).horizontalAdvance(QStringLiteral("00:00:00:00"));
    return width;
}

double nudgeSize() { return ChromeSymbols::glyphSize(nudgeFontPt); }
double deleteSize() { return ChromeSymbols::glyphSize(deleteFontPt); }

}  // namespace

TextStyle timecodeStyle() { return {10, QFont::Normal, TextStyle::Design::monospaced, 0}; }
TextStyle textStyle() { return {12, QFont::Normal, TextStyle::Design::standard, 0}; }

double textWidth(double rowWidth) {
    // Two paddings, the timecode column, two nudge columns, the delete symbol and the four 6 pt
    // gaps between the five columns; at least 1 so the text layout never gets a zero or negative
    // width.
    const double others = 2 * padding + timecodeWidth() + 2 * nudgeSize() + deleteSize() + 4 * spacing;
    return std::max(1.0, rowWidth - others);
}

int lines(const QString& text, double width) {
    // Each paragraph (the text field's block) wraps on its own.
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    int count = 0;
    for (const QString& paragraph : text.split(u'\n')) {
        // A blank paragraph still takes a line, so "a\n\nb" counts three.
        if (paragraph.isEmpty()) {
            ++count;
        } else {
            QTextLayout layout(paragraph, textStyle().font());
            layout.setTextOption(option);
            layout.beginLayout();
            // Stops creating lines once maxLines is reached, so a long text is never laid out past
            // what the row shows.
            for (QTextLine line = layout.createLine(); line.isValid() && count < maxLines; line = layout.createLine()) {
                line.setLineWidth(width);
                ++count;
            }
            layout.endLayout();
        }
        if (count >= maxLines) break;
    }
    // An empty text splits into one empty paragraph and counts 1; the clamp also keeps the result
    // within 1 ... maxLines.
    return std::clamp(count, 1, maxLines);
}

double rowHeight(int shownLines) {
    const double text = std::clamp(shownLines, 1, maxLines) * lineHeight(textStyle());
    const double timecodes = 2 * lineHeight(timecodeStyle()) + timecodeSpacing;
    const double nudges = 2 * nudgeSize() + nudgeSpacing;
    // The tallest of the text, the two stacked timecodes, the two stacked nudges and the delete
    // symbol, plus top and bottom padding.
    return 2 * padding + std::max({text, timecodes, nudges, deleteSize()});
}

Parts parts(double rowWidth, int shownLines) {
    Parts out;
    const double top = padding;
    const double tcLine = lineHeight(timecodeStyle());
    double x = padding;
    // Every part starts at the top padding; x moves right past each column and a 6 pt gap.
    out.start = QRectF(x, top, timecodeWidth(), tcLine);
    out.end = QRectF(x, top + tcLine + timecodeSpacing, timecodeWidth(), tcLine);
    x += timecodeWidth() + spacing;
    const double textW = textWidth(rowWidth);
    out.text = QRectF(x, top, textW, std::clamp(shownLines, 1, maxLines) * lineHeight(textStyle()));
    x += textW + spacing;
    const double n = nudgeSize();
    out.startEarlier = QRectF(x, top, n, n);
    out.startLater = QRectF(x, top + n + nudgeSpacing, n, n);
    x += n + spacing;
    out.endEarlier = QRectF(x, top, n, n);
    out.endLater = QRectF(x, top + n + nudgeSpacing, n, n);
    x += n + spacing;
    out.remove = QRectF(x, top, deleteSize(), deleteSize());
    return out;
}

}  // namespace orv::CaptionRowGeometry

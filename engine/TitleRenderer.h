#pragma once
// Titles and burnt-in captions, drawn as plain text (never rich text) with
// QPainter into transparent canvas-sized bitmaps and cached in
// TitleImageCache. Layout geometry is y-up with the origin at the lower left,
// as in the image layer; the bitmaps themselves are QImages (row 0 on top),
// Format_ARGB32_Premultiplied, sRGB, 72 dpi so that one point is one pixel.
// Sizes scale with the canvas: titles and captions with its height (reference
// 1080 pixels), end credits with its width (reference 1920 pixels).
// Every function may run on any thread once a QGuiApplication exists; without
// one nothing can be drawn and the pictures are empty.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Our headers before Qt's: Qt's keyword macros (slots, emit) would break them.
#include "model/Project.h"
#include "model/Settings.h"
#include "platform/image/Image.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>

class QPainter;
class QTextLayout;
class QPointF;

namespace orv {

namespace TextDraw {

// main: titles, captions, credit headings (bold); secondary: subtitles, credit body lines (regular).
enum class FontKind { main, secondary };

// The font for fontName at pixelSize (points and pixels are one on our bitmaps),
// found in three steps: the family fontName with the kind's weight; else the
// face named fontName ("Family Style" or "Family-Style"); else the system font
// with the kind's weight. Never fails. "Helvetica Neue" and "Helvetica" resolve
// to their installed metric clone.
QFont font(const std::string& fontName, FontKind kind, double pixelSize);

// Ascender (positive) and descender (negative) of a font, in pixels.
struct Metrics {
    double ascender = 0;
    double descender = 0;
    friend bool operator==(const Metrics&, const Metrics&) = default;
};
Metrics metrics(const QFont& font);

// One line of plain text in one font and colour, laid out once. Markup and
// control sequences are drawn as the characters they are; line and paragraph
// breaks inside the text are drawn as spaces, so a line stays one line.
class Line {
public:
    Line() = default;
    Line(const QString& text, const QFont& font, QColor color);
    const QString& text() const { return text_; }
    QColor color() const { return color_; }
    // Typographic width (sum of advances, trailing spaces included), pixels.
    double width() const { return width_; }
    // Ascent and descent (both positive) of the laid-out line, fallback faces included.
    double ascent() const;
    double descent() const;
    // Draws the line in its colour with its baseline origin at baselineOrigin
    // (QPainter coordinates, y down).
    void draw(QPainter& painter, const QPointF& baselineOrigin) const;

private:
    QString text_;
    QColor color_;
    double width_ = 0;
    // Shared by copies; QTextLayout caches shaping while drawing, so one line
    // (and its copies) is drawn by one thread at a time.
    std::shared_ptr<const QTextLayout> layout_;
};

Line line(const QString& text, const QFont& font, QColor color);

// Greedy word wrap: paragraphs at every "\n", words at every single space
// (empty words kept), measured with real glyph widths; a word wider than
// maxWidth stands alone, unbroken; every paragraph gives at least one line.
std::vector<QString> wrap(const QString& text, const QFont& font, double maxWidth);

}  // namespace TextDraw

namespace TitleRenderer {

// Canvas sides as the rasteriser uses them: truncated toward zero, at least 1
// and at most maxCanvasSide (NaN gives 1).
inline constexpr int maxCanvasSide = 32768;
int canvasSide(double pixels);

// Cache keys. A title's hash is std::hash<TitleSpec> (every field) shown as a
// signed 64-bit decimal; it is stable within one run only and never stored.
std::string titleKey(const TitleSpec& spec, int width, int height);
std::string captionKey(const std::string& text, const CaptionStyle& style, int width, int height);
// Shortest decimal text that reads back as the same double, with at least one
// digit after the point (46.0, 0.08).
std::string keyNumber(double value);

// Alpha factor of a lower third or centred title at frame (counted from the
// clip's first frame) of a clip of duration frames: 1 means no fade.
double fadeAlpha(const TitleSpec& spec, std::int64_t frame, std::int64_t duration);
// How far the credits strip (stripHeight pixels) is moved up on a canvas of
// canvasHeight pixels at frame of duration.
double creditsOffset(double stripHeight, double canvasHeight, std::int64_t frame, std::int64_t duration);

// Rasterisers (no cache). A null QImage when no bitmap can be made.
QImage still(const TitleSpec& spec, int width, int height);  // lower third or centred title, W x H
QImage credits(const TitleSpec& spec, int width);             // the whole strip, W wide
QImage captionBitmap(const std::string& text, const CaptionStyle& style, int width, int height);

// The title picture at frame (counted from the clip's first frame) of a clip
// of duration frames, canvas-sized, in canvas coordinates: lower thirds and
// centred titles faded in and out over fadeFrames, end credits as the visible
// part of the strip rolling upwards (the empty image while none of it shows).
// Every picture's extent is the whole canvas (0, 0, W, H). Rasterised once per
// title and canvas size; the empty image when no bitmap can be made.
image::Image image(const TitleSpec& spec, double canvasWidth, double canvasHeight, std::int64_t frame,
                   std::int64_t duration);
// The caption picture of text in style, canvas-sized; rasterised once per key.
image::Image caption(const std::string& text, const CaptionStyle& style, double canvasWidth, double canvasHeight);

}  // namespace TitleRenderer

}  // namespace orv

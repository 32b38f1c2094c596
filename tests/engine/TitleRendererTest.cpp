// Titles, credits and captions: layout geometry read back from the pixels,
// fades and the credits roll, cache keys and eviction, fonts.
#include "engine/TitleImageCache.h"
#include "engine/TitleRenderer.h"

#include <gtest/gtest.h>

#include "engine/GuiTestSupport.h"

#include <QFontDatabase>
#include <QFontInfo>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace orv {
namespace {

using TextDraw::FontKind;

const std::string kFont = "DejaVu Sans";

class TitleRendererTest : public ::testing::Test {
protected:
    // Font lookup and painting through QFont and QImage need a QGuiApplication, so every fixture
    // test makes sure one exists first. The TitleImageCache tests further down use plain TEST
    // without this fixture and store only empty pictures.
    void SetUp() override { guitest::ensureGuiApplication(); }
};

// Pixel access in the layout's y-up coordinates on a top-down QImage.
struct Pixels {
    // Rows are top-down as QImage stores them, while every coordinate passed to the helpers below
    // is y-up, with y = 0 at the bottom edge.
    QImage image;
    int width() const { return image.width(); }
    int height() const { return image.height(); }
    // The pixel whose area holds the y-up point (x, y).
    QRgb at(double x, double y) const {
        // Flooring picks the pixel whose area holds the point. For a height of 1080, y = 0.5 maps
        // to row 1079 (the bottom row) and y = 1079.9 maps to row 0.
        const int px = static_cast<int>(std::floor(x));
        const int row = image.height() - 1 - static_cast<int>(std::floor(y));
        // A probe outside the image reads as 0, transparent black, so a point just off the canvas
        // counts as "no ink" instead of going out of range in QImage::pixel.
        if (px < 0 || px >= image.width() || row < 0 || row >= image.height()) return 0;
        return image.pixel(px, row);
    }
    // Alpha is the channel most expectations compare. Because the image is premultiplied, a colour
    // channel can never exceed it.
    int alpha(double x, double y) const { return qAlpha(at(x, y)); }
    // Lowest and highest y-up row (pixel's lower edge) whose alpha in column range passes minAlpha.
    std::optional<std::pair<int, int>> inkRows(int minAlpha, int x0 = 0, int x1 = -1) const {
        // x1 is exclusive, and the default of -1 means the full width. The callers that pass x0
        // and x0 + 1 therefore scan exactly one column.
        if (x1 < 0) x1 = image.width();
        std::optional<std::pair<int, int>> out;
        // Rows are scanned top-down. Each row adds its y-up value at most once, and only first
        // (the minimum) and second (the maximum) are kept.
        for (int row = 0; row < image.height(); ++row)
            for (int x = x0; x < x1; ++x)
                if (qAlpha(image.pixel(x, row)) >= minAlpha) {
                    // This converts back to y-up: the reported value is the row's lower edge.
                    // Callers add 1 to the maximum to get the upper edge of the topmost inked row.
                    const int y = image.height() - 1 - row;
                    if (!out) out = std::pair{y, y};
                    out->first = std::min(out->first, y);
                    out->second = std::max(out->second, y);
                    // Once a row has one pixel at or above minAlpha, the remaining columns cannot
                    // change that row's result, so the scan moves on.
                    break;
                }
        // The result is nullopt when no pixel in the range reaches minAlpha. The tests compare it
        // with std::nullopt to assert an empty region.
        return out;
    }
    // Leftmost and rightmost column whose alpha passes minAlpha in the row holding y.
    std::optional<std::pair<int, int>> inkColumns(int minAlpha, double y) const {
        // The row is used as it comes, so y must lie in [0, height). Callers keep their probes
        // inside the canvas.
        const int row = image.height() - 1 - static_cast<int>(std::floor(y));
        std::optional<std::pair<int, int>> out;
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, row)) >= minAlpha) {
                if (!out) out = std::pair{x, x};
                // first stays at the first hit and second moves to each later hit. Gaps between
                // glyphs are therefore bridged, and the pair is the outer extent of the row's ink.
                out->second = x;
            }
        return out;
    }
    // This is the highest alpha anywhere in the image. A result of 0 means the picture is fully
    // transparent, and any value above 0 means something was drawn.
    int maxAlpha() const {
        int best = 0;
        for (int row = 0; row < image.height(); ++row)
            for (int x = 0; x < image.width(); ++x) best = std::max(best, qAlpha(image.pixel(x, row)));
        return best;
    }
};

// Reads an image-layer picture over the canvas back into a top-down QImage.
Pixels readBack(const image::Image& picture, int width, int height) {
    // readRGBA yields width × height × 4 bytes. Row r of that buffer is copied into scan line r,
    // so the buffer is taken as top row first, in the same order as the QImage.
    const auto bytes = picture.readRGBA(width, height);
    QImage image(width, height, QImage::Format_RGBA8888_Premultiplied);
    for (int row = 0; row < height; ++row)
        std::memcpy(image.scanLine(row), bytes.data() + std::size_t(row) * width * 4, std::size_t(width) * 4);
    // Converting to ARGB32_Premultiplied lets qAlpha and qRed on pixel() read these pictures the
    // same way as the bitmaps the renderer returns directly.
    return {image.convertToFormat(QImage::Format_ARGB32_Premultiplied)};
}

// Every geometric expectation below is rebuilt from these metrics of the test face. The descender
// is negative, so ascender minus descender is the full line extent.
TextDraw::Metrics metricsOf(FontKind kind, double pixels) { return TextDraw::metrics(TextDraw::font(kFont, kind, pixels)); }

// This is the width TextDraw::line reports for the given text and font. The horizontal positions
// in the layout checks below are derived from it.
double widthOf(const std::string& text, FontKind kind, double pixels) {
    return TextDraw::line(QString::fromStdString(text), TextDraw::font(kFont, kind, pixels), Qt::white).width();
}

// All title tests share a 96-pixel size and the test face, so their metrics are known. Other
// fields such as shadow, showBar and fadeFrames keep TitleSpec's defaults until a test changes
// them.
TitleSpec titleSpec(TitleStyle style, std::string text, std::string subtitle = {}) {
    TitleSpec spec;
    spec.style = style;
    spec.text = std::move(text);
    spec.subtitle = std::move(subtitle);
    spec.fontName = kFont;
    spec.size = 96;
    return spec;
}

// Captions use 46 pixels with the test face. box toggles between a dark box behind the text and a
// shadow only.
CaptionStyle captionStyle(bool box) {
    CaptionStyle style;
    style.fontName = kFont;
    style.size = 46;
    style.box = box;
    // The margin is a fraction of the canvas height: on 1080 rows, 1080 × 0.08 = 86.4 rows above
    // the bottom edge, where the caption's descender line sits.
    style.bottomMargin = 0.08;
    return style;
}

// ---- Fonts ----

TEST_F(TitleRendererTest, HelveticaNeueResolvesToAnInstalledMetricClone) {
    // A family name that is not installed must come back as an installed metric-compatible family.
    // The main kind must resolve at least bold, and the secondary kind below demi-bold.
    const QFont main = TextDraw::font("Helvetica Neue", FontKind::main, 46);
    const QFontInfo info(main);
    EXPECT_TRUE(info.family().startsWith("Nimbus Sans")) << info.family().toStdString();
    EXPECT_GE(info.weight(), int(QFont::Bold));
    EXPECT_TRUE(QFontDatabase::hasFamily(info.family()));
    const QFontInfo secondary(TextDraw::font("Helvetica Neue", FontKind::secondary, 46));
    EXPECT_TRUE(secondary.family().startsWith("Nimbus Sans"));
    EXPECT_LT(secondary.weight(), int(QFont::DemiBold));
}

TEST_F(TitleRendererTest, FontLookupFallsBackFromFamilyToFaceNameToSystemFont) {
    // A face name (not a family) gives that face, whatever the kind's weight.
    for (const char* name : {"DejaVu Sans Bold", "DejaVuSans-Bold"}) {
        // The face name is accepted both in its spaced form and in its hyphenated single-token
        // form. Both must select the bold face of the family, even though the secondary kind alone
        // would ask for a lighter weight.
        const QFontInfo face(TextDraw::font(name, FontKind::secondary, 30));
        EXPECT_EQ(face.family().toStdString(), "DejaVu Sans") << name;
        EXPECT_GE(face.weight(), int(QFont::Bold)) << name;
    }
    // An unknown name falls back to the system font, bold for the main kind.
    const QFont fallback = TextDraw::font("No Such Font 4711", FontKind::main, 30);
    // The fallback is compared with QFontDatabase's general system font, not with a fixed family,
    // so this check holds on any machine.
    EXPECT_EQ(fallback.family(), QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    EXPECT_EQ(fallback.weight(), QFont::Bold);
}

TEST_F(TitleRendererTest, FontSizesAndMetricsScaleWithThePixelSize) {
    // The pixel size passed in is stored as the font's point size, one for one: 92 in gives 92.0
    // out.
    const QFont font = TextDraw::font(kFont, FontKind::main, 92);
    EXPECT_DOUBLE_EQ(font.pointSizeF(), 92);
    // Metrics scale linearly. At twice the pixel size, ascender and descender double within 1e-9,
    // and the descender keeps its negative sign.
    const auto small = metricsOf(FontKind::main, 46), large = metricsOf(FontKind::main, 92);
    EXPECT_GT(small.ascender, 0);
    EXPECT_LT(small.descender, 0);
    EXPECT_NEAR(large.ascender, 2 * small.ascender, 1e-9);
    EXPECT_NEAR(large.descender, 2 * small.descender, 1e-9);
    // Text width only roughly doubles. The 0.5-pixel tolerance absorbs rounding in the glyph
    // advances.
    EXPECT_NEAR(widthOf("Hello", FontKind::main, 92), 2 * widthOf("Hello", FontKind::main, 46), 0.5);
}

// ---- Lines and wrapping ----

TEST_F(TitleRendererTest, LinesAreDrawnAsPlainText) {
    const QFont font = TextDraw::font(kFont, FontKind::main, 40);
    auto width = [&](const QString& text) { return TextDraw::line(text, font, Qt::white).width(); };
    // If the line were parsed as rich text, "<b>x</b>" would be about as wide as a bold "x".
    // Instead it must measure as its three literal pieces, and be more than three x-widths wide.
    const double markup = width("<b>x</b>");
    EXPECT_NEAR(markup, width("<b>") + width("x") + width("</b>"), 1.0);
    EXPECT_GT(markup, 3 * width("x"));
    // Entities are not decoded either: "&amp;" is as wide as "&" followed by "amp;".
    EXPECT_NEAR(width("&amp;"), width("&") + width("amp;"), 1.0);
    // A line stays one line: a break inside it is drawn as a space.
    EXPECT_NEAR(width("a\nb"), width("a b"), 1e-6);
    EXPECT_NEAR(width(QString("a") + QChar::LineSeparator + "b"), width("a b"), 1e-6);
    // Trailing spaces count in the typographic width.
    EXPECT_GT(width("a "), width("a"));
}

// Each case gives the text, the available width and the expected lines. The cases cover word
// breaks, a word that does not fit, blank lines, repeated spaces and the empty string.
TEST_F(TitleRendererTest, WrapCases) {
    const QFont font = TextDraw::font(kFont, FontKind::main, 40);
    auto width = [&](const QString& text) { return TextDraw::line(text, font, Qt::white).width(); };
    struct Case {
        QString text;
        double maxWidth;
        std::vector<QString> lines;
    };
    // The maximum width "one two" + 0.5 fits the first two words. With 0.5 less they no longer fit
    // together and each word gets its own line. A word wider than the limit, such as
    // "extraordinarily" at its own width minus 1, takes a line alone and is not split. An empty
    // text yields one empty line, "\n\n" keeps an empty line between its neighbours, and the
    // double space in "a  b" survives.
    const std::vector<Case> cases = {
        {"one two three", 10000, {"one two three"}},
        {"", 10000, {""}},
        {"one\n\ntwo", 10000, {"one", "", "two"}},
        {"a  b", 10000, {"a  b"}},
        {"a extraordinarily b", width("extraordinarily") - 1, {"a", "extraordinarily", "b"}},
        {"one two three", width("one two") + 0.5, {"one two", "three"}},
        {"one two three", width("one two") - 0.5, {"one", "two", "three"}},
    };
    for (const auto& c : cases) EXPECT_EQ(TextDraw::wrap(c.text, font, c.maxWidth), c.lines) << c.text.toStdString();
}

// ---- Keys ----

TEST_F(TitleRendererTest, KeyNumbersAreShortestRoundTripWithAPoint) {
    // Whole numbers keep a ".0", so 46 becomes "46.0". Exponents carry a sign and two digits, so
    // 1e-5 becomes "1.0e-05". 0.1 + 0.2 shows all 17 digits, because the shortest text that reads
    // back to that double needs them.
    const std::vector<std::pair<double, std::string>> cases = {
        {46, "46.0"}, {0.08, "0.08"}, {0.1 + 0.2, "0.30000000000000004"}, {-3, "-3.0"}, {1e-5, "1.0e-05"}, {1e21, "1.0e+21"}};
    for (const auto& [value, text] : cases) EXPECT_EQ(TitleRenderer::keyNumber(value), text);
}

TEST_F(TitleRendererTest, CacheKeys) {
    const TitleSpec lower = titleSpec(TitleStyle::lowerThird, "Name");
    // The hash is cast to a signed 64-bit value. Any std::hash result above the int64 range
    // therefore appears as a negative number in the key.
    const std::string hash = std::to_string(static_cast<std::int64_t>(std::hash<TitleSpec>{}(lower)));
    // A title key is the style's label, the canvas as WxH, and the spec's hash, joined by '|'.
    // Each style has its own label, as the next checks show.
    EXPECT_EQ(TitleRenderer::titleKey(lower, 1920, 1080), "Lower Third|1920x1080|" + hash);
    TitleSpec centred = lower;
    centred.style = TitleStyle::centered;
    EXPECT_TRUE(TitleRenderer::titleKey(centred, 1920, 1080).starts_with("Title|1920x1080|"));
    TitleSpec roll = lower;
    roll.style = TitleStyle::credits;
    EXPECT_TRUE(TitleRenderer::titleKey(roll, 1920, 1080).starts_with("credits|1920x1080|"));
    // The canvas size is part of the key, so one spec on two canvases is cached twice.
    EXPECT_NE(TitleRenderer::titleKey(lower, 1920, 1080), TitleRenderer::titleKey(lower, 1280, 720));

    // The default caption style is the one described on this line. Its key spells out the text,
    // the font name, the size through keyNumber ("46.0"), the box flag as true or false, and the
    // margin ("0.08").
    CaptionStyle style;  // "Helvetica Neue", 46, box, 0.08
    EXPECT_EQ(TitleRenderer::captionKey("Hello", style, 1920, 1080), "cap|1920x1080|Hello|Helvetica Neue|46.0|true|0.08");
    // A '|' in the text cannot pass for the boundary between text and font name.
    CaptionStyle barred = style;
    barred.fontName = "b|Helvetica Neue";
    // Joined without any escaping, both keys would contain "a|b|" followed by the font name. The
    // keys must still differ, so the fields are not simply concatenated with '|'.
    EXPECT_NE(TitleRenderer::captionKey("a|b", style, 1920, 1080), TitleRenderer::captionKey("a", barred, 1920, 1080));
}

TEST_F(TitleRendererTest, CanvasSidesAreTruncatedAndBounded) {
    // Canvas sides are truncated toward zero (1919.9 gives 1919). Anything below 1, including
    // negatives and NaN, becomes 1, and huge values are capped at maxCanvasSide.
    EXPECT_EQ(TitleRenderer::canvasSide(1919.9), 1919);
    EXPECT_EQ(TitleRenderer::canvasSide(0.5), 1);
    EXPECT_EQ(TitleRenderer::canvasSide(-20), 1);
    EXPECT_EQ(TitleRenderer::canvasSide(std::nan("")), 1);
    EXPECT_EQ(TitleRenderer::canvasSide(1e300), TitleRenderer::maxCanvasSide);
}

// ---- Fades and roll ----

TEST_F(TitleRendererTest, FadeOfASixtyFrameTitle) {
    TitleSpec spec = titleSpec(TitleStyle::centered, "Fade");
    // With 15 fade frames in a 60-frame clip, alpha ramps up over the first 15 frames and down
    // over the last 15.
    spec.fadeFrames = 15;
    // The expected values work out as follows. Frame 6 gives 6 / 15 = 0.4. Frame 46 gives (60 −
    // 46) / 15 = 14/15, and frame 59 gives 1/15. Frame 60 is past the end and gives 0. Frames 15
    // to 45 hold at 1, and a negative frame gives 0.
    const std::vector<std::pair<int, double>> cases = {
        {0, 0.0}, {6, 0.4}, {15, 1.0}, {30, 1.0}, {45, 1.0}, {46, 14.0 / 15}, {59, 1.0 / 15}, {60, 0.0}, {-3, 0.0}};
    for (const auto& [frame, alpha] : cases) EXPECT_NEAR(TitleRenderer::fadeAlpha(spec, frame, 60), alpha, 1e-12) << frame;
    // fadeFrames = 0 turns fading off: even the first and last frames are fully opaque, with no
    // division by the zero fade length.
    spec.fadeFrames = 0;
    EXPECT_EQ(TitleRenderer::fadeAlpha(spec, 0, 60), 1.0);
    EXPECT_EQ(TitleRenderer::fadeAlpha(spec, 59, 60), 1.0);
}

TEST_F(TitleRendererTest, CreditsOffsetAtFirstMiddleAndLastFrame) {
    // The offset is the y-up position of the strip's bottom edge. It runs from −h (strip just
    // below the canvas) to H (strip just above it) over duration − 1 steps.
    const double h = 500, H = 1080;
    EXPECT_DOUBLE_EQ(TitleRenderer::creditsOffset(h, H, 0, 61), -h);
    // At frame 30 of 61: −500 + (500 + 1080) × 30 / 60 = −500 + 790 = 290 = (1080 − 500) / 2,
    // which centres the strip.
    EXPECT_DOUBLE_EQ(TitleRenderer::creditsOffset(h, H, 30, 61), (H - h) / 2);
    EXPECT_DOUBLE_EQ(TitleRenderer::creditsOffset(h, H, 60, 61), H);
    // A clip of one frame has no steps to spread over, so it stays at −h instead of dividing by
    // zero.
    EXPECT_DOUBLE_EQ(TitleRenderer::creditsOffset(h, H, 0, 1), -h);   // a 1-frame clip stays hidden below
    EXPECT_DOUBLE_EQ(TitleRenderer::creditsOffset(h, H, 1, 2), H);    // its second frame is already gone above
    // Each frame moves the strip by (h + H) / (duration − 1). Here that is 1580 / 60 ≈ 26.33
    // pixels.
    EXPECT_NEAR(TitleRenderer::creditsOffset(h, H, 1, 61) - TitleRenderer::creditsOffset(h, H, 0, 61), (h + H) / 60, 1e-9);
}

// ---- Captions ----

TEST_F(TitleRendererTest, CaptionBoxSitsOnTheBottomMarginAndSpansTheLine) {
    // captionBitmap returns a canvas-sized QImage. Pixels reads it in y-up coordinates.
    const Pixels caption{TitleRenderer::captionBitmap("Hello", captionStyle(true), 1920, 1080)};
    ASSERT_FALSE(caption.image.isNull());
    const auto m = metricsOf(FontKind::main, 46);
    // L is the caption's line height: the font's full extent times 1.12.
    const double L = (m.ascender - m.descender) * 1.12;
    const double w = widthOf("Hello", FontKind::main, 46);
    // The line is centred horizontally. The baseline is the margin minus the negative descender,
    // so baseline + descender lands exactly on 1080 × 0.08 = 86.4.
    const double x = (1920 - w) / 2, baseline = 1080 * 0.08 - m.descender;
    // The box: (x - 14, baseline + D - 6) sized (w + 28, L + 4); black at 0.72 where no text is.
    const double boxBottom = baseline + m.descender - 6, boxTop = boxBottom + L + 4;
    // The probe sits 7 pixels left of the text, inside the 14-pixel padding where no glyph
    // reaches. There 0.72 × 255 = 183.6 rounds to an alpha of 184, with black premultiplied to
    // zero.
    EXPECT_EQ(caption.at(x - 7, (boxBottom + boxTop) / 2), qRgba(0, 0, 0, 184));
    // This scans the single column x − 7 at threshold 90, which the box's 184 clears. Antialiased
    // edge rows of lower coverage drop out.
    const auto rows = caption.inkRows(90, int(x - 7), int(x - 6));
    ASSERT_TRUE(rows);
    EXPECT_NEAR(rows->first, boxBottom, 1.0);
    // inkRows reports the lower edge of the top row, so adding 1 gives the box's upper edge.
    EXPECT_NEAR(rows->second + 1, boxTop, 1.0);
    const auto columns = caption.inkColumns(90, (boxBottom + boxTop) / 2);
    ASSERT_TRUE(columns);
    EXPECT_NEAR(columns->first, x - 14, 1.0);
    EXPECT_NEAR(columns->second + 1, x + w + 14, 1.0);
    // Nothing outside the box.
    EXPECT_EQ(caption.alpha(x - 20, (boxBottom + boxTop) / 2), 0);
    EXPECT_EQ(caption.alpha(960, boxBottom - 3), 0);
}

TEST_F(TitleRendererTest, CaptionWithoutBoxCastsAShadowTwoPixelsDown) {
    // Without a box, the caption is white text over a blurred black shadow.
    const Pixels plain{TitleRenderer::captionBitmap("Hello", captionStyle(false), 1920, 1080)};
    const auto m = metricsOf(FontKind::main, 46);
    const double baseline = 1080 * 0.08 - m.descender;
    // White text: the ink of "H" rests on the baseline.
    const auto white = plain.inkRows(250);
    // Threshold 250 keeps only the near-opaque white glyph ink, not the softer shadow. "Hello" has
    // no descenders, so its lowest such row is the baseline.
    ASSERT_TRUE(white);
    EXPECT_NEAR(white->first, baseline, 1.0);
    // Below the text: black shadow, no box.
    const double w = widthOf("Hello", FontKind::main, 46), x = (1920 - w) / 2;
    // x + 4 falls in the first letter's left stem. Half a pixel into the 2-pixel drop below the
    // baseline, only shadow can be there, and its red channel of 0 shows black rather than white.
    const QRgb below = plain.at(x + 4, baseline - 2.5);
    EXPECT_GT(qAlpha(below), 40);
    EXPECT_EQ(qRed(below), 0);
    // The spot that holds the box in the boxed variant stays transparent.
    EXPECT_EQ(plain.alpha(x - 7, baseline + 10), 0);  // where the box would be
    // The shadow fades out within a few blur radii.
    EXPECT_EQ(plain.alpha(x + 4, baseline - 25), 0);
}

TEST_F(TitleRendererTest, TwoLineCaptionHasOneBoxPerLineOverlappingByFourUnits) {
    // The text breaks at '\n'. The short first line "Hi" ends up above the long second line,
    // because lines stack upward from the bottom margin.
    const Pixels caption{TitleRenderer::captionBitmap("Hi\nA much longer second line", captionStyle(true), 1920, 1080)};
    const auto m = metricsOf(FontKind::main, 46);
    const double L = (m.ascender - m.descender) * 1.12;
    // The last line keeps the single-line baseline on the margin. The line before it sits one line
    // height L higher.
    const double lower = 1080 * 0.08 - m.descender, upper = lower + L;  // baselines
    const double wUpper = widthOf("Hi", FontKind::main, 46), wLower = widthOf("A much longer second line", FontKind::main, 46);
    // Each box is its own line's width plus 28.
    const auto upperColumns = caption.inkColumns(90, upper + m.descender - 6 + (L + 4) * 0.5 + 2);
    // Each probe row is the middle of its own box, moved 2 pixels away from the other box. That
    // keeps the probe out of the overlap, where the wider box would widen the extent.
    const auto lowerColumns = caption.inkColumns(90, lower + m.descender - 6 + (L + 4) * 0.5 - 2);
    ASSERT_TRUE(upperColumns && lowerColumns);
    // Each box is as wide as its own line plus 14 pixels of padding on each side, not as wide as
    // the widest line.
    EXPECT_NEAR(upperColumns->second + 1 - upperColumns->first, wUpper + 28, 1.5);
    EXPECT_NEAR(lowerColumns->second + 1 - lowerColumns->first, wLower + 28, 1.5);
    // Where the boxes overlap (4 rows at u = 1) the darkness doubles up: 1 - 0.28^2.
    const double overlapBottom = upper + m.descender - 6;
    // The lower box's top is lower + D − 6 + L + 4 = upper + D − 2, which is 4 above the upper
    // box's bottom, upper + D − 6. The probe column is 7 pixels inside the narrower upper box.
    // Because the lower box is wider, that column lies in both boxes.
    const double column = (1920 - wUpper) / 2 - 7;
    // Three rows below the overlap only the lower box covers the column; seven rows above it only
    // the upper box does.
    EXPECT_NEAR(caption.alpha(column, overlapBottom - 3), 184, 1);  // the lower box alone
    EXPECT_NEAR(caption.alpha(column, overlapBottom + 7), 184, 1);  // the upper box alone
    // Two 0.72-alpha layers give 1 − 0.28 × 0.28 = 0.9216, and 0.9216 × 255 ≈ 235. The window of
    // 233 to 237 counts rows where both boxes cover the column.
    int overlapRows = 0;
    for (int y = static_cast<int>(overlapBottom) - 2; y <= static_cast<int>(overlapBottom) + 6; ++y) {
        const int a = caption.alpha(column, y);
        if (a >= 233 && a <= 237) ++overlapRows;
    }
    // The overlap is 4 units tall. Where its edges fall between pixel rows, only 3 rows reach the
    // full double darkness.
    EXPECT_GE(overlapRows, 3);
    EXPECT_LE(overlapRows, 4);
}

TEST_F(TitleRendererTest, CaptionOnA2160CanvasUsesA92PixelFont) {
    const Pixels caption{TitleRenderer::captionBitmap("Hello", captionStyle(true), 3840, 2160)};
    const auto m = metricsOf(FontKind::main, 92);
    // Everything scales with the canvas height: u = 2160 / 1080 = 2. The font becomes 46 × 2 = 92
    // pixels, and the paddings 6, 14, 4 and 28 double with it.
    const double u = 2;
    const double L = (m.ascender - m.descender) * 1.12;
    const double w = widthOf("Hello", FontKind::main, 92);
    const double x = (3840 - w) / 2;
    // Since baseline + descender equals the margin, the box bottom is 2160 × 0.08 − 12 = 160.8.
    const double boxBottom = 2160 * 0.08 - 6 * u;
    // The probe column is x − 14, halfway into the doubled 28-pixel left padding, where only the
    // box is drawn.
    const auto rows = caption.inkRows(90, int(x - 7 * u), int(x - 7 * u) + 1);
    ASSERT_TRUE(rows);
    EXPECT_NEAR(rows->first, boxBottom, 1.0);
    EXPECT_NEAR(rows->second + 1 - rows->first, L + 4 * u, 1.0);
    const auto columns = caption.inkColumns(90, boxBottom + (L + 4 * u) / 2);
    ASSERT_TRUE(columns);
    EXPECT_NEAR(columns->second + 1 - columns->first, w + 28 * u, 1.5);
}

TEST_F(TitleRendererTest, CaptionMarkupIsDrawnLiterally) {
    const Pixels markup{TitleRenderer::captionBitmap("<b>x</b>", captionStyle(true), 1920, 1080)};
    const auto m = metricsOf(FontKind::main, 46);
    // This is the middle row of a single-line box: the box bottom (margin minus 6) plus half of
    // the box height (L + 4).
    const double middle = 1080 * 0.08 - 6 + ((m.ascender - m.descender) * 1.12 + 4) / 2;
    const auto columns = markup.inkColumns(90, middle);
    ASSERT_TRUE(columns);
    // The box spans the literal tag text plus 28. Rendered as markup it would be only about as
    // wide as "x" plus 28, which the second check excludes with 50 pixels to spare.
    EXPECT_NEAR(columns->second + 1 - columns->first, widthOf("<b>x</b>", FontKind::main, 46) + 28, 1.5);
    EXPECT_GT(columns->second + 1 - columns->first, widthOf("x", FontKind::main, 46) + 28 + 50);
}

TEST_F(TitleRendererTest, RightToLeftAndFallbackScriptsAreCentredToo) {
    // Arabic and CJK come from fallback faces; the line still starts where it was measured.
    for (const char* text : {"\u0645\u0631\u062D\u0628\u0627 \u0628\u0643\u0645", "\u65E5\u672C\u8A9E\u306E\u5B57\u5E55"}) {
        // The right-to-left and fallback-script lines get no box. Opaque glyph ink alone marks
        // their horizontal extent.
        const Pixels caption{TitleRenderer::captionBitmap(text, captionStyle(false), 1920, 1080)};
        // left starts past the last column and right before the first. If no pixel reaches 250,
        // right stays below left, and the assertion reports it for that text.
        int left = 1920, right = -1;
        for (int row = 0; row < 1080; ++row)
            for (int x = 0; x < 1920; ++x)
                if (qAlpha(caption.image.pixel(x, row)) >= 250) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        ASSERT_GE(right, left) << text;
        // right is inclusive, hence the +1. The ink's midpoint must be within 12 pixels of the
        // canvas centre, 960; glyph ink does not fill the measured advance exactly.
        EXPECT_NEAR((left + right + 1) / 2.0, 960, 12) << text;
    }
}

// ---- Lower thirds ----

struct LowerThirdGeometry {
    // These are the main-line metrics at 96 pixels and the main line's width.
    TextDraw::Metrics main;
    // (x0, y0) is the bar's lower-left corner in y-up: 1920 × 0.06 = 115.2 and 1080 × 0.11 =
    // 118.8.
    double w, barHeight, x0 = 1920 * 0.06, y0 = 1080 * 0.11;
};

LowerThirdGeometry lowerThirdGeometry(const std::string& text) {
    // barHeight starts at 0 only to fill the aggregate. It is computed from the metrics on the
    // next line.
    LowerThirdGeometry g{metricsOf(FontKind::main, 96), widthOf(text, FontKind::main, 96), 0};
    // The bar is the main line's extent plus 14 padding above and below. The baseline lands at y0
    // + barHeight − 14 − A, which leaves 14 − D under it.
    g.barHeight = 28 + g.main.ascender - g.main.descender;
    return g;
}

TEST_F(TitleRendererTest, LowerThirdBarAccentAndText) {
    const TitleSpec spec = titleSpec(TitleStyle::lowerThird, "HH");
    // still() returns a canvas-sized QImage of the title, with no fade applied.
    const Pixels title{TitleRenderer::still(spec, 1920, 1080)};
    ASSERT_FALSE(title.image.isNull());
    const auto g = lowerThirdGeometry("HH");
    // The bar's middle row is the row used to probe its colour.
    const double mid = g.y0 + g.barHeight / 2;
    // Bar colour (0.05, 0.35, 0.85) at 0.85, premultiplied; the accent stripe over it.
    const QRgb bar = title.at(g.x0 + 12, mid);
    // x0 + 12 is past the accent stripe and before the text, which starts 24 in. Premultiplied at
    // 0.85 alpha the expected values are: alpha 0.85 × 255 = 216.75 → 217, red 0.05 × 216.75 ≈
    // 10.8 → 11, green 0.35 × 216.75 ≈ 75.9 → 76, blue 0.85 × 216.75 ≈ 184.2 → 184.
    EXPECT_NEAR(qAlpha(bar), 217, 1);
    EXPECT_NEAR(qRed(bar), 11, 1);
    EXPECT_NEAR(qGreen(bar), 76, 1);
    EXPECT_NEAR(qBlue(bar), 184, 1);
    // The stripe at x0 + 3 is almost opaque and light. It is drawn over the left end of the bar.
    const QRgb stripe = title.at(g.x0 + 3, mid);
    EXPECT_NEAR(qAlpha(stripe), 251, 1);
    EXPECT_GT(qRed(stripe), 225);
    // Bar extent: (x0, y0) sized (48 + w, 28 + A - D).
    const auto rows = title.inkRows(200, int(g.x0 + 12), int(g.x0 + 13));
    // Threshold 200 counts the bar's 217 but not its antialiased edges. The scanned column holds
    // no text, so the rows give the bar's own bottom and top.
    ASSERT_TRUE(rows);
    EXPECT_NEAR(rows->first, g.y0, 1.0);
    EXPECT_NEAR(rows->second + 1, g.y0 + g.barHeight, 1.0);
    // The bar is 48 wider than the text, 24 on each side. Two pixels inside its right end the bar
    // colour shows; two pixels outside it nothing does.
    EXPECT_NEAR(title.alpha(g.x0 + 48 + g.w - 2, mid), 217, 1);
    EXPECT_EQ(title.alpha(g.x0 + 48 + g.w + 2, mid), 0);
    // Main baseline y0 + B - 14 - A; the text starts 24 in.
    const double baseline = g.y0 + g.barHeight - 14 - g.main.ascender;
    // Threshold 254 skips the bar (alpha 217) and keeps only the opaque white text. "HH" has no
    // descenders, so its lowest opaque row is the baseline.
    const auto text = title.inkRows(254, int(g.x0 + 24), int(g.x0 + 24 + g.w));
    ASSERT_TRUE(text);
    EXPECT_NEAR(text->first, baseline, 1.0);
}

TEST_F(TitleRendererTest, LowerThirdWithoutBarDrawsOnlyTextAndShadow) {
    TitleSpec spec = titleSpec(TitleStyle::lowerThird, "HH");
    // With showBar off, the stripe and bar positions must stay transparent, while the text keeps
    // the layout it had with the bar.
    spec.showBar = false;
    const Pixels shadowed{TitleRenderer::still(spec, 1920, 1080)};
    const auto g = lowerThirdGeometry("HH");
    const double baseline = g.y0 + g.barHeight - 14 - g.main.ascender;
    EXPECT_EQ(shadowed.alpha(g.x0 + 3, g.y0 + g.barHeight / 2), 0);
    EXPECT_EQ(shadowed.alpha(g.x0 + 12, g.y0 + 3), 0);
    // Shadow: 3 down, blur 8, black at 0.75, under the text only.
    auto darkest = [&](const Pixels& pixels, double y) {
        // This returns the pixel with the highest alpha in the given row, across the text's
        // columns. Shadow that falls between the glyphs does not hide a dark pixel elsewhere in
        // the row.
        QRgb best = 0;
        for (int x = int(g.x0 + 24); x < int(g.x0 + 24 + g.w); ++x)
            if (qAlpha(pixels.at(x, y)) > qAlpha(best)) best = pixels.at(x, y);
        return best;
    };
    // 2.5 below the baseline lies within the 3-pixel drop of the shadow and outside the text. The
    // pixel must be dark there, with red at 0.
    const QRgb below = darkest(shadowed, baseline - 2.5);
    EXPECT_GT(qAlpha(below), 60);
    EXPECT_EQ(qRed(below), 0);
    const auto ink = shadowed.inkRows(1);
    ASSERT_TRUE(ink);
    // All ink stays within 30 pixels beyond the shadowed text's extent. That bounds how far the
    // blur spreads.
    EXPECT_GT(ink->first, baseline - 3 - 30);
    EXPECT_LT(ink->second, baseline + g.main.ascender + 30);

    // With the shadow also off, nothing lies under the baseline, and the lowest ink row of any
    // alpha is the baseline itself.
    spec.shadow = false;
    const Pixels flat{TitleRenderer::still(spec, 1920, 1080)};
    EXPECT_EQ(qAlpha(darkest(flat, baseline - 2.5)), 0);
    const auto flatInk = flat.inkRows(1);
    ASSERT_TRUE(flatInk);
    EXPECT_NEAR(flatInk->first, baseline, 1.0);
}

TEST_F(TitleRendererTest, LowerThirdSubtitleSitsBelowTheMainLine) {
    // The subtitle is twelve H's in the secondary face at half the size. Its line is wider than
    // the main line, so it sets the bar's width.
    TitleSpec spec = titleSpec(TitleStyle::lowerThird, "HH", "HHHHHHHHHHHH");
    spec.shadow = false;
    const Pixels title{TitleRenderer::still(spec, 1920, 1080)};
    const auto M = metricsOf(FontKind::main, 96), S = metricsOf(FontKind::secondary, 48);
    const double w = std::max(widthOf("HH", FontKind::main, 96), widthOf("HHHHHHHHHHHH", FontKind::secondary, 48));
    // The bar grows by a 6-pixel gap plus the subtitle's full extent, on top of 28 padding and the
    // main line's extent.
    const double B = 28 + (M.ascender - M.descender) + 6 + (S.ascender - S.descender);
    const double x0 = 1920 * 0.06, y0 = 1080 * 0.11;
    const auto barRows = title.inkRows(200, int(x0 + 12), int(x0 + 13));
    ASSERT_TRUE(barRows);
    EXPECT_NEAR(barRows->second + 1 - barRows->first, B, 1.5);
    // The bar ends 48 past the wider of the two lines, so the bar colour still shows 2 pixels
    // inside that end.
    EXPECT_NEAR(title.alpha(x0 + 48 + w - 2, y0 + B / 2), 217, 1);  // the wider line sets the bar's width
    const double mainBaseline = y0 + B - 14 - M.ascender;
    // Going down from the main baseline: the main line's descender, the 6 gap, then the subtitle's
    // ascender.
    const double subBaseline = mainBaseline - (6 - M.descender + S.ascender);
    // Text is opaque white over the bar; the subtitle's H stems rest on its baseline.
    const auto sub = title.inkRows(254, int(x0 + 24), int(x0 + 24 + w));
    // Threshold 254 picks only opaque text over the bar. The subtitle's stems rest on its
    // baseline, which makes it the lowest ink.
    ASSERT_TRUE(sub);
    EXPECT_NEAR(sub->first, subBaseline, 1.0);
}

// ---- Centred titles ----

TEST_F(TitleRendererTest, CentredTitleIsCentredAsABlock) {
    TitleSpec spec = titleSpec(TitleStyle::centered, "HH", "HHHH");
    spec.shadow = false;
    const Pixels title{TitleRenderer::still(spec, 1920, 1080)};
    const auto M = metricsOf(FontKind::main, 96), S = metricsOf(FontKind::secondary, 48);
    // Line heights are 1.08 of the main extent and 1.15 of the subtitle's extent, with a 12-pixel
    // gap G between the lines.
    const double Lm = (M.ascender - M.descender) * 1.08, Ls = (S.ascender - S.descender) * 1.15, G = 12;
    // The block of height G + Lm + Ls is centred vertically. Its top is (block + 1080) / 2, and
    // the main baseline sits one main ascender below that top.
    const double mainBaseline = (G + Lm + Ls + 1080) * 0.5 - M.ascender;
    // The subtitle's baseline lies the gap plus one subtitle line height below the main one.
    const double subBaseline = mainBaseline - (G + Ls);
    const auto ink = title.inkRows(200);
    ASSERT_TRUE(ink);
    EXPECT_NEAR(ink->first, subBaseline, 1.0);
    // Five pixels above the main baseline crosses the main line's H stems. Their centre must lie
    // within 4 pixels of the canvas centre.
    const auto mainColumns = title.inkColumns(200, mainBaseline + 5);
    ASSERT_TRUE(mainColumns);
    EXPECT_NEAR((mainColumns->first + mainColumns->second + 1) / 2.0, 960, 4.0);
    // The main line's stems stand on its baseline: nothing between its baseline and the subtitle's cap height.
    EXPECT_EQ(title.inkColumns(1, mainBaseline - 2), std::nullopt);

    // With no subtitle, the block is only Lm tall, so the main line moves down to stay centred.
    spec.subtitle.clear();
    const Pixels alone{TitleRenderer::still(spec, 1920, 1080)};
    const auto aloneInk = alone.inkRows(200);
    ASSERT_TRUE(aloneInk);
    EXPECT_NEAR(aloneInk->first, (Lm + 1080) * 0.5 - M.ascender, 1.0);
}

TEST_F(TitleRendererTest, CentredTitleWrapsAtEightySixPercent) {
    // Two 30-letter words whose combined width exceeds 86% of 1920, which is 1651.2 pixels, so the
    // line breaks at the space.
    TitleSpec spec = titleSpec(TitleStyle::centered, std::string(30, 'H') + " " + std::string(30, 'H'));
    spec.shadow = false;
    const Pixels title{TitleRenderer::still(spec, 1920, 1080)};
    const auto M = metricsOf(FontKind::main, 96);
    const double Lm = (M.ascender - M.descender) * 1.08;
    ASSERT_GT(widthOf(spec.text, FontKind::main, 96), 1920 * 0.86);
    // The two-line block is 2Lm tall, which puts the first baseline at (2Lm + 1080) / 2 − A. The
    // second line's baseline, and with it the lowest ink, lies Lm below that.
    const double first = (Lm * 2 + 1080) * 0.5 - M.ascender;
    const auto ink = title.inkRows(200);
    ASSERT_TRUE(ink);
    EXPECT_NEAR(ink->first, first - Lm, 1.0);
}

// ---- Credits ----

TEST_F(TitleRendererTest, CreditsStripRowsAndHeight) {
    // The subtitle "The End" leads the strip as a heading. The " \t" line holds only whitespace
    // and becomes an empty body row.
    TitleSpec spec = titleSpec(TitleStyle::credits, "Director\nJane Roe\n \t\nCast\nBob", "The End");
    spec.size = 96;
    spec.shadow = false;
    const QImage strip = TitleRenderer::credits(spec, 1920);
    // Headings use the main face at 0.6 of the size, 57.6 pixels. Body rows use the secondary face
    // at 0.42 of the size, 40.32 pixels. Each row is 1.25 times its font's extent.
    const auto Hd = metricsOf(FontKind::main, 96 * 0.6), Bd = metricsOf(FontKind::secondary, 96 * 0.42);
    const double rowH = (Hd.ascender - Hd.descender) * 1.25, rowB = (Bd.ascender - Bd.descender) * 1.25;
    // Rows: "The End" heading, blank body; Director heading, Jane body, blank body, Cast heading, Bob body.
    const double height = 40 + 3 * rowH + 4 * rowB;
    EXPECT_EQ(strip.width(), 1920);
    // The strip height is 20 padding at the top and 20 at the bottom plus 3 heading rows and 4
    // body rows, truncated to an int.
    EXPECT_EQ(strip.height(), static_cast<int>(height));
    // The first row's baseline: strip height - 20 - row height - descender.
    const Pixels pixels{strip};
    // From the strip's top (its height, in y-up), 20 padding and one heading row lead down to the
    // row's bottom. The negative descender then lifts the baseline above that bottom.
    const double firstBaseline = strip.height() - 20 - rowH - Hd.descender;
    const auto theEnd = pixels.inkRows(200, 0, 1920);
    ASSERT_TRUE(theEnd);
    // The highest ink is the top of "The End". Its capitals are checked against a rough cap height
    // of 0.73 ascender, with a tolerance of a tenth of the ascender.
    EXPECT_NEAR(theEnd->second + 1, firstBaseline + Hd.ascender * 0.73, Hd.ascender * 0.1);  // cap height, roughly
    // Headings in the bold face are wider than the same text in the body face.
    EXPECT_GT(widthOf("Cast", FontKind::main, 96 * 0.6), widthOf("Cast", FontKind::secondary, 96 * 0.42));
}

TEST_F(TitleRendererTest, EmptyCreditsGiveOneBodyRow) {
    TitleSpec spec = titleSpec(TitleStyle::credits, "");
    const QImage strip = TitleRenderer::credits(spec, 1280);
    // On a 1280-wide canvas everything scales by 1280 / 1920 = 2/3. The padding becomes 40 × 2/3 ≈
    // 26.67, and the body font 96 × 0.42 × 2/3 = 26.88 pixels.
    const double u = 1280.0 / 1920;
    const auto Bd = metricsOf(FontKind::secondary, u * 96 * 0.42);
    // Empty credits still make one body row, so the strip is the padding plus one body row height.
    // Nothing is drawn in it.
    EXPECT_EQ(strip.height(), static_cast<int>(40 * u + (Bd.ascender - Bd.descender) * 1.25));
    EXPECT_EQ(Pixels{strip}.maxAlpha(), 0);
}

TEST_F(TitleRendererTest, CreditsTooLongForABitmapGiveTheEmptyImage) {
    std::string text;
    // 20000 body rows make the strip taller than a bitmap may be.
    for (int i = 0; i < 20000; ++i) text += "Name\n";
    const TitleSpec spec = titleSpec(TitleStyle::credits, text);
    // credits() gives a null QImage, and image() turns that into an empty picture, not a failure.
    EXPECT_TRUE(TitleRenderer::credits(spec, 3840).isNull());
    EXPECT_TRUE(TitleRenderer::image(spec, 3840, 2160, 10, 100).isEmpty());
    // The empty result is stored under the title's key all the same.
    EXPECT_TRUE(TitleImageCache::shared().contains(TitleRenderer::titleKey(spec, 3840, 2160)));  // cached as empty
}

TEST_F(TitleRendererTest, NonsenseCanvasSizesStillGiveAPicture) {
    const TitleSpec spec = titleSpec(TitleStyle::centered, "Tiny");
    // A NaN width and a −5 height each pass through canvasSide to 1, giving a 1×1 picture. The
    // same holds for a caption on a 0.2 by 0.2 canvas.
    const auto picture = TitleRenderer::image(spec, std::nan(""), -5, 0, 0);
    EXPECT_EQ(picture.extent(), image::Rect::make(0, 0, 1, 1));
    EXPECT_EQ(TitleRenderer::caption("Tiny", captionStyle(true), 0.2, 0.2).extent(), image::Rect::make(0, 0, 1, 1));
}

// ---- Pictures through the image layer ----

TEST_F(TitleRendererTest, TitlePictureFadesByScalingAlpha) {
    TitleSpec spec = titleSpec(TitleStyle::lowerThird, "Fading name");
    spec.fadeFrames = 15;
    const auto g = lowerThirdGeometry("Fading name");
    // The probe point is inside the bar, where the bar colour's alpha of 217 and blue of 184 are
    // known.
    const double x = g.x0 + 12, y = g.y0 + g.barHeight / 2;
    // These are the fade values of the 60-frame fade test, here read through the image layer.
    const std::vector<std::pair<int, double>> cases = {{0, 0.0}, {6, 0.4}, {15, 1.0}, {45, 1.0}, {46, 14.0 / 15}, {59, 1.0 / 15}};
    for (const auto& [frame, alpha] : cases) {
        const auto picture = TitleRenderer::image(spec, 1920, 1080, frame, 60);
        EXPECT_EQ(picture.extent(), image::Rect::make(0, 0, 1920, 1080));
        const Pixels pixels = readBack(picture, 1920, 1080);
        // Alpha and premultiplied blue scale by the same fade factor. At frame 6 that gives 217 ×
        // 0.4 ≈ 86.8 and 184 × 0.4 ≈ 73.6.
        EXPECT_NEAR(pixels.alpha(x, y), 217 * alpha, 1.0) << frame;
        EXPECT_NEAR(qBlue(pixels.at(x, y)), 184 * alpha, 1.0) << frame;
    }
}

TEST_F(TitleRendererTest, CreditsRollFromBelowToAbove) {
    TitleSpec spec = titleSpec(TitleStyle::credits, "HHHH");
    spec.shadow = false;
    // The strip rendered directly on its own is the reference for where its ink sits.
    const QImage strip = TitleRenderer::credits(spec, 1920);
    const double h = strip.height();
    const auto inkOf = [&](std::int64_t frame, std::int64_t duration) {
        // The lambda renders one frame through the image layer and returns the y-up ink rows on
        // the 1920×1080 canvas.
        const auto picture = TitleRenderer::image(spec, 1920, 1080, frame, duration);
        // Nothing, or a picture covering exactly the canvas (the renderer centres a title's extent).
        if (!picture.isEmpty()) EXPECT_EQ(picture.extent(), image::Rect::make(0, 0, 1920, 1080)) << frame;
        return readBack(picture, 1920, 1080).inkRows(200);
    };
    // At the first frame (offset −h) and last frame (offset H) of a 61-frame roll the strip lies
    // wholly outside the canvas, so no picture is produced.
    EXPECT_TRUE(TitleRenderer::image(spec, 1920, 1080, 0, 61).isEmpty());
    EXPECT_TRUE(TitleRenderer::image(spec, 1920, 1080, 60, 61).isEmpty());
    // The one-frame and two-frame clips from the offset test show no ink at all.
    EXPECT_EQ(inkOf(0, 1), std::nullopt);
    EXPECT_EQ(inkOf(1, 2), std::nullopt);
    // Halfway the strip is centred: its ink sits where it sits in the strip, moved up by (H - h) / 2.
    const auto inStrip = Pixels{strip}.inkRows(200);
    const auto middle = inkOf(30, 61);
    ASSERT_TRUE(inStrip && middle);
    // At frame 30 of 61 the offset is (1080 − h) / 2. Every ink row moves up by exactly that
    // amount.
    EXPECT_NEAR(middle->first, inStrip->first + (1080 - h) / 2, 1.0);
    EXPECT_NEAR(middle->second, inStrip->second + (1080 - h) / 2, 1.0);
    // Entering: only the strip's top shows, at the bottom of the canvas.
    const auto entering = inkOf(3, 61);
    ASSERT_TRUE(entering);
    // At frame 3 the offset is −h + (h + 1080) × 3 / 60. The strip's top ink lands at its row in
    // the strip plus that offset.
    EXPECT_NEAR(entering->second, inStrip->second - h + (h + 1080) * 3 / 60, 1.0);
    // The lowest visible ink is the canvas's bottom rows, where the strip is cut off, so it lies
    // below 60.
    EXPECT_LT(entering->first, 60);
    // One frame later it has climbed (h + H) / 60.
    const auto next = inkOf(31, 61);
    ASSERT_TRUE(next);
    // Frame 31 sits one step after frame 30: (h + 1080) / 60 higher.
    EXPECT_NEAR(next->first - middle->first, (h + 1080) / 60, 1.0);
}

TEST_F(TitleRendererTest, CaptionPictureMatchesItsBitmap) {
    const CaptionStyle style = captionStyle(true);
    // The picture covers the full canvas. Once read back, it must equal the caption's bitmap pixel
    // for pixel.
    const auto picture = TitleRenderer::caption("Picture check", style, 1280, 720);
    EXPECT_EQ(picture.extent(), image::Rect::make(0, 0, 1280, 720));
    const Pixels fromImage = readBack(picture, 1280, 720);
    const Pixels direct{TitleRenderer::captionBitmap("Picture check", style, 1280, 720)};
    EXPECT_EQ(fromImage.image, direct.image);
}

// ---- Cache ----

TEST(TitleImageCacheTest, FortyNinthPictureEvictsTheOldest) {
    TitleImageCache cache;
    // 48 distinct keys fill the cache. Empty pictures are enough, since only keys and order are
    // checked.
    for (int i = 0; i < 48; ++i) cache.store("k" + std::to_string(i), image::Image());
    EXPECT_EQ(cache.pictureCount(), 48u);
    EXPECT_TRUE(cache.contains("k0"));
    // The 49th store evicts the oldest key, k0. Eviction goes strictly by insertion order, and the
    // count stays at 48.
    cache.store("k48", image::Image());
    EXPECT_FALSE(cache.contains("k0"));
    EXPECT_TRUE(cache.contains("k1"));
    EXPECT_TRUE(cache.contains("k48"));
    EXPECT_EQ(cache.pictureCount(), 48u);
    EXPECT_EQ(cache.order().size(), 48u);
    // order() lists keys oldest first, so k1 is now at the front.
    EXPECT_EQ(cache.order().front(), "k1");
}

TEST(TitleImageCacheTest, HitsDoNotRefreshAndADuplicateKeyIsEvictedWithItsFirstPlace) {
    TitleImageCache cache;
    cache.store("twice", image::Image());
    // "twice" plus 46 more keys give 47 entries.
    for (int i = 0; i < 46; ++i) cache.store("k" + std::to_string(i), image::Image());
    // A lookup does not move "twice" to the back; it stays the oldest.
    EXPECT_TRUE(cache.find("twice"));  // a hit: keeps its place
    // Storing an existing key appends a second place in the order, which brings it to 48.
    cache.store("twice", image::Image());  // a second thread's late store of the same key
    EXPECT_EQ(cache.order().size(), 48u);
    // The 49th place evicts the front, which is the first "twice", and removes its picture. The
    // key is gone even though a later place for it remains in the order.
    cache.store("next", image::Image());  // evicts the first "twice", and with it the picture
    EXPECT_FALSE(cache.contains("twice"));
    EXPECT_EQ(cache.order().back(), "next");
    const auto order = cache.order();
    // Only the later place of "twice" is left in the order.
    EXPECT_EQ(std::count(order.begin(), order.end(), "twice"), 1);
}

TEST_F(TitleRendererTest, SharedCacheRedrawsAnEvictedCaption) {
    auto& cache = TitleImageCache::shared();
    const CaptionStyle style = captionStyle(true);
    const std::string first = "evict me first";
    // The first request draws the caption and stores it under its caption key.
    const auto kept = TitleRenderer::caption(first, style, 320, 180);
    const std::string key = TitleRenderer::captionKey(first, style, 320, 180);
    EXPECT_TRUE(cache.contains(key));
    // A second request returns the stored picture. == on image::Image holds here, but it fails
    // later for a pixel-identical redraw, so it compares which picture, not pixels.
    EXPECT_EQ(TitleRenderer::caption(first, style, 320, 180), kept);  // served from the cache
    // 48 new caption keys are enough to push the first one out of the shared cache, as the next
    // check requires.
    for (int i = 0; i < 48; ++i) TitleRenderer::caption("filler " + std::to_string(i), style, 320, 180);
    EXPECT_FALSE(cache.contains(key));
    // A picture handed out before eviction stays valid.
    EXPECT_GT(readBack(kept, 320, 180).maxAlpha(), 0);
    // After eviction the caption is drawn again and stored again. The result is a new picture, not
    // the one handed out earlier, but it has the same pixels.
    const auto redrawn = TitleRenderer::caption(first, style, 320, 180);
    EXPECT_TRUE(cache.contains(key));
    EXPECT_FALSE(redrawn == kept);
    EXPECT_EQ(readBack(redrawn, 320, 180).image, readBack(kept, 320, 180).image);
}

TEST_F(TitleRendererTest, SameTitleOnTwoCanvasesMakesTwoEntries) {
    const TitleSpec spec = titleSpec(TitleStyle::centered, "Two canvases");
    const auto big = TitleRenderer::image(spec, 1920, 1080, 20, 60);
    const auto small = TitleRenderer::image(spec, 1280, 720, 20, 60);
    // Each canvas size gets its own cache entry, and each picture has its own canvas's extent.
    EXPECT_TRUE(TitleImageCache::shared().contains(TitleRenderer::titleKey(spec, 1920, 1080)));
    EXPECT_TRUE(TitleImageCache::shared().contains(TitleRenderer::titleKey(spec, 1280, 720)));
    EXPECT_EQ(big.extent(), image::Rect::make(0, 0, 1920, 1080));
    EXPECT_EQ(small.extent(), image::Rect::make(0, 0, 1280, 720));
}

TEST_F(TitleRendererTest, ConcurrentRequestsAgree) {
    const TitleSpec spec = titleSpec(TitleStyle::lowerThird, "Threads");
    std::vector<std::thread> threads;
    // results is sized before any thread starts, so each thread writes only its own slot. Joining
    // every thread before the reads orders those writes before them.
    std::vector<image::Image> results(4);
    // Each lambda captures i by value, so every thread keeps its own index while the loop moves
    // on.
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&, i] { results[i] = TitleRenderer::image(spec, 640, 360, 30, 60); });
    for (auto& thread : threads) thread.join();
    const QImage first = readBack(results[0], 640, 360).image;
    EXPECT_GT(Pixels{first}.maxAlpha(), 0);
    // All four concurrent requests must yield non-blank pictures with identical pixels.
    for (int i = 1; i < 4; ++i) EXPECT_EQ(readBack(results[i], 640, 360).image, first);
}

}  // namespace
}  // namespace orv

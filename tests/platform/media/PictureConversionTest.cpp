// The writer's picture conversion on its own, read straight from the frames
// it fills (no encoder in between): BT.709 limited-range codes, 2 × 2 chroma
// means, and fitting on black; and the reader's halving of 4:2:0 frames.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>

#include "platform/media/FFmpegSupport.h"
#include "platform/media/PictureConversion.h"
#include "platform/media/PixelBuffer.h"

using namespace orv::media;
using namespace orv::media::detail;

namespace {

struct RGB {
    int r = 0, g = 0, b = 0;
};

PixelBuffer picture(int width, int height, PixelFormat format, const std::function<RGB(int x, int y)>& colourAt) {
    PixelBuffer buffer = PixelBuffer::make(width, height, format);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const RGB c = colourAt(x, y);
            std::uint8_t* p = buffer.row(y) + 4 * x;
            p[format == PixelFormat::rgba8 ? 0 : 2] = static_cast<std::uint8_t>(c.r);
            p[1] = static_cast<std::uint8_t>(c.g);
            p[format == PixelFormat::rgba8 ? 2 : 0] = static_cast<std::uint8_t>(c.b);
            p[3] = 255;
        }
    return buffer;
}

FramePtr frameOf(AVPixelFormat format, int width, int height) {
    FramePtr frame = makeFrame();
    allocateVideoFrame(frame.get(), format, width, height);
    return frame;
}

// Sample (x, y) of a plane, in that plane's own coordinates.
int sample(const AVFrame& frame, int plane, int x, int y) {
    const std::uint8_t* row = frame.data[plane] + static_cast<std::ptrdiff_t>(y) * frame.linesize[plane];
    return frame.format == AV_PIX_FMT_YUV422P10LE ? reinterpret_cast<const std::uint16_t*>(row)[x] : row[x];
}

struct YCbCr {
    int y = 0, cb = 0, cr = 0;
};

}  // namespace

// Worked from Y = 16 + 219 (0.2126 R + 0.7152 G + 0.0722 B) / 255 and
// Cb, Cr = 128 + 224 (B − Y′) / 1.8556 / 255, 128 + 224 (R − Y′) / 1.5748 / 255;
// the 10-bit codes are four times these. Our own 4:2:0 loop and the scaler's
// 10-bit 4:2:2 give them, from BGRA and RGBA alike.
TEST(PictureConversion, ColoursGiveTheirBT709LimitedRangeCodes) {
    struct Case {
        const char* name;
        RGB colour;
        YCbCr codes;  // 8-bit
    };
    const Case cases[] = {
        {"white", {255, 255, 255}, {235, 128, 128}}, {"black", {0, 0, 0}, {16, 128, 128}},
        {"grey", {128, 128, 128}, {126, 128, 128}},  {"red", {255, 0, 0}, {63, 102, 240}},
        {"green", {0, 255, 0}, {173, 42, 26}},       {"blue", {0, 0, 255}, {32, 240, 118}},
    };
    for (AVPixelFormat target : {AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUV422P10LE}) {
        const int scale = target == AV_PIX_FMT_YUV420P ? 1 : 4;
        const int tolerance = target == AV_PIX_FMT_YUV420P ? 1 : 3;
        for (PixelFormat format : {PixelFormat::bgra8, PixelFormat::rgba8}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(c.name) + (format == PixelFormat::rgba8 ? " RGBA" : " BGRA") +
                             (scale == 1 ? " to 8-bit 4:2:0" : " to 10-bit 4:2:2"));
                PictureConverter converter(target);
                FramePtr frame = frameOf(target, 8, 4);
                converter.convertInto(picture(8, 4, format, [&](int, int) { return c.colour; }), frame.get());
                EXPECT_NEAR(sample(*frame, 0, 3, 2), c.codes.y * scale, tolerance);
                EXPECT_NEAR(sample(*frame, 1, 1, 1), c.codes.cb * scale, tolerance);
                EXPECT_NEAR(sample(*frame, 2, 1, 1), c.codes.cr * scale, tolerance);
            }
        }
    }
}

// Each chroma sample is the mean of its 2 × 2 block, and a picture of odd
// size repeats its last column and row: the chroma of a mixed block equals
// that of a flat picture of the block's mean colour.
TEST(PictureConversion, ChromaIsTheMeanOfEachBlockWithOddEdgesRepeated) {
    const RGB mixed[2][2] = {{{200, 0, 0}, {0, 0, 0}}, {{0, 0, 200}, {0, 0, 0}}};  // mean (50, 0, 50)
    const RGB edge{30, 160, 90};
    PictureConverter converter;
    FramePtr frame = frameOf(AV_PIX_FMT_YUV420P, 3, 3);
    converter.convertInto(picture(3, 3, PixelFormat::bgra8,
                                  [&](int x, int y) { return x < 2 && y < 2 ? mixed[y][x] : edge; }),
                          frame.get());
    auto flatChroma = [&](RGB colour) {
        FramePtr flat = frameOf(AV_PIX_FMT_YUV420P, 2, 2);
        converter.convertInto(picture(2, 2, PixelFormat::bgra8, [&](int, int) { return colour; }), flat.get());
        return std::pair{sample(*flat, 1, 0, 0), sample(*flat, 2, 0, 0)};
    };
    const auto [meanCb, meanCr] = flatChroma({50, 0, 50});
    EXPECT_NEAR(sample(*frame, 1, 0, 0), meanCb, 1);
    EXPECT_NEAR(sample(*frame, 2, 0, 0), meanCr, 1);
    const auto [edgeCb, edgeCr] = flatChroma(edge);
    EXPECT_EQ(sample(*frame, 1, 1, 1), edgeCb);
    EXPECT_EQ(sample(*frame, 2, 1, 1), edgeCr);
    EXPECT_NE(meanCb, edgeCb);
}

// A picture of another shape sits centred, keeping its aspect ratio, on
// limited-range black; in every plane of both formats.
TEST(PictureConversion, OtherShapesSitCentredOnBlack) {
    struct Case {
        const char* name;
        int sourceWidth, sourceHeight;
        int left, top, right, bottom;  // where the picture lands in the 32 × 16 frame
    };
    const Case cases[] = {
        {"narrow", 16, 16, 8, 0, 24, 16},
        {"wide", 64, 16, 0, 4, 32, 12},
    };
    for (AVPixelFormat target : {AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUV422P10LE}) {
        const int scale = target == AV_PIX_FMT_YUV420P ? 1 : 4;
        const int chromaRows = target == AV_PIX_FMT_YUV420P ? 2 : 1;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (scale == 1 ? " 8-bit 4:2:0" : " 10-bit 4:2:2"));
            PictureConverter converter(target);
            FramePtr frame = frameOf(target, 32, 16);
            converter.convertInto(picture(c.sourceWidth, c.sourceHeight, PixelFormat::bgra8,
                                          [](int, int) { return RGB{255, 0, 0}; }),
                                  frame.get());
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 32; ++x) {
                    // Away from the edge, where the scaler blends picture and bar.
                    const bool inside = x > c.left && x < c.right - 1 && y > c.top && y < c.bottom - 1;
                    const bool outside = x < c.left - 1 || x > c.right || y < c.top - 1 || y > c.bottom;
                    if (!inside && !outside) continue;
                    const YCbCr expected = inside ? YCbCr{63, 102, 240} : YCbCr{16, 128, 128};
                    ASSERT_NEAR(sample(*frame, 0, x, y), expected.y * scale, 3 * scale) << x << "," << y;
                    if (x % 2 || y % 2) continue;
                    ASSERT_NEAR(sample(*frame, 1, x / 2, y / chromaRows), expected.cb * scale, 3 * scale) << x << "," << y;
                    ASSERT_NEAR(sample(*frame, 2, x / 2, y / chromaRows), expected.cr * scale, 3 * scale) << x << "," << y;
                }
        }
    }
}

namespace {

// A 4:2:0 frame of one code per plane, tagged with `space` and `range`.
FramePtr flatYUV420(int width, int height, YCbCr codes, AVColorSpace space = AVCOL_SPC_BT709,
                    AVColorRange range = AVCOL_RANGE_MPEG) {
    FramePtr frame = frameOf(AV_PIX_FMT_YUV420P, width, height);
    frame->colorspace = space;
    frame->color_range = range;
    const int values[3] = {codes.y, codes.cb, codes.cr};
    for (int plane = 0; plane < 3; ++plane)
        for (int y = 0; y < (plane ? height / 2 : height); ++y)
            std::memset(frame->data[plane] + static_cast<std::ptrdiff_t>(y) * frame->linesize[plane], values[plane],
                        static_cast<std::size_t>(plane ? width / 2 : width));
    return frame;
}

RGB pixelAt(const PixelBuffer& buffer, int x, int y) {
    const std::uint8_t* p = buffer.row(y) + 4 * x;
    const bool rgba = buffer.format == PixelFormat::rgba8;
    return {p[rgba ? 0 : 2], p[1], p[rgba ? 2 : 0]};
}

}  // namespace

// Halving decodes the codes back to their colours, by the frame's own
// matrix and range (the table above read backwards; BT.601 and full-range
// codes worked out the same way), into BGRA and RGBA, opaque.
TEST(PictureConversion, HalvingGivesTheColoursOfTheCodes) {
    struct Case {
        const char* name;
        YCbCr codes;
        AVColorSpace space;
        AVColorRange range;
        RGB colour;
    };
    const Case cases[] = {
        {"white", {235, 128, 128}, AVCOL_SPC_BT709, AVCOL_RANGE_MPEG, {255, 255, 255}},
        {"black", {16, 128, 128}, AVCOL_SPC_BT709, AVCOL_RANGE_MPEG, {0, 0, 0}},
        {"red", {63, 102, 240}, AVCOL_SPC_BT709, AVCOL_RANGE_MPEG, {255, 0, 0}},
        {"green", {173, 42, 26}, AVCOL_SPC_BT709, AVCOL_RANGE_MPEG, {0, 255, 0}},
        {"blue", {32, 240, 118}, AVCOL_SPC_BT709, AVCOL_RANGE_MPEG, {0, 0, 255}},
        {"untagged red", {63, 102, 240}, AVCOL_SPC_UNSPECIFIED, AVCOL_RANGE_UNSPECIFIED, {255, 0, 0}},
        {"BT.601 red", {81, 90, 240}, AVCOL_SPC_SMPTE170M, AVCOL_RANGE_MPEG, {255, 0, 0}},
        {"full-range red", {54, 99, 255}, AVCOL_SPC_BT709, AVCOL_RANGE_JPEG, {255, 0, 0}},
        {"full-range white", {255, 128, 128}, AVCOL_SPC_BT709, AVCOL_RANGE_JPEG, {255, 255, 255}},
    };
    for (PixelFormat format : {PixelFormat::bgra8, PixelFormat::rgba8}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (format == PixelFormat::rgba8 ? " RGBA" : " BGRA"));
            FramePtr frame = flatYUV420(16, 8, c.codes, c.space, c.range);
            PixelBuffer half = PixelBuffer::make(8, 4, format);
            ASSERT_TRUE(halveYUV420(*frame, half));
            const RGB got = pixelAt(half, 5, 2);
            EXPECT_NEAR(got.r, c.colour.r, 2);
            EXPECT_NEAR(got.g, c.colour.g, 2);
            EXPECT_NEAR(got.b, c.colour.b, 2);
            EXPECT_EQ(half.row(3)[4 * 7 + 3], 255);
        }
    }
}

// Each pixel's luma is the mean of its 2 × 2 block of the frame, and its
// chroma the frame's own chroma sample for that block (a 4:2:0 frame at half
// size has one per pixel), so neighbouring pixels keep their own colours.
TEST(PictureConversion, HalvingTakesTheMeanLumaOfEachBlockAndItsOwnChroma) {
    FramePtr frame = flatYUV420(8, 4, {16, 128, 128});
    // Block (1, 0): lumas 16, 235, 235, 235, mean 180.25 → grey (180.25 − 16) × 255 / 219 ≈ 191.
    frame->data[0][3] = 235;
    frame->data[0][frame->linesize[0] + 2] = 235;
    frame->data[0][frame->linesize[0] + 3] = 235;
    // Pixel (2, 1) red and (3, 1) blue by their chroma alone, on mid luma.
    for (int y = 2; y < 4; ++y)
        for (int x = 4; x < 8; ++x) frame->data[0][y * frame->linesize[0] + x] = 126;
    frame->data[1][frame->linesize[1] + 2] = 90, frame->data[2][frame->linesize[2] + 2] = 200;
    frame->data[1][frame->linesize[1] + 3] = 200, frame->data[2][frame->linesize[2] + 3] = 90;
    PixelBuffer half = PixelBuffer::make(4, 2);
    ASSERT_TRUE(halveYUV420(*frame, half));
    const RGB grey = pixelAt(half, 1, 0);
    EXPECT_NEAR(grey.r, 191, 1);
    EXPECT_NEAR(grey.g, 191, 1);
    EXPECT_NEAR(grey.b, 191, 1);
    const RGB black = pixelAt(half, 0, 0);
    EXPECT_EQ(black.r + black.g + black.b, 0);
    const RGB reddish = pixelAt(half, 2, 1), bluish = pixelAt(half, 3, 1);
    EXPECT_GT(reddish.r, reddish.b + 100);
    EXPECT_GT(bluish.b, bluish.r + 100);
}

// Anything but a 4:2:0 frame at exactly half its size is left to the
// scaler: nothing is written.
TEST(PictureConversion, HalvingRefusesOtherFormatsAndSizes) {
    FramePtr frame = flatYUV420(16, 8, {235, 128, 128});
    FramePtr other = frameOf(AV_PIX_FMT_YUV422P10LE, 16, 8);
    struct Case {
        const char* name;
        const AVFrame* frame;
        int width, height;
    };
    const Case cases[] = {{"same size", frame.get(), 16, 8},
                          {"a third", frame.get(), 5, 3},
                          {"half width only", frame.get(), 8, 8},
                          {"10-bit 4:2:2", other.get(), 8, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PixelBuffer target = PixelBuffer::make(c.width, c.height);
        EXPECT_FALSE(halveYUV420(*c.frame, target));
        EXPECT_EQ(target.row(0)[0] + target.row(0)[1] + target.row(0)[2], 0);
    }
}

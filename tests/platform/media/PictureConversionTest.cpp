// The writer's picture conversion on its own, read straight from the frames
// it fills (no encoder in between): BT.709 limited-range codes, 2 × 2 chroma
// means, and fitting on black.
#include <gtest/gtest.h>

#include <cstdint>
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

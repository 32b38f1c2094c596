// The writer's picture conversion on its own, read straight from the frames
// it fills (no encoder in between): BT.709 limited-range codes, 2 × 2 chroma
// means, and fitting on black; and the reader's halving of 4:2:0 frames.
#include <gtest/gtest.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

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
// matrix and range (the table above read backwards; BT.601, BT.2020 and
// full-range codes worked out the same way), into BGRA and RGBA, opaque.
// Read with the BT.709 matrix, the BT.601 and BT.2020 reds come out with a
// green of 14 or more.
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
        {"BT.470BG red (PAL's tag for the BT.601 matrix)", {81, 90, 240}, AVCOL_SPC_BT470BG, AVCOL_RANGE_MPEG, {255, 0, 0}},
        {"BT.2020 red", {74, 97, 240}, AVCOL_SPC_BT2020_NCL, AVCOL_RANGE_MPEG, {255, 0, 0}},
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

// Our own passes against the scaler they stand in for, with the reader's and
// the writer's filters (bicubic for the halving, bilinear at the same size;
// BT.709; limited range into the encoder, full range out of the decoder) at
// the scaler's most exact (chroma at full resolution, exact rounding: by
// default it shares one chroma sample between two pixels of a BGRA row), on
// smooth pictures of many sizes: odd, narrower and wider than a vector, rows
// padded as FFmpeg pads them or packed at odd byte addresses. Every code
// within 2 (halving) or 3 (4:2:0) of the scaler's, and within 0.5 on
// average: its filters reach past the 2 × 2 block. Not where the scaler's
// source is a single 2 × 2 block: its filters then reach past the edges.
namespace {

// One plane: rows padded to 64 bytes as FFmpeg pads them, or packed (3
// bytes of slack) from an odd address.
struct Plane {
    std::vector<std::uint8_t> memory;
    std::uint8_t* data = nullptr;
    int stride = 0;
    Plane(int width, int height, bool packed) {
        stride = packed ? width + 3 : (width + 63) / 64 * 64;
        const int offset = packed ? 1 : 0;
        memory.assign(static_cast<std::size_t>(stride) * height + offset + 64, 0);
        data = memory.data() + offset;
    }
};

// Converts with a scaler configured as the reader's or the writer's.
void scale(AVPixelFormat from, int fromWidth, int fromHeight, const std::uint8_t* const fromPlanes[],
           const int fromStrides[], bool fromFullRange, AVPixelFormat to, int toWidth, int toHeight,
           std::uint8_t* const toPlanes[], const int toStrides[], bool toFullRange, int flags) {
    SwsContext* s = sws_getContext(fromWidth, fromHeight, from, toWidth, toHeight, to, flags, nullptr, nullptr, nullptr);
    ASSERT_TRUE(s);
    const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
    sws_setColorspaceDetails(s, bt709, fromFullRange ? 1 : 0, bt709, toFullRange ? 1 : 0, 0, 1 << 16, 1 << 16);
    EXPECT_EQ(sws_scale(s, fromPlanes, fromStrides, 0, fromHeight, toPlanes, toStrides), toHeight);
    sws_freeContext(s);
}

struct Agreement {
    int largest = 0;
    double mean = 0;
};

struct Size {
    int width, height;
};
// Odd and even, a pixel wide, narrower and wider than a vector, long rows with an odd tail.
constexpr Size sizes[] = {{1, 1}, {2, 2}, {3, 5}, {37, 23}, {64, 36}, {67, 41}, {130, 3}, {963, 4}};

}  // namespace

TEST(PictureConversion, HalvingAgreesWithTheScaler) {
    constexpr int largestDifference = 2;
    constexpr double meanDifference = 0.5;
    for (const Size size : sizes) {
        if (size.width == 1 && size.height == 1) continue;  // the scaler's source is one block
        for (const bool packed : {false, true}) {
            for (const PixelFormat format : {PixelFormat::bgra8, PixelFormat::rgba8}) {
                SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height) +
                             (packed ? " packed at odd offsets" : " padded rows") +
                             (format == PixelFormat::rgba8 ? " RGBA" : " BGRA"));
                const int w = 2 * size.width, h = 2 * size.height;
                Plane luma(w, h, packed), cb(w / 2, h / 2, packed), cr(w / 2, h / 2, packed);
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                        luma.data[y * luma.stride + x] =
                            static_cast<std::uint8_t>(126 + 100 * std::sin(0.21 * x + 0.13 * y));
                for (int y = 0; y < h / 2; ++y)
                    for (int x = 0; x < w / 2; ++x) {
                        cb.data[y * cb.stride + x] = static_cast<std::uint8_t>(128 + 70 * std::sin(0.17 * x - 0.11 * y));
                        cr.data[y * cr.stride + x] = static_cast<std::uint8_t>(128 + 70 * std::cos(0.09 * x + 0.19 * y));
                    }
                FramePtr frame = makeFrame();
                frame->format = AV_PIX_FMT_YUV420P;
                frame->width = w;
                frame->height = h;
                frame->colorspace = AVCOL_SPC_BT709;
                frame->color_range = AVCOL_RANGE_MPEG;
                frame->data[0] = luma.data, frame->data[1] = cb.data, frame->data[2] = cr.data;
                frame->linesize[0] = luma.stride, frame->linesize[1] = cb.stride, frame->linesize[2] = cr.stride;

                PixelBuffer ours = PixelBuffer::make(size.width, size.height, format);
                if (packed) ours.bytesPerRow = 4 * size.width;
                ASSERT_TRUE(halveYUV420(*frame, ours));
                PixelBuffer theirs = PixelBuffer::make(size.width, size.height, format);
                const AVPixelFormat to = format == PixelFormat::rgba8 ? AV_PIX_FMT_RGBA : AV_PIX_FMT_BGRA;
                std::uint8_t* const toPlanes[4] = {theirs.data()};
                const int toStrides[4] = {theirs.bytesPerRow};
                scale(AV_PIX_FMT_YUV420P, w, h, frame->data, frame->linesize, false, to, size.width, size.height, toPlanes,
                      toStrides, true, SWS_BICUBIC | SWS_FULL_CHR_H_INT | SWS_ACCURATE_RND);
                Agreement a;
                for (int y = 0; y < size.height; ++y)
                    for (int x = 0; x < 4 * size.width; ++x) {
                        const int d = std::abs(ours.row(y)[x] - theirs.row(y)[x]);
                        a.largest = std::max(a.largest, d);
                        a.mean += d;
                    }
                a.mean /= 4.0 * size.width * size.height;
                EXPECT_LE(a.largest, largestDifference);
                EXPECT_LE(a.mean, meanDifference);
            }
        }
    }
}

TEST(PictureConversion, FourTwoZeroAgreesWithTheScaler) {
    constexpr int largestDifference = 3;
    constexpr double meanDifference = 0.5;
    for (const Size size : sizes) {
        if (size.width == 2 && size.height == 2) continue;  // the scaler's source is one block
        for (const bool packed : {false, true}) {
            for (const PixelFormat format : {PixelFormat::bgra8, PixelFormat::rgba8}) {
                SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height) +
                             (packed ? " packed at odd offsets" : " padded rows") +
                             (format == PixelFormat::rgba8 ? " RGBA" : " BGRA"));
                const int w = size.width, h = size.height, cw = (w + 1) / 2, ch = (h + 1) / 2;
                // The scaler is given the picture with an odd last column and row
                // repeated (as our chroma counts them twice), ours the picture alone,
                // over the same memory.
                PixelBuffer even = picture(2 * cw, 2 * ch, format, [&](int x, int y) {
                    x = std::min(x, w - 1), y = std::min(y, h - 1);
                    return RGB{static_cast<int>(128 + 110 * std::sin(0.19 * x + 0.07 * y)),
                               static_cast<int>(128 + 110 * std::sin(0.05 * x - 0.23 * y)),
                               static_cast<int>(128 + 110 * std::cos(0.13 * x + 0.17 * y))};
                });
                if (packed) {  // the same pixels, rows packed and starting at an odd address
                    const std::size_t rowBytes = std::size_t(8) * cw;
                    std::shared_ptr<std::uint8_t[]> memory(new std::uint8_t[rowBytes * 2 * ch + 1]);
                    for (int y = 0; y < 2 * ch; ++y) std::memcpy(memory.get() + 1 + rowBytes * y, even.row(y), rowBytes);
                    even.storage = std::shared_ptr<std::uint8_t[]>(memory, memory.get() + 1);
                    even.bytesPerRow = static_cast<int>(rowBytes);
                }
                PixelBuffer source = even;
                source.width = w, source.height = h;
                Plane luma(w, h, packed), cb(cw, ch, packed), cr(cw, ch, packed);
                FramePtr ours = makeFrame();
                ours->format = AV_PIX_FMT_YUV420P;
                ours->width = w;
                ours->height = h;
                ours->data[0] = luma.data, ours->data[1] = cb.data, ours->data[2] = cr.data;
                ours->linesize[0] = luma.stride, ours->linesize[1] = cb.stride, ours->linesize[2] = cr.stride;
                rgbToYUV420(source, ours.get());

                FramePtr theirs = frameOf(AV_PIX_FMT_YUV420P, 2 * cw, 2 * ch);
                const std::uint8_t* const fromPlanes[4] = {even.data()};
                const int fromStrides[4] = {even.bytesPerRow};
                scale(format == PixelFormat::rgba8 ? AV_PIX_FMT_RGBA : AV_PIX_FMT_BGRA, 2 * cw, 2 * ch, fromPlanes,
                      fromStrides, true, AV_PIX_FMT_YUV420P, 2 * cw, 2 * ch, theirs->data, theirs->linesize, false,
                      SWS_BILINEAR | SWS_FULL_CHR_H_INP | SWS_ACCURATE_RND);
                Agreement a;
                int count = 0;
                for (int plane = 0; plane < 3; ++plane)
                    for (int y = 0; y < (plane ? ch : h); ++y)
                        for (int x = 0; x < (plane ? cw : w); ++x) {
                            const int d = std::abs(sample(*ours, plane, x, y) - sample(*theirs, plane, x, y));
                            a.largest = std::max(a.largest, d);
                            a.mean += d;
                            ++count;
                        }
                a.mean /= count;
                EXPECT_LE(a.largest, largestDifference);
                EXPECT_LE(a.mean, meanDifference);
            }
        }
    }
}

#include "platform/media/PictureConversion.h"

extern "C" {
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "platform/media/MediaError.h"
#include "platform/media/Threads.h"

namespace orv::media::detail {

namespace {

// Pictures below this many pixels are scaled on the calling thread alone.
constexpr int threadedConversionPixels = 640 * 360;

// Limited-range black in every plane of a planar YUV frame of 8 or more bits.
void fillBlack(AVFrame* frame) {
    const AVPixFmtDescriptor* format = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
    const int bits = format->comp[0].depth;
    for (int plane = 0; plane < 3; ++plane) {
        const int value = (plane == 0 ? 16 : 128) << (bits - 8);
        const int width = plane == 0 ? frame->width : AV_CEIL_RSHIFT(frame->width, format->log2_chroma_w);
        const int height = plane == 0 ? frame->height : AV_CEIL_RSHIFT(frame->height, format->log2_chroma_h);
        for (int y = 0; y < height; ++y) {
            std::uint8_t* row = frame->data[plane] + static_cast<std::ptrdiff_t>(y) * frame->linesize[plane];
            if (bits == 8) {
                std::memset(row, value, static_cast<std::size_t>(width));
            } else {
                auto* wide = reinterpret_cast<std::uint16_t*>(row);
                std::fill(wide, wide + width, static_cast<std::uint16_t>(value));
            }
        }
    }
}

[[noreturn]] void failScaling(const std::string& reason) {
    throw MediaError(MediaError::Code::encode, "the picture could not be converted: " + reason);
}

}  // namespace

void allocateVideoFrame(AVFrame* frame, AVPixelFormat format, int width, int height) {
    frame->format = format;
    frame->width = width;
    frame->height = height;
    frame->color_primaries = AVCOL_PRI_BT709;
    frame->color_trc = AVCOL_TRC_BT709;
    frame->colorspace = AVCOL_SPC_BT709;
    frame->color_range = AVCOL_RANGE_MPEG;
    if (av_frame_get_buffer(frame, 0) < 0) throw std::bad_alloc();
}

// BGRA or RGBA to 8-bit 4:2:0, limited range, BT.709, at the same size:
// chroma from the mean of each 2 × 2 block. swscale has no direct path for
// this and spends about 6 ms of one core on a 1080p frame; this loop is
// memory-bound and runs on the pool's threads. Coefficients are the BT.709
// ones scaled by 219/255 (luma) and 224/255 (chroma), in 16-bit fixed point.
void rgbToYUV420(const PixelBuffer& source, AVFrame* target) {
    const bool rgba = source.format == PixelFormat::rgba8;
    const int r = rgba ? 0 : 2, b = rgba ? 2 : 0;
    const int width = source.width, height = source.height;
    tbb::parallel_for(tbb::blocked_range<int>(0, (height + 1) / 2), [&](const tbb::blocked_range<int>& pairs) {
        for (int pair = pairs.begin(); pair != pairs.end(); ++pair) {
            const int y0 = 2 * pair, y1 = std::min(y0 + 1, height - 1);
            const std::uint8_t* rows[2] = {source.row(y0), source.row(y1)};
            std::uint8_t* luma[2] = {target->data[0] + static_cast<std::ptrdiff_t>(y0) * target->linesize[0],
                                     target->data[0] + static_cast<std::ptrdiff_t>(y1) * target->linesize[0]};
            std::uint8_t* cb = target->data[1] + static_cast<std::ptrdiff_t>(pair) * target->linesize[1];
            std::uint8_t* cr = target->data[2] + static_cast<std::ptrdiff_t>(pair) * target->linesize[2];
            for (int x0 = 0; x0 < width; x0 += 2) {
                const int x1 = std::min(x0 + 1, width - 1);
                int sumR = 0, sumG = 0, sumB = 0;
                for (int line = 0; line < 2; ++line) {
                    for (int x : {x0, x1}) {
                        const std::uint8_t* p = rows[line] + 4 * x;
                        const int red = p[r], green = p[1], blue = p[b];
                        luma[line][x] = static_cast<std::uint8_t>((11966 * red + 40254 * green + 4064 * blue + (16 << 16) + 32768) >> 16);
                        sumR += red;
                        sumG += green;
                        sumB += blue;
                    }
                }
                // Sums of four pixels: divide by 4 along with the fixed point.
                cb[x0 / 2] = static_cast<std::uint8_t>((-6596 * sumR - 22189 * sumG + 28785 * sumB + (128 << 18) + (1 << 17)) >> 18);
                cr[x0 / 2] = static_cast<std::uint8_t>((28785 * sumR - 26145 * sumG - 2640 * sumB + (128 << 18) + (1 << 17)) >> 18);
            }
        }
    });
}

void PictureConverter::prepareScaler(const PixelBuffer& source, int targetWidth, int targetHeight) {
    const int format = source.format == PixelFormat::rgba8 ? AV_PIX_FMT_RGBA : AV_PIX_FMT_BGRA;
    if (scaler_ && scalerWidth_ == source.width && scalerHeight_ == source.height && scalerFormat_ == format &&
        scalerTargetWidth_ == targetWidth && scalerTargetHeight_ == targetHeight)
        return;
    scaler_.reset(sws_alloc_context());
    if (!scaler_) throw std::bad_alloc();
    SwsContext* s = scaler_.get();
    const bool sameSize = source.width == targetWidth && source.height == targetHeight;
    av_opt_set_int(s, "srcw", source.width, 0);
    av_opt_set_int(s, "srch", source.height, 0);
    av_opt_set_int(s, "src_format", format, 0);
    av_opt_set_int(s, "dstw", targetWidth, 0);
    av_opt_set_int(s, "dsth", targetHeight, 0);
    av_opt_set_int(s, "dst_format", pixelFormat_, 0);
    av_opt_set_int(s, "sws_flags", sameSize ? SWS_BILINEAR : SWS_BICUBIC, 0);
    av_opt_set_int(s, "threads", static_cast<std::int64_t>(targetWidth) * targetHeight >= threadedConversionPixels ? poolThreads() : 1, 0);
    const int result = sws_init_context(s, nullptr, nullptr);
    if (result < 0) {
        scaler_.reset();
        failScaling(errorText(result));
    }
    const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
    sws_setColorspaceDetails(s, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
    scalerWidth_ = source.width;
    scalerHeight_ = source.height;
    scalerTargetWidth_ = targetWidth;
    scalerTargetHeight_ = targetHeight;
    scalerFormat_ = format;
}

void PictureConverter::convertInto(const PixelBuffer& source, AVFrame* target) {
    const int outWidth = target->width, outHeight = target->height;
    int fitWidth = outWidth, fitHeight = outHeight;
    if (source.width != outWidth || source.height != outHeight) {
        const double scale = std::min(static_cast<double>(outWidth) / source.width,
                                      static_cast<double>(outHeight) / source.height);
        fitWidth = std::clamp(static_cast<int>(std::lround(source.width * scale / 2)) * 2, 2, outWidth);
        fitHeight = std::clamp(static_cast<int>(std::lround(source.height * scale / 2)) * 2, 2, outHeight);
        if (std::abs(fitWidth - outWidth) <= 2 && std::abs(fitHeight - outHeight) <= 2) {
            fitWidth = outWidth;
            fitHeight = outHeight;
        }
    }
    if (source.width == outWidth && source.height == outHeight && pixelFormat_ == AV_PIX_FMT_YUV420P) {
        rgbToYUV420(source, target);
        return;
    }
    prepareScaler(source, fitWidth, fitHeight);
    if (fitWidth == outWidth && fitHeight == outHeight) {
        FramePtr input = frameOver(source);
        const int result = sws_scale_frame(scaler_.get(), target, input.get());
        if (result < 0) failScaling(errorText(result));
        return;
    }
    // Letterbox: scale into the centred rectangle of a black frame, at even
    // offsets so chroma samples line up.
    fillBlack(target);
    const AVPixFmtDescriptor* format = av_pix_fmt_desc_get(pixelFormat_);
    const int bytesPerSample = format->comp[0].depth > 8 ? 2 : 1;
    const int x = (outWidth - fitWidth) / 2 / 2 * 2;
    const int y = (outHeight - fitHeight) / 2 / 2 * 2;
    std::uint8_t* planes[4] = {};
    int strides[4] = {};
    for (int plane = 0; plane < 3; ++plane) {
        const int px = plane == 0 ? x : x >> format->log2_chroma_w;
        const int py = plane == 0 ? y : y >> format->log2_chroma_h;
        planes[plane] = target->data[plane] + static_cast<std::ptrdiff_t>(py) * target->linesize[plane] + px * bytesPerSample;
        strides[plane] = target->linesize[plane];
    }
    const std::uint8_t* sourcePlanes[1] = {source.data()};
    const int sourceStrides[1] = {source.bytesPerRow};
    const int rows = sws_scale(scaler_.get(), sourcePlanes, sourceStrides, 0, source.height, planes, strides);
    if (rows < 0) failScaling(errorText(rows));
    if (rows != fitHeight) failScaling("the scaler gave " + std::to_string(rows) + " of " + std::to_string(fitHeight) + " rows");
}

}  // namespace orv::media::detail

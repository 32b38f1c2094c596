/*
 * Converts 8-bit four-channel pictures into planar YUV encoder frames, and halves decoded 8-bit
 * 4:2:0 frames into four-channel buffers. convertInto picks one of three paths. A 4:2:0 source is
 * copied plane by plane. A same-size picture into an 8-bit 4:2:0 target goes through the
 * fixed-point rgbToYUV420 loops, split over TBB. Anything else goes through the swscale context
 * that prepareScaler caches in the converter, either over the whole frame or into a centred
 * rectangle of a frame first painted by fillBlack. halveYUV420 computes its matrix once with
 * halvingCoefficients and then runs halveRow for each output row.
 */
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

// Hot loops get an AVX2 (x86-64-v3) clone chosen at run time; the rest of
// the binary keeps the baseline instruction set.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && !defined(__SANITIZE_ADDRESS__)
#define ORV_MEDIA_HOT __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define ORV_MEDIA_HOT
#endif

namespace orv::media::detail {

namespace {

// Pictures below this many pixels are scaled on the calling thread alone.
constexpr int threadedConversionPixels = 640 * 360;

// Limited-range black in every plane of a planar YUV frame of 8 or more bits.
void fillBlack(AVFrame* frame) {
    // Sample depth comes from the frame's own format, so the black level scales with it. For
    // 10-bit, luma is 16 << 2 = 64 and chroma is 128 << 2 = 512. Only the first three planes are
    // touched.
    const AVPixFmtDescriptor* format = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
    const int bits = format->comp[0].depth;
    for (int plane = 0; plane < 3; ++plane) {
        const int value = (plane == 0 ? 16 : 128) << (bits - 8);
        // Chroma sizes round up, so an odd width keeps its last column: 1919 wide with
        // log2_chroma_w 1 gives 960 chroma samples.
        const int width = plane == 0 ? frame->width : AV_CEIL_RSHIFT(frame->width, format->log2_chroma_w);
        const int height = plane == 0 ? frame->height : AV_CEIL_RSHIFT(frame->height, format->log2_chroma_h);
        for (int y = 0; y < height; ++y) {
            std::uint8_t* row = frame->data[plane] + static_cast<std::ptrdiff_t>(y) * frame->linesize[plane];
            // 8-bit samples are single bytes; deeper formats hold each sample in two bytes,
            // written as native 16-bit values.
            if (bits == 8) {
                std::memset(row, value, static_cast<std::size_t>(width));
            } else {
                auto* wide = reinterpret_cast<std::uint16_t*>(row);
                std::fill(wide, wide + width, static_cast<std::uint16_t>(value));
            }
        }
    }
}

// Y'CbCr to R'G'B' in 16-bit fixed point: luma per sum of a 2 × 2 block
// (its black level counted four times), chroma per difference from 128.
struct HalvingCoefficients {
    // luma multiplies a sum of four luma samples, so it carries the divide by 4. lumaBlack is
    // subtracted from that sum first. The other four multiply Cb or Cr minus 128. All are 16.16
    // fixed point.
    int luma = 0, lumaBlack = 0, crToR = 0, cbToG = 0, crToG = 0, cbToB = 0;
};

HalvingCoefficients halvingCoefficients(const AVFrame& frame) {
    // Any colorspace not listed below, untagged included, keeps these BT.709 weights.
    double kr = 0.2126, kb = 0.0722;  // BT.709, also for untagged video
    switch (frame.colorspace) {
        case AVCOL_SPC_BT470BG:
        case AVCOL_SPC_SMPTE170M:
        case AVCOL_SPC_SMPTE240M: kr = 0.299, kb = 0.114; break;
        case AVCOL_SPC_BT2020_NCL:
        case AVCOL_SPC_BT2020_CL: kr = 0.2627, kb = 0.0593; break;
        default: break;
    }
    // YUVJ420P counts as full range even when color_range is left unset.
    const bool fullRange = frame.color_range == AVCOL_RANGE_JPEG || frame.format == AV_PIX_FMT_YUVJ420P;
    // Limited range stretches 219 luma steps and 224 chroma steps onto 255.
    const double lumaScale = fullRange ? 1.0 : 255.0 / 219.0, chromaScale = fullRange ? 1.0 : 255.0 / 224.0;
    const double kg = 1 - kr - kb, unit = 1 << 16;
    // Rounds to 16.16 fixed point. For limited-range luma, 255 / 219 / 4 ≈ 0.2911 becomes 19077.
    auto fixed = [&](double v) { return static_cast<int>(std::lround(v * unit)); };
    HalvingCoefficients k;
    k.luma = fixed(lumaScale / 4);
    k.lumaBlack = fullRange ? 0 : 4 * 16;
    k.crToR = fixed(2 * (1 - kr) * chromaScale);
    // Green gets negative contributions from both Cb and Cr, weighted by the other two primaries
    // over kg.
    k.cbToG = fixed(-2 * kb * (1 - kb) / kg * chromaScale);
    k.crToG = fixed(-2 * kr * (1 - kr) / kg * chromaScale);
    k.cbToB = fixed(2 * (1 - kb) * chromaScale);
    return k;
}

// Rounds a 16.16 value to the nearest integer (the 1 << 15 adds one half) and clamps it to 0–255.
// For example, 32767 gives 0 and 32768 gives 1.
inline std::uint32_t clampedByte(int fixed16) {
    const int v = (fixed16 + (1 << 15)) >> 16;
    return static_cast<std::uint32_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// One output row from two luma rows and one row of each chroma plane.
template <int RedShift, int BlueShift>
ORV_MEDIA_HOT void halveRow(const std::uint8_t* __restrict luma0, const std::uint8_t* __restrict luma1,
                            const std::uint8_t* __restrict cb, const std::uint8_t* __restrict cr, int width,
                            HalvingCoefficients k, std::uint32_t* __restrict out) {
    // Output pixel x reads luma columns 2x and 2x + 1 from both rows, and chroma column x, since
    // at half size chroma has one sample per output pixel.
    for (int x = 0; x < width; ++x) {
        const int sum = luma0[2 * x] + luma0[2 * x + 1] + luma1[2 * x] + luma1[2 * x + 1];
        // For limited-range white, the sum is 4 × 235 = 940, and (940 − 64) × 19077 rounds to 255.
        // Black gives 0.
        const int y = (sum - k.lumaBlack) * k.luma;
        const int u = cb[x] - 128, v = cr[x] - 128;
        const std::uint32_t red = clampedByte(y + k.crToR * v);
        const std::uint32_t green = clampedByte(y + k.cbToG * u + k.crToG * v);
        const std::uint32_t blue = clampedByte(y + k.cbToB * u);
        // With RedShift 0 and BlueShift 16, red lands in the lowest byte, which is the first in
        // memory on a little-endian host. Alpha is always 255.
        out[x] = (red << RedShift) | (green << 8) | (blue << BlueShift) | 0xFF000000u;
    }
}

[[noreturn]] void failScaling(const std::string& reason) {
    throw MediaError(MediaError::Code::encode, "the picture could not be converted: " + reason);
}

}  // namespace

// Format, size and tags must be set before av_frame_get_buffer, which sizes the planes from them;
// align 0 lets libavutil pick the alignment. Every failure is reported as std::bad_alloc, whatever
// the error code.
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

namespace {

// Luma of one row of BGRA or RGBA pixels.
template <int R, int B>
ORV_MEDIA_HOT void lumaRow(const std::uint8_t* __restrict pixels, int width, std::uint8_t* __restrict luma) {
    // memcpy reads each 4-byte pixel without alignment or aliasing assumptions. Byte R or B is
    // picked by shifting, which matches memory order on a little-endian host; green is always byte
    // 1.
    for (int x = 0; x < width; ++x) {
        std::uint32_t p;
        std::memcpy(&p, pixels + 4 * x, 4);
        const int red = (p >> (8 * R)) & 255, green = (p >> 8) & 255, blue = (p >> (8 * B)) & 255;
        // The weights are BT.709's 0.2126, 0.7152 and 0.0722, times 219/255, times 65536, plus the
        // 16 black offset and a rounding half. White (255, 255, 255) gives 235 and black gives 16.
        luma[x] = static_cast<std::uint8_t>((11966 * red + 40254 * green + 4064 * blue + (16 << 16) + 32768) >> 16);
    }
}

// Cb and Cr of `pairs` 2 × 2 blocks of two rows.
template <int R, int B>
ORV_MEDIA_HOT void chromaRow(const std::uint8_t* __restrict row0, const std::uint8_t* __restrict row1, int pairs,
                             std::uint8_t* __restrict cb, std::uint8_t* __restrict cr) {
    for (int x = 0; x < pairs; ++x) {
        std::uint32_t p[4];
        std::memcpy(&p[0], row0 + 8 * x, 4);
        std::memcpy(&p[1], row0 + 8 * x + 4, 4);
        std::memcpy(&p[2], row1 + 8 * x, 4);
        std::memcpy(&p[3], row1 + 8 * x + 4, 4);
        int sumR = 0, sumG = 0, sumB = 0;
        for (const std::uint32_t q : p) {
            sumR += (q >> (8 * R)) & 255;
            sumG += (q >> 8) & 255;
            sumB += (q >> (8 * B)) & 255;
        }
        // Sums of four pixels: divide by 4 along with the fixed point.
        cb[x] = static_cast<std::uint8_t>((-6596 * sumR - 22189 * sumG + 28785 * sumB + (128 << 18) + (1 << 17)) >> 18);
        cr[x] = static_cast<std::uint8_t>((28785 * sumR - 26145 * sumG - 2640 * sumB + (128 << 18) + (1 << 17)) >> 18);
    }
}

template <int R, int B>
void rgbToYUV420Rows(const PixelBuffer& source, AVFrame* target, int firstPair, int endPair) {
    // pairs counts whole 2 × 2 blocks per row; an odd last column is handled after chromaRow.
    const int width = source.width, height = source.height, pairs = width / 2;
    for (int pair = firstPair; pair != endPair; ++pair) {
        // With an odd height, the last pair has y1 clamped to y0, so that row's chroma comes from
        // the same row twice.
        const int y0 = 2 * pair, y1 = std::min(y0 + 1, height - 1);
        const std::uint8_t* rows[2] = {source.row(y0), source.row(y1)};
        std::uint8_t* cb = target->data[1] + static_cast<std::ptrdiff_t>(pair) * target->linesize[1];
        std::uint8_t* cr = target->data[2] + static_cast<std::ptrdiff_t>(pair) * target->linesize[2];
        lumaRow<R, B>(rows[0], width, target->data[0] + static_cast<std::ptrdiff_t>(y0) * target->linesize[0]);
        // Skipped when the rows coincide, so the last luma row is written once.
        if (y1 != y0) lumaRow<R, B>(rows[1], width, target->data[0] + static_cast<std::ptrdiff_t>(y1) * target->linesize[0]);
        chromaRow<R, B>(rows[0], rows[1], pairs, cb, cr);
        if (width % 2) {
            // The odd last column counts twice.
            const std::uint8_t* a = rows[0] + 4 * (width - 1);
            const std::uint8_t* b = rows[1] + 4 * (width - 1);
            // Doubling the column's two pixels makes a four-sample sum, so the same >> 18 formula
            // applies.
            const int sumR = 2 * (a[R] + b[R]), sumG = 2 * (a[1] + b[1]), sumB = 2 * (a[B] + b[B]);
            cb[pairs] = static_cast<std::uint8_t>((-6596 * sumR - 22189 * sumG + 28785 * sumB + (128 << 18) + (1 << 17)) >> 18);
            cr[pairs] = static_cast<std::uint8_t>((28785 * sumR - 26145 * sumG - 2640 * sumB + (128 << 18) + (1 << 17)) >> 18);
        }
    }
}

}  // namespace

// BGRA or RGBA to 8-bit 4:2:0, limited range, BT.709, at the same size:
// chroma from the mean of each 2 × 2 block. swscale has no direct path for
// this and spends about 6 ms of one core on a 1080p frame; these loops are
// memory-bound, vectorised and run on the pool's threads. Coefficients are
// the BT.709 ones scaled by 219/255 (luma) and 224/255 (chroma), in 16-bit
// fixed point.
void rgbToYUV420(const PixelBuffer& source, AVFrame* target) {
    const bool rgba = source.format == PixelFormat::rgba8;
    // Work is split by row pairs, e.g. height 1081 gives 541 pairs, in chunks of at least 4. Each
    // pair writes its own luma rows and one chroma row, so no two tasks write the same bytes.
    tbb::parallel_for(tbb::blocked_range<int>(0, (source.height + 1) / 2, 4), [&](const tbb::blocked_range<int>& pairs) {
        // RGBA has red at byte 0 and blue at byte 2; BGRA has them the other way round.
        if (rgba) rgbToYUV420Rows<0, 2>(source, target, pairs.begin(), pairs.end());
        else rgbToYUV420Rows<2, 0>(source, target, pairs.begin(), pairs.end());
    });
}

bool halveYUV420(const AVFrame& source, const PixelBuffer& target) {
    // Every check runs before any write, so returning false leaves the target untouched.
    if (source.format != AV_PIX_FMT_YUV420P && source.format != AV_PIX_FMT_YUVJ420P) return false;
    // Demands exactly half size, so a source of odd width or height (e.g. 1921) never takes this
    // path.
    if (target.empty() || 2 * target.width != source.width || 2 * target.height != source.height) return false;
    if (!source.data[0] || !source.data[1] || !source.data[2]) return false;
    const HalvingCoefficients k = halvingCoefficients(source);
    const bool rgba = target.format == PixelFormat::rgba8;
    // Output row y reads luma rows 2y and 2y + 1 and chroma row y; tasks write disjoint output
    // rows.
    tbb::parallel_for(tbb::blocked_range<int>(0, target.height, 8), [&](const tbb::blocked_range<int>& rows) {
        for (int y = rows.begin(); y != rows.end(); ++y) {
            const std::uint8_t* luma0 = source.data[0] + static_cast<std::ptrdiff_t>(2 * y) * source.linesize[0];
            const std::uint8_t* luma1 = luma0 + source.linesize[0];
            const std::uint8_t* cb = source.data[1] + static_cast<std::ptrdiff_t>(y) * source.linesize[1];
            const std::uint8_t* cr = source.data[2] + static_cast<std::ptrdiff_t>(y) * source.linesize[2];
            auto* out = reinterpret_cast<std::uint32_t*>(target.row(y));
            if (rgba) halveRow<0, 16>(luma0, luma1, cb, cr, target.width, k, out);
            else halveRow<16, 0>(luma0, luma1, cb, cr, target.width, k, out);
        }
    });
    return true;
}

std::shared_ptr<AVFrame> wrapYUV420(const PixelBuffer& picture) {
    // The frame is released with av_frame_free when the last shared_ptr copy goes.
    std::shared_ptr<AVFrame> frame(av_frame_alloc(), [](AVFrame* f) { av_frame_free(&f); });
    if (!frame) throw std::bad_alloc();
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = picture.width;
    frame->height = picture.height;
    frame->color_primaries = AVCOL_PRI_BT709;
    frame->color_trc = AVCOL_TRC_BT709;
    frame->colorspace = AVCOL_SPC_BT709;
    frame->color_range = AVCOL_RANGE_MPEG;
    // A heap copy of the picture's shared_ptr becomes the buffer's opaque pointer, and the free
    // callback deletes it, so the pixels stay alive while any reference to buf[0] exists. If
    // av_buffer_create fails, the copy is deleted here instead.
    auto* owner = new std::shared_ptr<std::uint8_t[]>(picture.storage);
    // One buffer spans byteCount(), which covers all three planes, so buf[0] backs data[0],
    // data[1] and data[2].
    frame->buf[0] = av_buffer_create(
        picture.data(), static_cast<int>(picture.byteCount()),
        [](void* opaque, std::uint8_t*) { delete static_cast<std::shared_ptr<std::uint8_t[]>*>(opaque); }, owner, 0);
    if (!frame->buf[0]) {
        delete owner;
        throw std::bad_alloc();
    }
    // Plane pointers and strides come from the picture's 64-byte-padded layout, so nothing is
    // copied.
    for (int plane = 0; plane < 3; ++plane) {
        frame->data[plane] = picture.plane(plane);
        frame->linesize[plane] = picture.planeBytesPerRow(plane);
    }
    return frame;
}

// The cached context is reused when source size, source format and target size all match;
// pixelFormat_ never changes after construction, so it is not part of the key.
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
    // Bilinear when only the format changes, bicubic when resizing.
    av_opt_set_int(s, "sws_flags", sameSize ? SWS_BILINEAR : SWS_BICUBIC, 0);
    // 1280 × 720 = 921600 meets the 640 × 360 = 230400 threshold and uses the pool's threads,
    // while 320 × 240 runs on one. The 64-bit product avoids int overflow.
    av_opt_set_int(s, "threads", static_cast<std::int64_t>(targetWidth) * targetHeight >= threadedConversionPixels ? poolThreads() : 1, 0);
    const int result = sws_init_context(s, nullptr, nullptr);
    // Dropping the context before throwing means the next call rebuilds it instead of matching
    // stale size fields.
    if (result < 0) {
        scaler_.reset();
        failScaling(errorText(result));
    }
    const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
    // Both matrices are BT.709, with a full-range RGB source (1) and a limited-range YUV
    // destination (0). Brightness is 0, and contrast and saturation are unity in 16.16.
    sws_setColorspaceDetails(s, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
    scalerWidth_ = source.width;
    scalerHeight_ = source.height;
    scalerTargetWidth_ = targetWidth;
    scalerTargetHeight_ = targetHeight;
    scalerFormat_ = format;
}

void PictureConverter::convertInto(const PixelBuffer& source, AVFrame* target) {
    const int outWidth = target->width, outHeight = target->height;
    if (source.format == PixelFormat::yuv420) {
        // A 4:2:0 source is never scaled: it needs an 8-bit 4:2:0 target of exactly its size.
        if (target->format != AV_PIX_FMT_YUV420P || source.width != outWidth || source.height != outHeight)
            failScaling("a 4:2:0 picture of " + std::to_string(source.width) + " × " + std::to_string(source.height) +
                        " cannot be encoded at " + std::to_string(outWidth) + " × " + std::to_string(outHeight));
        for (int plane = 0; plane < 3; ++plane) {
            // Chroma planes are half size rounded up, e.g. 1921 wide gives 961 bytes. Copying row
            // by row is needed because the picture's 64-byte-padded strides differ from the
            // frame's linesize.
            const int rows = plane ? (outHeight + 1) / 2 : outHeight, bytes = plane ? (outWidth + 1) / 2 : outWidth;
            for (int y = 0; y < rows; ++y)
                std::memcpy(target->data[plane] + static_cast<std::ptrdiff_t>(y) * target->linesize[plane],
                            source.plane(plane) + static_cast<std::ptrdiff_t>(y) * source.planeBytesPerRow(plane),
                            static_cast<std::size_t>(bytes));
        }
        return;
    }
    int fitWidth = outWidth, fitHeight = outHeight;
    if (source.width != outWidth || source.height != outHeight) {
        // The smaller ratio keeps the aspect ratio. For 1440 × 1080 into 1920 × 1080, the scale is
        // 1 and the fit is 1440 × 1080.
        const double scale = std::min(static_cast<double>(outWidth) / source.width,
                                      static_cast<double>(outHeight) / source.height);
        // Sizes are rounded to even values and kept within 2 and the output size.
        fitWidth = std::clamp(static_cast<int>(std::lround(source.width * scale / 2)) * 2, 2, outWidth);
        fitHeight = std::clamp(static_cast<int>(std::lround(source.height * scale / 2)) * 2, 2, outHeight);
        // When the fit is within 2 pixels of the frame in both directions, the picture is
        // stretched to fill the frame rather than leaving a band this thin. For example, 1918 ×
        // 1080 is drawn at 1920 × 1080.
        if (std::abs(fitWidth - outWidth) <= 2 && std::abs(fitHeight - outHeight) <= 2) {
            fitWidth = outWidth;
            fitHeight = outHeight;
        }
    }
    // The fast loops need a same-size source and an 8-bit 4:2:0 target; other target formats, such
    // as 10-bit 4:2:2, use the scaler.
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
    // Half the margin, rounded down to even: (1920 − 1440) / 2 = 240 stays 240, while a margin
    // giving 241 becomes 240.
    const int x = (outWidth - fitWidth) / 2 / 2 * 2;
    const int y = (outHeight - fitHeight) / 2 / 2 * 2;
    std::uint8_t* planes[4] = {};
    int strides[4] = {};
    for (int plane = 0; plane < 3; ++plane) {
        // Chroma offsets shift by the subsampling, so 4:2:2 halves x but keeps y.
        const int px = plane == 0 ? x : x >> format->log2_chroma_w;
        const int py = plane == 0 ? y : y >> format->log2_chroma_h;
        planes[plane] = target->data[plane] + static_cast<std::ptrdiff_t>(py) * target->linesize[plane] + px * bytesPerSample;
        strides[plane] = target->linesize[plane];
    }
    const std::uint8_t* sourcePlanes[1] = {source.data()};
    const int sourceStrides[1] = {source.bytesPerRow};
    // The source is one packed plane; the destination pointers start at the rectangle's corner and
    // keep the frame's full strides, so rows land inside the black frame.
    const int rows = sws_scale(scaler_.get(), sourcePlanes, sourceStrides, 0, source.height, planes, strides);
    if (rows < 0) failScaling(errorText(rows));
    // A short row count is treated as a failure as well.
    if (rows != fitHeight) failScaling("the scaler gave " + std::to_string(rows) + " of " + std::to_string(fitHeight) + " rows");
}

}  // namespace orv::media::detail

#pragma once
// 8-bit pixel buffers: decoded source frames, compositor output, writer
// input. Four-channel pictures, or 4:2:0 Y'CbCr for a video encoder (the
// compositor's output when an export draws straight into the encoder's
// format). Rows run top to bottom; each row starts 64-byte aligned.
// A PixelBuffer is a reference-counted handle: copies share the same pixels;
// whoever writes into one must own it alone (a new buffer
// from make() or a pool). Colour tags say how the RGB values are to be read.
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace orv::media {

enum class PixelFormat : std::uint8_t {
    bgra8,   // bytes B, G, R, A (32BGRA)
    rgba8,   // bytes R, G, B, A
    yuv420,  // planes Y, Cb, Cr; chroma (width + 1) / 2 × (height + 1) / 2; BT.709 limited range
};

enum class ColorPrimaries : std::uint8_t { unspecified, bt709, bt601, bt2020 };
enum class TransferFunction : std::uint8_t { unspecified, bt709, srgb, linear };
enum class YCbCrMatrix : std::uint8_t { unspecified, bt709, bt601, bt2020 };

struct ColorTags {
    ColorPrimaries primaries = ColorPrimaries::bt709;
    TransferFunction transfer = TransferFunction::bt709;
    YCbCrMatrix matrix = YCbCrMatrix::bt709;
    friend bool operator==(const ColorTags&, const ColorTags&) = default;
};

struct PixelBuffer {
    int width = 0;
    int height = 0;
    int bytesPerRow = 0;  // of the pixels, or of the luma plane of a 4:2:0 picture
    PixelFormat format = PixelFormat::bgra8;
    ColorTags tags;                          // BT.709 unless the source says otherwise
    std::shared_ptr<std::uint8_t[]> storage;  // byteCount() bytes

    // A new buffer with every byte 0 (transparent black in four channels).
    // Throws std::bad_alloc; sizes below 1 give an empty buffer.
    static PixelBuffer make(int width, int height, PixelFormat format = PixelFormat::bgra8);

    bool empty() const { return !storage || width <= 0 || height <= 0; }
    std::uint8_t* data() const { return storage.get(); }
    std::uint8_t* row(int y) const { return storage.get() + static_cast<std::ptrdiff_t>(y) * bytesPerRow; }
    std::size_t byteCount() const { return byteCount(width, height, format); }

    // Plane 0 of every picture is its pixels (or luma); a 4:2:0 picture also
    // has plane 1 (Cb) and 2 (Cr).
    std::uint8_t* plane(int index) const;
    int planeBytesPerRow(int index) const;

    // A new buffer with the same pixels (a deep copy).
    PixelBuffer copy() const;

    static int alignedBytesPerRow(int width, PixelFormat format = PixelFormat::bgra8) {
        return (width * (format == PixelFormat::yuv420 ? 1 : 4) + 63) / 64 * 64;
    }
    static std::size_t byteCount(int width, int height, PixelFormat format);
};

// Recycles buffers of one size and format so that frame loops do not allocate
// (large allocations fault in fresh pages every time). Thread-safe; buffers
// may outlive the pool. Buffers from a pool are not cleared.
class PixelBufferPool {
public:
    PixelBufferPool(int width, int height, PixelFormat format = PixelFormat::bgra8, std::size_t keep = 8);
    PixelBuffer make();
    int width() const { return width_; }
    int height() const { return height_; }
    PixelFormat format() const { return format_; }

private:
    struct Core;
    int width_ = 0;
    int height_ = 0;
    PixelFormat format_ = PixelFormat::bgra8;
    std::shared_ptr<Core> core_;
};

}  // namespace orv::media

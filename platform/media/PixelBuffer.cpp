/*
 * Lays out and allocates 64-byte-aligned pixel memory. Packed pixels, or luma, come first as
 * height rows of bytesPerRow; a 4:2:0 buffer follows them with a Cb plane and then a Cr plane,
 * each of (height + 1) / 2 rows padded to 64 bytes. byteCount and plane compute the same layout.
 * make zero-fills a new allocation and copy duplicates the bytes. PixelBufferPool hands out
 * uncleared memory whose deleter returns it to a shared free list.
 */
#include "platform/media/PixelBuffer.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace orv::media {

namespace {

std::uint8_t* allocate(std::size_t bytes) {
    // aligned_alloc needs a size that is a multiple of the alignment: 100 bytes becomes 128, and 0
    // becomes 64.
    const std::size_t rounded = (bytes + 63) / 64 * 64;
    void* memory = std::aligned_alloc(64, rounded == 0 ? 64 : rounded);
    if (!memory) throw std::bad_alloc();
    return static_cast<std::uint8_t*>(memory);
}

// Half the width rounded up, then padded to 64 bytes: width 1921 gives 961, padded to 1024.
int chromaBytesPerRow(int width) { return ((width + 1) / 2 + 63) / 64 * 64; }

}  // namespace

std::size_t PixelBuffer::byteCount(int width, int height, PixelFormat format) {
    if (width <= 0 || height <= 0) return 0;
    const std::size_t rows = static_cast<std::size_t>(height) * static_cast<std::size_t>(alignedBytesPerRow(width, format));
    if (format != PixelFormat::yuv420) return rows;
    // For 1920 × 1080 4:2:0, luma is 1920 × 1080 = 2073600 bytes and the two chroma planes add 2 ×
    // 540 × 1024 = 1105920.
    return rows + 2 * static_cast<std::size_t>((height + 1) / 2) * static_cast<std::size_t>(chromaBytesPerRow(width));
}

std::uint8_t* PixelBuffer::plane(int index) const {
    // Four-channel formats have only plane 0; any other index gives nullptr.
    if (index == 0 || format != PixelFormat::yuv420) return index == 0 ? data() : nullptr;
    if (index > 2 || !storage) return nullptr;
    // The Cb offset is computed from the stored bytesPerRow, which matches byteCount only while
    // bytesPerRow keeps its aligned value.
    const std::size_t luma = static_cast<std::size_t>(height) * static_cast<std::size_t>(bytesPerRow);
    const std::size_t chroma = static_cast<std::size_t>((height + 1) / 2) * static_cast<std::size_t>(chromaBytesPerRow(width));
    return data() + luma + static_cast<std::size_t>(index - 1) * chroma;
}

int PixelBuffer::planeBytesPerRow(int index) const {
    if (index == 0) return bytesPerRow;
    return format == PixelFormat::yuv420 && index <= 2 ? chromaBytesPerRow(width) : 0;
}

PixelBuffer PixelBuffer::make(int width, int height, PixelFormat format) {
    PixelBuffer buffer;
    if (width <= 0 || height <= 0) return buffer;
    buffer.width = width;
    buffer.height = height;
    buffer.format = format;
    buffer.bytesPerRow = alignedBytesPerRow(width, format);
    std::uint8_t* memory = allocate(buffer.byteCount());
    std::memset(memory, 0, buffer.byteCount());
    buffer.storage = std::shared_ptr<std::uint8_t[]>(memory, [](std::uint8_t* p) { std::free(p); });
    return buffer;
}

PixelBuffer PixelBuffer::copy() const {
    // Size, format and tags carry over; only the storage is replaced.
    PixelBuffer result = *this;
    if (empty()) return result;
    std::uint8_t* memory = allocate(byteCount());
    std::memcpy(memory, data(), byteCount());
    result.storage = std::shared_ptr<std::uint8_t[]>(memory, [](std::uint8_t* p) { std::free(p); });
    return result;
}

struct PixelBufferPool::Core {
    std::mutex lock;
    std::vector<std::uint8_t*> free;
    // The upper limit on how many freed allocations the pool holds for reuse.
    std::size_t keep = 8;
    ~Core() {
        for (std::uint8_t* memory : free) std::free(memory);
    }
};

PixelBufferPool::PixelBufferPool(int width, int height, PixelFormat format, std::size_t keep)
    : width_(width), height_(height), format_(format), core_(std::make_shared<Core>()) {
    core_->keep = keep;
}

PixelBuffer PixelBufferPool::make() {
    PixelBuffer buffer;
    if (width_ <= 0 || height_ <= 0) return buffer;
    buffer.width = width_;
    buffer.height = height_;
    buffer.format = format_;
    buffer.bytesPerRow = PixelBuffer::alignedBytesPerRow(width_, format_);
    std::uint8_t* memory = nullptr;
    {
        std::lock_guard guard(core_->lock);
        if (!core_->free.empty()) {
            memory = core_->free.back();
            core_->free.pop_back();
        }
    }
    // Recycled memory keeps its old pixels; only a fresh allocation comes from allocate.
    if (!memory) memory = allocate(buffer.byteCount());
    // The deleter holds only a weak reference, so buffers do not keep the pool's Core alive. Once
    // the Core is gone, or its free list holds keep entries, the memory is freed instead of
    // recycled.
    std::weak_ptr<Core> weak = core_;
    buffer.storage = std::shared_ptr<std::uint8_t[]>(memory, [weak](std::uint8_t* p) {
        if (auto core = weak.lock()) {
            std::lock_guard guard(core->lock);
            if (core->free.size() < core->keep) {
                core->free.push_back(p);
                return;
            }
        }
        std::free(p);
    });
    return buffer;
}

}  // namespace orv::media

/*
 * Keeps one opened asset and one decoded still per path text, behind a mutex that guards only the
 * tables. For a new path, the first caller of asset opens it outside the lock while later callers
 * wait on a shared future. A failed open is removed so that it is tried again. requireStill
 * decodes outside the lock and stores the picture moved to the origin, still turns its decode
 * failures into none, and the failed set keeps each path's failure logged once.
 */
#include "engine/AssetCache.h"

#include <QImage>
#include <QtGlobal>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <new>
#include <utility>

#include "engine/EngineLog.h"
#include "platform/media/MediaError.h"
#include "platform/media/StillImage.h"

namespace orv {

namespace {

// False for an absent or empty path; the error_code overload turns file system errors into false
// instead of an exception.
bool fileExists(const std::optional<std::string>& path) {
    if (!path || path->empty()) return false;
    std::error_code error;
    return std::filesystem::is_regular_file(*path, error);
}

bool everyAlphaOpaque(const QImage& picture) {
    for (int y = 0; y < picture.height(); ++y) {
        // Read row by row because rows may be padded past four bytes per pixel; byte 3 of each
        // pixel is its alpha in this layout.
        const std::uint8_t* row = picture.constScanLine(y);
        for (int x = 0; x < picture.width(); ++x)
            if (row[4 * x + 3] != 255) return false;
    }
    return true;
}

// The decoded picture without another copy: ARGB32_Premultiplied is
// premultiplied B, G, R, A in memory on little-endian machines.
image::Image pictureOf(QImage decoded) {
    if (decoded.isNull()) return image::Image();
    if (Q_BYTE_ORDER != Q_LITTLE_ENDIAN || decoded.format() != QImage::Format_ARGB32_Premultiplied)
        return image::Image::fromQImage(decoded);
    const bool opaque = everyAlphaOpaque(decoded);
    // The QImage moves into a shared owner that is handed over with its pixels, so no second copy
    // of the pixels is made.
    auto owner = std::make_shared<const QImage>(std::move(decoded));
    return image::Image::wrapPixels(owner, owner->constBits(), owner->width(), owner->height(), owner->bytesPerLine(),
                                    image::PixelFormat::bgra8, opaque);
}

}  // namespace

AssetCache::AssetCache(Opener open) : open_(std::move(open)) {}

AssetCache& AssetCache::shared() {
    static AssetCache cache([](const std::string& path) { return media::MediaAsset::open(path); });
    return cache;
}

std::shared_ptr<const media::MediaAsset> AssetCache::asset(const std::string& path) {
    std::shared_ptr<Opening> opening;
    bool opener = false;
    {
        const std::lock_guard guard(lock);
        if (const auto found = assets.find(path); found != assets.end()) {
            opening = found->second;
        } else {
            opening = std::make_shared<Opening>();
            opening->asset = opening->promise.get_future().share();
            assets.emplace(path, opening);
            opener = true;
        }
    }
    // Another thread opens this path: only callers of the same path wait for it.
    if (!opener) return opening->asset.get();

    std::shared_ptr<const media::MediaAsset> opened;
    try {
        opened = open_(path);
    } catch (const media::MediaError& error) {
        if (firstFailure(path)) qCWarning(lcEngine) << "asset cache: cannot open a file:" << error.what();
        opened = nullptr;
    } catch (...) {
        // Other failures leave the table first, reach every waiting caller as the same exception,
        // and are then rethrown here.
        forgetOpening(path, opening);
        opening->promise.set_exception(std::current_exception());
        throw;
    }
    // A file that cannot be opened is not kept, so a later call tries again.
    if (!opened) forgetOpening(path, opening);
    // The entry is dropped before the waiters wake, so a caller arriving now opens afresh; callers
    // already holding the future still get null.
    opening->promise.set_value(opened);
    return opened;
}

void AssetCache::forgetOpening(const std::string& path, const std::shared_ptr<Opening>& opening) {
    const std::lock_guard guard(lock);
    if (const auto found = assets.find(path); found != assets.end() && found->second == opening) assets.erase(found);
}

std::optional<image::Image> AssetCache::still(const std::string& path) {
    try {
        // Only MediaError and bad_alloc become none; any other exception reaches the caller.
        return requireStill(path);
    } catch (const media::MediaError& error) {
        if (firstFailure(path)) qCWarning(lcEngine) << "asset cache: cannot decode a picture:" << error.what();
        return std::nullopt;
    } catch (const std::bad_alloc&) {
        qCWarning(lcEngine) << "asset cache: no memory to decode" << path.c_str();
        return std::nullopt;
    }
}

image::Image AssetCache::requireStill(const std::string& path) {
    {
        const std::lock_guard guard(lock);
        if (const auto found = stills.find(path); found != stills.end()) return found->second;
    }
    image::Image picture = pictureOf(media::readStill(path));
    const image::Rect extent = picture.extent();
    if (picture.isEmpty() || extent.isEmpty() || extent.isInfinite())
        throw media::MediaError(media::MediaError::Code::decode,
                                "\"" + std::filesystem::path(path).filename().string() + "\" has no picture in it.");
    // Example: an extent starting at (10, -5) is translated by (-10, 5), so it starts at (0, 0).
    if (extent.minX != 0 || extent.minY != 0)
        picture = picture.transformed(image::Affine::translation(-extent.minX, -extent.minY));
    const std::lock_guard guard(lock);
    stills.insert_or_assign(path, picture);
    return picture;
}

std::string AssetCache::picturePath(const MediaItem& item, bool proxy, bool reverse) {
    if (reverse && fileExists(item.reversedPath)) return *item.reversedPath;
    if (proxy && fileExists(item.proxyPath)) return *item.proxyPath;
    return item.path;
}

void AssetCache::forget(const std::string& path) {
    const std::lock_guard guard(lock);
    // An opening still under way is dropped too: its opener still hands the result to its waiters,
    // but later calls open the file again.
    assets.erase(path);
    stills.erase(path);
    failed.erase(path);
}

bool AssetCache::firstFailure(const std::string& path) {
    const std::lock_guard guard(lock);
    // insert reports whether the path was new, which marks its first failure.
    return failed.insert(path).second;
}

}  // namespace orv

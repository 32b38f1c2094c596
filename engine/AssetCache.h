#pragma once
// The process-wide cache of opened media: one asset per movie or sound path
// and one decoded picture per still path, shared by the composition build,
// the frame renderer, the thumbnails and the Source viewer, so a file is
// opened or decoded once per process. Entries stay until `forget` (called
// when a relink points a media item at another file).
//
// Keys are path texts exactly as callers pass them; nothing is normalised.
// Threads: any. One mutex guards the tables and nothing else: files are opened
// and pictures decoded outside it, so a caller never waits behind another
// path's open. Two threads asking for the same new asset get one: the later
// waits for the first one's open. Two threads asking for the same new picture
// both decode it and the later store wins.
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "model/Project.h"
#include "platform/image/Image.h"
#include "platform/media/Asset.h"

namespace orv {

class AssetCache {
public:
    // How a path becomes an asset: MediaAsset::open (null or a MediaError when it cannot).
    using Opener = std::function<std::shared_ptr<const media::MediaAsset>(const std::string& path)>;

    // The application's cache, opening with MediaAsset::open.
    static AssetCache& shared();
    // A cache of its own that opens with `open` (tests).
    explicit AssetCache(Opener open);

    // The opened asset of a movie or sound file; every later call with the
    // same path text gives the same object. Null when the file cannot be
    // opened; nothing is stored then, so a later call tries again. The reason
    // goes to the "orv.engine" log the first time a path fails.
    std::shared_ptr<const media::MediaAsset> asset(const std::string& path);

    // The whole picture of a still file, upright (its orientation applied),
    // extent (0, 0, width, height), decoded once and then shared. None when
    // the file cannot be decoded; nothing is stored then, and the reason is
    // logged as for `asset`.
    std::optional<image::Image> still(const std::string& path);
    // The same picture, but a file that cannot be decoded throws its
    // media::MediaError, naming the file and the reason, for a caller that
    // must not go on without it. Nothing is stored then either.
    image::Image requireStill(const std::string& path);

    // The file that stands for `item` in a build: its reversed copy when
    // `reverse` is asked and that file exists, else its proxy when `proxy` is
    // asked and that file exists, else its own path (existing or not). Asks
    // the file system on every call; reads no cache state.
    static std::string picturePath(const MediaItem& item, bool proxy, bool reverse);

    // Drops the path's asset and picture.
    void forget(const std::string& path);

    AssetCache(const AssetCache&) = delete;
    AssetCache& operator=(const AssetCache&) = delete;

private:
    Opener open_;

    // One path's asset, opened by the first caller; later callers wait on `asset`.
    struct Opening {
        std::promise<std::shared_ptr<const media::MediaAsset>> promise;
        std::shared_future<std::shared_ptr<const media::MediaAsset>> asset;
    };
    // Drops the path's entry if it still is `opening` (a forget or a new open may have replaced it).
    void forgetOpening(const std::string& path, const std::shared_ptr<Opening>& opening);
    // True the first time a path fails (until `forget`): an offline picture
    // is asked for at every frame, its reason is logged once.
    bool firstFailure(const std::string& path);

    std::mutex lock;
    std::unordered_map<std::string, std::shared_ptr<Opening>> assets;
    std::unordered_map<std::string, image::Image> stills;
    std::unordered_set<std::string> failed;  // paths whose failure was logged
};

}  // namespace orv

#pragma once
// Proxies: a lighter copy of a movie for playback, at most 1920 × 1080 (the
// picture keeps its aspect ratio and orientation, never enlarged), H.264 with
// a key frame every second, AAC sound, in a QuickTime movie named by the media
// item's id + "-proxy.mov" in the "Proxies" support folder. Written as
// "<id>-proxy.<owner>.part.mov" (WorkingFile.h) and moved into place; a file
// at the proxy's name is taken as the proxy without looking inside.
//
// Stateless; make() blocks its thread for the whole job and is meant for a
// background thread. Decoding, scaling and encoding overlap on threads of the
// job's own. Two jobs for one item never write the same working file: the
// second waits for the first and then finds the finished file.
#include <functional>
#include <optional>
#include <string>

#include "model/Project.h"

namespace orv::ProxyMaker {

inline constexpr int maxWidth = 1920;
inline constexpr int maxHeight = 1080;
inline constexpr std::int64_t videoBitRate = 10000000;  // bits per second
inline constexpr std::int64_t audioBitRate = 256000;

// The proxy's path for an item (it may not exist yet).
std::string proxyPath(const MediaItem& item);

// Makes the proxy of the item's own file (never an existing proxy or reversed
// copy) and returns its absolute path; an existing proxy is returned at once.
// `progress` gets fractions 0 ... 1 on the calling thread about every 0.25 s
// while writing. Throws MediaError (unreadable with the item's name when the
// file cannot be read as a movie) or the writer's and file system's errors;
// a failed job leaves no working file (a stale one is replaced by the next job).
std::string make(const MediaItem& item, const std::function<void(double)>& progress = {});

}  // namespace orv::ProxyMaker

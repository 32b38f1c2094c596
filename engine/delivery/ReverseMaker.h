#pragma once
// Reversed copies for clips that play backwards: a picture-only QuickTime
// movie (H.264, 12 Mbit/s, no reordered frames, at most 1920 × 1080, the
// source's orientation kept) whose frames are the source's in reverse order,
// named by the media item's id + "-reversed.mov" in the "Reversed" support
// folder, written as "<id>-reversed.<owner>.part.mov" (WorkingFile.h) and
// moved into place. A file at
// the copy's name is taken as the copy without looking inside. Large items
// (wider or taller than 1920 pixels) are read from their proxy when it exists.
//
// The source is read forwards in slices of 0.5 s taken from its end towards
// its start, one fresh reader per slice, and only one slice of decoded frames
// (at the copy's size) is held at a time. Source frame time p lands at
// max(0, D − p − F): D the source's duration, F its frame duration.
//
// Stateless; make() blocks its thread and is meant for a background thread.
// Two jobs for one item never write the same working file: the second waits
// for the first and then finds the finished file.
#include <functional>
#include <string>

#include "model/Project.h"
#include "platform/media/MediaTime.h"

namespace orv::ReverseMaker {

inline constexpr std::int64_t videoBitRate = 12000000;
inline constexpr media::MediaTime sliceLength{300, 600};  // 0.5 s

// The copy's path for an item (it may not exist yet).
std::string reversedPath(const MediaItem& item);

// The file a copy is read from: the proxy for items wider or taller than
// 1920 pixels whose proxy file exists, else the item's own file.
std::string sourcePath(const MediaItem& item);

// Writes the reversed copy and returns its absolute path (an existing copy at
// once, without progress). `progress` is called on the calling thread after
// each slice with the fraction of the source written (1.0 after the slice
// that starts at 0). Throws MediaError (noTracks or unreadable with the item's
// name) or the reader's, writer's and file system's errors.
std::string make(const MediaItem& item, const std::function<void(double)>& progress = {});

}  // namespace orv::ReverseMaker

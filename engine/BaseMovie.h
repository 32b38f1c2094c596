#pragma once
// The black base movie: "base-black-v1.mov" in the "Cache" support folder, a
// QuickTime movie with one 64 x 64 H.264 track of 30 black frames (frame i at
// i / 30 s). Every build lays one of its frames, stretched, under the whole
// sequence. It is written once through "base-black-v1.part.mov" and renamed,
// and reused by every later build and run.
//
// Threads: writing is serialised process-wide (one writer at a time);
// CompositionBuilder::baseMovie is a once-only initialisation that concurrent
// first callers wait for.
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "model/Project.h"
#include "platform/media/Composition.h"

namespace orv {

namespace BaseMovie {

inline constexpr std::string_view fileName = "base-black-v1.mov";
inline constexpr std::string_view partFileName = "base-black-v1.part.mov";
inline constexpr int side = 64;         // pixels, width and height
inline constexpr int frameCount = 30;   // frame i at i / 30 s
inline constexpr int timescale = 30;

// The movie in `folder`: reused when a file is there, else written now. On a
// failure of the encoder or the file, writing stops at once, the partial file
// is deleted and the returned location holds no file (builds then go on
// without a base track). Never throws.
std::filesystem::path ensure(const std::filesystem::path& folder);

// Adds the base track to `composition`: the movie's first 1/30 s stretched to
// `frames` frames at `rate`. Returns its track id, or 0 when the movie cannot
// be read (no track is added then).
std::int32_t addBaseTrack(media::Composition& composition, const std::filesystem::path& movie, std::int64_t frames,
                          const FrameRate& rate);

}  // namespace BaseMovie

namespace CompositionBuilder {

// The base movie's location, "base-black-v1.mov" in AppFolders::sub("Cache"),
// made on first use in the process and not computed again while it lives (a
// failed write is not retried, a deleted file is not noticed).
const std::filesystem::path& baseMovie();

}  // namespace CompositionBuilder

}  // namespace orv

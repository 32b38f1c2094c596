#pragma once
// Sound files of the editor's own making (stems, mix files, recordings).
#include <span>
#include <string>

namespace orv::media {

// Writes interleaved stereo 32-bit float PCM at sampleRate to a CAF file.
// Atomic: the samples go to a new temporary file beside `path`, which then
// replaces `path`; on failure the temporary file is removed and an existing
// file at `path` is left as it was. An odd trailing sample is ignored.
// Throws MediaError::write (or encode for an impossible format).
void writeCAFFloat(const std::string& path, std::span<const float> interleavedStereo, int sampleRate = 48000);

}  // namespace orv::media

#pragma once
// Sound files of the editor's own making (stems, mix files, recordings).
#include <span>
#include <string>

namespace orv::media {

// Writes interleaved stereo 32-bit float PCM at sampleRate to a CAF file at
// `path`, made or emptied; a failure leaves what was written. Callers that
// replace a file others read write into a temporary of their own and move it
// into place (the engine's stems do). An odd trailing sample is ignored.
// Throws MediaError::write (or encode for an impossible format).
void writeCAFFloat(const std::string& path, std::span<const float> interleavedStereo, int sampleRate = 48000);

}  // namespace orv::media

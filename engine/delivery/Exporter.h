#pragma once
// Renders one sequence of a project into one finished file in the format of
// an ExportPreset: the picture through the same composition build and
// OrvCompositor as playback (from the imported files, never proxies, at the
// export size and reframing), the sound from the mixer, mixed block after
// block into a temporary sound file (so a sequence of any length is mixed in
// bounded memory) and laid into the composition, then both encoded by one
// writer fed by the two pumps. Sound-only presets write the mix with
// writeAudio as it is mixed. A sound that cannot be prepared fails the export
// (ExporterMix).
//
// Stateless. Both calls are synchronous and block the calling thread (the
// render queue's); the pumps run on threads of their own. Progress is called
// from the video pump after every frame (fractions up to 0.999) and once with
// 1.0 on the calling thread when the file is complete. Every failure is an
// ExportError; an export that fails or is cancelled leaves no temporary file
// and the destination as it was. The file is written under a hidden working
// name beside the destination (UnfinishedFile) and renamed into place only
// when complete, so an earlier file of that name stays until the new one
// replaces it, and a process killed mid-way leaves nothing new under the
// destination's name; the next export into that folder removes what it left there.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "engine/delivery/ExportPreset.h"
#include "engine/delivery/ExporterMix.h"
#include "model/Project.h"
#include "platform/media/MediaWriter.h"

namespace orv::Exporter {

// Takes a fraction 0 ... 1; false asks the export to stop.
using Progress = std::function<bool(double fraction)>;

inline constexpr std::string_view mixFilePrefix = "tavo-orvanel-mix-";
inline constexpr std::string_view m4aFilePrefix = "tavo-orvanel-m4a-";
inline constexpr std::int64_t audioBlockFrames = 8192;  // WAV blocks
inline constexpr std::int64_t aacBitRate = 256000;

// Writes `sequence` of `project` to `to`. burnCaptions: none = the sequence's
// caption style; reframe: none = the preset's. Throws ExportError.
void exportSequence(const Project& project, const OrvSequence& sequence, const ExportPreset& preset,
                    const std::filesystem::path& to, std::optional<bool> burnCaptions = std::nullopt,
                    std::optional<Reframe> reframe = std::nullopt, const Progress& progress = {});

// Writes an interleaved stereo 48 kHz float mix as a 24-bit WAV file (in
// blocks of 8192 frames) or an M4A file (AAC 256 kbit/s, through a temporary
// float CAF file), through a working file as above. `progress` is asked
// between blocks (fractions below 1); false cancels. Throws ExportError (a
// writer that cannot start names the file and the system's reason); an
// existing destination stays until the finished file replaces it, and nothing
// is left on failure or cancel.
void writeAudio(std::span<const float> mix, const std::filesystem::path& to, AudioOnlyFormat format,
                const Progress& progress = {});
// The same from a sound handed over block after block (WAV: gathered into
// blocks of 8192 frames from the start). The sound's own errors pass through.
void writeAudio(const SoundBlocks& sound, const std::filesystem::path& to, AudioOnlyFormat format,
                const Progress& progress = {});

// fps = num / den rounded to the nearest whole number, halves away from zero (at least 1).
std::int64_t wholeFrameRate(const FrameRate& rate);

// What the writer is given for a preset's picture: codec, size, rate; for
// H.264 and HEVC also the average bit rate and a key frame at least every 2 × fps frames.
media::VideoWriterSettings videoSettings(VideoCodec codec, int width, int height, std::int64_t bitrate,
                                         const FrameRate& rate);

}  // namespace orv::Exporter

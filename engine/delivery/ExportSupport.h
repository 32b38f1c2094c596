#pragma once
// Small helpers the exporter, the sound-only export and the media makers share.
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "engine/delivery/ExporterMix.h"
#include "engine/delivery/UnfinishedFiles.h"
#include "model/OwnedFile.h"
#include "platform/media/MediaWriter.h"

namespace orv {

// The first text that is not empty, else `fallback` (a failure's detail).
std::string describe(const std::string& text, const char* fallback);
std::string describe(const std::string& first, const std::string& second, const char* fallback);

// Writes a 48 kHz stereo sound as a 32-bit float CAF file into an existing
// file (keeping its permissions), as its blocks come, in pieces of at most
// 65536 frames. False when it cannot be written; a partial file is emptied
// away. The sound's own errors (ExportError) pass through.
bool writeFloatCAF(const Exporter::SoundBlocks& sound, const std::filesystem::path& file);

// The sound written to a new float CAF file in the temporary folder
// (OwnedFile::temporary: "<prefix><UUID>.<owner>.caf"), removed when dropped.
// Throws ExportError::cannotStart("could not write the sound mix") when the
// file cannot be made or written.
std::unique_ptr<OwnedFile> writeMixFile(const Exporter::SoundBlocks& sound, std::string_view prefix);

// The working file of an export to `to`. Throws ExportError::cannotStart
// naming the file and the system's reason when it cannot be made.
UnfinishedFile workingFileFor(const std::filesystem::path& to);

// Completes the writer's file and moves it into place. Throws
// ExportError::failed with the writer's reason (else `fallback`), or naming
// the destination and the system's reason when it cannot be placed; the
// working file is then the caller's to drop.
void finishAndPlace(media::MediaWriter& writer, UnfinishedFile& working, const char* fallback);

}  // namespace orv

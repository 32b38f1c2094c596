#pragma once
// The sample-project maker ("--make-sample FOLDER"): synthetic media in
// FOLDER/"Sample Media", a demonstration project on them saved as
// FOLDER/"Orvanel Sample.orvanel", exported with the YouTube 1080p preset to
// FOLDER/"Orvanel Sample Edit.mp4" and read back.
// Runs synchronously on the calling (main) thread; needs a QGuiApplication
// for the text of the synthetic pictures.
#include <filesystem>
#include <string>
#include <vector>

#include "engine/delivery/ExportPreset.h"
#include "model/Project.h"

namespace orv::OrvSample {

inline constexpr const char* mediaFolderName = "Sample Media";
inline constexpr const char* projectFileName = "Orvanel Sample.orvanel";
inline constexpr const char* exportFileName = "Orvanel Sample Edit.mp4";

// The whole run with its printed lines; the exit status (0, or 1 after the first failure).
int make(const std::filesystem::path& folder);

// Writes the synthetic media into mediaFolder (which must exist) and reads
// them back: the five media items in the order project() takes them, the
// music item named "Beat 120 BPM". Throws what the writers and probes throw.
std::vector<MediaItem> makeMedia(const std::filesystem::path& mediaFolder);

// The demonstration project on its five media items, in the order Lantern,
// Skyline, Motion, the photo and the music.
Project project(const std::vector<MediaItem>& media);

// The export preset, made in place ("yt1080", H.264 1920 × 1080 at 16 Mbit/s).
ExportPreset preset();

// "LANTERN" -> "Lantern".
std::string capitalized(const std::string& word);

}  // namespace orv::OrvSample

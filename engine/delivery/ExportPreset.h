#pragma once
// Delivery formats: the picture codecs and sound-only formats a preset is made
// of, the eight built-in presets the delivery panel offers, the file extension
// a preset writes, and the exporter's error type with its user-facing texts.
// Plain values and constant tables: safe on any thread.
#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/RenderPlan.h"
#include "model/EnumText.h"
#include "platform/media/MediaWriter.h"

namespace orv {

// A picture codec; its text is the display name used in cards and messages.
enum class VideoCodec { h264, hevc, prores422, prores422HQ, proresProxy };
template <>
struct EnumTexts<VideoCodec> {
    static constexpr std::array<std::pair<VideoCodec, std::string_view>, 5> table{
        {{VideoCodec::h264, "H.264"},
         {VideoCodec::hevc, "HEVC (H.265)"},
         {VideoCodec::prores422, "Apple ProRes 422"},
         {VideoCodec::prores422HQ, "Apple ProRes 422 HQ"},
         {VideoCodec::proresProxy, "Apple ProRes 422 Proxy"}}};
};

constexpr bool isProRes(VideoCodec codec) {
    return codec == VideoCodec::prores422 || codec == VideoCodec::prores422HQ || codec == VideoCodec::proresProxy;
}
// The writer's codec of the same position in the table.
media::VideoCodec writerCodec(VideoCodec codec);

// A sound-only delivery format; its text is the display name.
enum class AudioOnlyFormat { wav, m4a };
template <>
struct EnumTexts<AudioOnlyFormat> {
    static constexpr std::array<std::pair<AudioOnlyFormat, std::string_view>, 2> table{
        {{AudioOnlyFormat::wav, "WAV (24-bit)"}, {AudioOnlyFormat::m4a, "M4A (AAC 256 kbps)"}}};
};
// "wav" or "m4a".
std::string_view fileExtension(AudioOnlyFormat format);

// One delivery format. Sizes in pixels (none = the sequence's), bitrate in
// bits per second (used for H.264 and HEVC only). A set `audioOnly` makes a
// sound file and leaves codec, size and bitrate unused.
struct ExportPreset {
    std::string id;
    std::string name;
    std::string detail;
    std::optional<VideoCodec> codec;
    std::optional<std::int64_t> width;
    std::optional<std::int64_t> height;
    std::int64_t bitrate = 0;
    Reframe reframe = Reframe::fit;
    std::optional<AudioOnlyFormat> audioOnly;

    friend bool operator==(const ExportPreset&, const ExportPreset&) = default;

    // The eight built-in presets in card order; the first is the panel's initial choice.
    static const std::vector<ExportPreset>& all();
    // The built-in preset with this id, or none.
    static std::optional<ExportPreset> withID(std::string_view id);

    // The extension (no dot) of the file the preset writes: the sound-only
    // format's, else "mov" for ProRes, else "mp4" (also with no codec at all).
    std::string fileExtension() const;
};

// Why an export did not produce its file. what() is the user-facing message.
class ExportError : public std::runtime_error {
public:
    enum class Kind { cannotStart, failed, cancelled, empty };

    static ExportError cannotStart(std::string detail) { return ExportError(Kind::cannotStart, std::move(detail)); }
    static ExportError failed(std::string detail) { return ExportError(Kind::failed, std::move(detail)); }
    static ExportError cancelled() { return ExportError(Kind::cancelled, {}); }
    static ExportError empty() { return ExportError(Kind::empty, {}); }

    Kind kind() const { return kind_; }
    const std::string& detail() const { return detail_; }  // empty for cancelled and empty

    static std::string message(Kind kind, const std::string& detail);

private:
    ExportError(Kind kind, std::string detail)
        : std::runtime_error(message(kind, detail)), kind_(kind), detail_(std::move(detail)) {}
    Kind kind_;
    std::string detail_;
};

}  // namespace orv

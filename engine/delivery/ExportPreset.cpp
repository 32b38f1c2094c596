/*
 * Maps the delivery codecs onto the writer's codecs, holds the table of built-in presets and looks
 * them up by id, picks a preset's file extension, and builds the user-facing text of each export
 * error kind. The preset table is a function-local static, so every caller shares one vector built
 * on the first call.
 */
#include "engine/delivery/ExportPreset.h"

namespace orv {

// Each delivery codec maps one to one; only a value outside the enum reaches the fallback below,
// which gives H.264.
media::VideoCodec writerCodec(VideoCodec codec) {
    switch (codec) {
        case VideoCodec::h264: return media::VideoCodec::h264;
        case VideoCodec::hevc: return media::VideoCodec::hevc;
        case VideoCodec::prores422: return media::VideoCodec::prores422;
        case VideoCodec::prores422HQ: return media::VideoCodec::prores422HQ;
        case VideoCodec::proresProxy: return media::VideoCodec::prores422Proxy;
    }
    return media::VideoCodec::h264;
}

std::string_view fileExtension(AudioOnlyFormat format) { return format == AudioOnlyFormat::wav ? "wav" : "m4a"; }

const std::vector<ExportPreset>& ExportPreset::all() {
    using V = VideoCodec;
    using A = AudioOnlyFormat;
    // Fields in declaration order: id, name, detail, codec, width, height, bitrate, reframe,
    // audioOnly. A missing width or height means the sequence's size, as in the two master
    // presets.
    static const std::vector<ExportPreset> presets{
        {"yt1080", "YouTube 1080p", "1920 × 1080 · H.264 · 16 Mbit/s · AAC", V::h264, 1920, 1080, 16000000,
         Reframe::fit, std::nullopt},
        {"yt4k", "YouTube 4K", "3840 × 2160 · HEVC · 45 Mbit/s · AAC", V::hevc, 3840, 2160, 45000000, Reframe::fit,
         std::nullopt},
        {"vertical", "Instagram / TikTok 9:16", "1080 × 1920 vertical · H.264 · 12 Mbit/s · fills the frame", V::h264,
         1080, 1920, 12000000, Reframe::fill, std::nullopt},
        {"facebook", "Facebook 1080p", "1920 × 1080 · H.264 · 10 Mbit/s · AAC", V::h264, 1920, 1080, 10000000,
         Reframe::fit, std::nullopt},
        {"prores", "Master — ProRes 422", "Sequence size · Apple ProRes 422 · PCM audio (MOV)", V::prores422,
         std::nullopt, std::nullopt, 16000000, Reframe::fit, std::nullopt},
        {"hevc", "Master — HEVC", "Sequence size · HEVC · 30 Mbit/s", V::hevc, std::nullopt, std::nullopt, 30000000,
         Reframe::fit, std::nullopt},
        {"wav", "Audio only — WAV", "48 kHz · 24-bit stereo mix", std::nullopt, std::nullopt, std::nullopt, 16000000,
         Reframe::fill, A::wav},
        {"m4a", "Audio only — M4A", "48 kHz · AAC 256 kbit/s stereo mix", std::nullopt, std::nullopt, std::nullopt,
         16000000, Reframe::fill, A::m4a},
    };
    return presets;
}

// Linear search over the table; the first matching id wins and the result is a copy.
std::optional<ExportPreset> ExportPreset::withID(std::string_view id) {
    for (const ExportPreset& preset : all())
        if (preset.id == id) return preset;
    return std::nullopt;
}

// The sound-only format is checked first, so it decides the extension even if a codec were also
// set.
std::string ExportPreset::fileExtension() const {
    if (audioOnly) return std::string(orv::fileExtension(*audioOnly));
    if (codec && isProRes(*codec)) return "mov";
    return "mp4";
}

// Cancelled and empty ignore the detail; their texts are fixed.
std::string ExportError::message(Kind kind, const std::string& detail) {
    switch (kind) {
        case Kind::cannotStart: return "The export could not start: " + detail;
        case Kind::failed: return "The export failed: " + detail;
        case Kind::cancelled: return "Export cancelled. The unfinished file was removed.";
        case Kind::empty: return "The sequence is empty — put some clips on the timeline first.";
    }
    return {};
}

}  // namespace orv

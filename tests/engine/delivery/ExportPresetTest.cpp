// The delivery formats: the eight presets with their exact texts, codec and
// sound-only format names, file extensions, value equality and the export
// error messages.
#include "engine/delivery/ExportPreset.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

TEST(ExportPreset, TheEightBuiltInPresetsInCardOrder) {
    using V = VideoCodec;
    using A = AudioOnlyFormat;
    // Each built-in preset is listed field by field in declaration order. Presets marked "Sequence
    // size" have no width or height. The two sound-only presets have no codec, carry an
    // AudioOnlyFormat and are set to fill.
    const std::vector<ExportPreset> expected{
        {"yt1080", "YouTube 1080p", "1920 \u00d7 1080 \u00b7 H.264 \u00b7 16 Mbit/s \u00b7 AAC", V::h264, 1920, 1080,
         16000000, Reframe::fit, std::nullopt},
        {"yt4k", "YouTube 4K", "3840 \u00d7 2160 \u00b7 HEVC \u00b7 45 Mbit/s \u00b7 AAC", V::hevc, 3840, 2160, 45000000,
         Reframe::fit, std::nullopt},
        {"vertical", "Instagram / TikTok 9:16",
         "1080 \u00d7 1920 vertical \u00b7 H.264 \u00b7 12 Mbit/s \u00b7 fills the frame", V::h264, 1080, 1920,
         12000000, Reframe::fill, std::nullopt},
        {"facebook", "Facebook 1080p", "1920 \u00d7 1080 \u00b7 H.264 \u00b7 10 Mbit/s \u00b7 AAC", V::h264, 1920,
         1080, 10000000, Reframe::fit, std::nullopt},
        {"prores", "Master \u2014 ProRes 422", "Sequence size \u00b7 Apple ProRes 422 \u00b7 PCM audio (MOV)",
         V::prores422, std::nullopt, std::nullopt, 16000000, Reframe::fit, std::nullopt},
        {"hevc", "Master \u2014 HEVC", "Sequence size \u00b7 HEVC \u00b7 30 Mbit/s", V::hevc, std::nullopt,
         std::nullopt, 30000000, Reframe::fit, std::nullopt},
        {"wav", "Audio only \u2014 WAV", "48 kHz \u00b7 24-bit stereo mix", std::nullopt, std::nullopt, std::nullopt,
         16000000, Reframe::fill, A::wav},
        {"m4a", "Audio only \u2014 M4A", "48 kHz \u00b7 AAC 256 kbit/s stereo mix", std::nullopt, std::nullopt,
         std::nullopt, 16000000, Reframe::fill, A::m4a},
    };
    // The whole vector is compared, so both the order of the cards and every text must match
    // exactly.
    EXPECT_EQ(ExportPreset::all(), expected);
    EXPECT_EQ(ExportPreset::all().front().id, "yt1080");  // the panel's first choice
}

TEST(ExportPreset, FileExtensions) {
    const std::map<std::string, std::string> expected{{"yt1080", "mp4"}, {"yt4k", "mp4"}, {"vertical", "mp4"},
                                                      {"facebook", "mp4"}, {"hevc", "mp4"}, {"prores", "mov"},
                                                      {"wav", "wav"}, {"m4a", "m4a"}};
    // expected.at throws for any preset id missing from the map, so adding a preset without
    // listing its extension fails the test.
    for (const ExportPreset& preset : ExportPreset::all()) EXPECT_EQ(preset.fileExtension(), expected.at(preset.id));
    // withID gives an empty result for an unknown id, as checked below; "yt1080" exists, so
    // dereferencing it here is fine.
    ExportPreset neither = *ExportPreset::withID("yt1080");
    // With neither a codec nor an audio-only format, the extension falls back to mp4.
    neither.codec.reset();
    EXPECT_EQ(neither.fileExtension(), "mp4");
    ExportPreset hq = neither;
    // ProRes 422 HQ belongs to no built-in preset, yet it still gives mov. This shows the
    // extension follows the codec, not the preset id.
    hq.codec = VideoCodec::prores422HQ;
    EXPECT_EQ(hq.fileExtension(), "mov");
}

// A single trailing space in detail is enough to make the presets unequal.
TEST(ExportPreset, EqualityCoversEveryFieldIncludingTheDetail) {
    ExportPreset a = *ExportPreset::withID("facebook");
    ExportPreset b = a;
    EXPECT_EQ(a, b);
    b.detail += " ";
    EXPECT_NE(a, b);
    EXPECT_FALSE(ExportPreset::withID("nope"));
}

TEST(ExportPreset, CodecAndSoundFormatTexts) {
    // This fixes both the set and the order of the five codecs that allCases yields.
    EXPECT_EQ(allCases<VideoCodec>(), (std::array<VideoCodec, 5>{VideoCodec::h264, VideoCodec::hevc, VideoCodec::prores422,
                                                                  VideoCodec::prores422HQ, VideoCodec::proresProxy}));
    EXPECT_EQ(text(VideoCodec::hevc), "HEVC (H.265)");
    EXPECT_EQ(fromText<VideoCodec>("HEVC (H.265)"), VideoCodec::hevc);
    // fromText accepts only the exact display text; a shorter form such as "H.265" is rejected.
    EXPECT_FALSE(fromText<VideoCodec>("H.265"));
    EXPECT_EQ(fromText<VideoCodec>("Apple ProRes 422 Proxy"), VideoCodec::proresProxy);
    // Only h264 and hevc count as non-ProRes; each of the other three codecs must report true.
    for (VideoCodec codec : allCases<VideoCodec>())
        EXPECT_EQ(isProRes(codec), codec != VideoCodec::h264 && codec != VideoCodec::hevc) << text(codec);
    // The proxy codec maps to a writer codec with a different enumerator name, so the mapping is
    // not by name.
    EXPECT_EQ(writerCodec(VideoCodec::proresProxy), media::VideoCodec::prores422Proxy);
    EXPECT_EQ(text(AudioOnlyFormat::wav), "WAV (24-bit)");
    EXPECT_EQ(text(AudioOnlyFormat::m4a), "M4A (AAC 256 kbps)");
}

// cannotStart and failed put a fixed prefix before their argument, while kind() and detail()
// return the category and the bare argument without the prefix.
TEST(ExportError, Messages) {
    EXPECT_STREQ(ExportError::cannotStart("no video format").what(), "The export could not start: no video format");
    EXPECT_STREQ(ExportError::failed("audio").what(), "The export failed: audio");
    EXPECT_STREQ(ExportError::cancelled().what(), "Export cancelled. The unfinished file was removed.");
    EXPECT_STREQ(ExportError::empty().what(),
                 "The sequence is empty \u2014 put some clips on the timeline first.");
    EXPECT_EQ(ExportError::failed("reading").kind(), ExportError::Kind::failed);
    EXPECT_EQ(ExportError::failed("reading").detail(), "reading");
}

}  // namespace
}  // namespace orv

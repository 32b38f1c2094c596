// The exporter: every preset read back by our own probe and by ffprobe, A/V
// sync of a flash and a beep, the sound-only roads, progress, cancel, the
// errors of the setup, and a full disk — each leaving no unfinished file and
// no temporary file behind.
#include "engine/delivery/Exporter.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <QColor>
#include <QImage>

#include <cmath>
#include <fstream>
#include <utility>

#include "DeliveryFixtures.h"
#include "engine/AssetCache.h"
#include "engine/AudioCache.h"
#include "engine/Mixer.h"
#include "engine/delivery/UnfinishedFiles.h"
#include "model/OwnedFile.h"
#include "platform/media/AudioDecode.h"
#include "platform/media/MediaWriter.h"
#include "platform/media/VideoReader.h"
#include "tests/FailingWrites.h"
#include "tools/media/ExportCheck.h"

namespace orv {
namespace {

using namespace deliverytest;

const ::testing::Environment* const temporaryFolder =
    ::testing::AddGlobalTestEnvironment(new TemporaryFolderEnvironment);

constexpr double oneFrame = 1.0 / 30;

// A 160 × 90 movie of `frames` frames at 30 fps with a 440 Hz tone.
std::string toneMovie(const fs::path& folder, int frames, int width = 160, int height = 90) {
    Synthetic::VideoSpec spec;
    spec.width = width;
    spec.height = height;
    spec.frames = frames;
    spec.hue = 0.6;
    spec.label = "EXPORT";
    return Synthetic::movie(spec, folder / "source.mp4", true).string();
}

// The sync movie: black but for a white picture at frame 45 (1.5 s), silent
// but for a beep starting on the same frame.
std::string syncMovie(const fs::path& folder) {
    Synthetic::VideoSpec spec;
    spec.width = 160;
    spec.height = 90;
    spec.frames = 90;
    spec.hue = 0.6;
    spec.flashFrames = {45};
    spec.toneHz.reset();
    spec.beepFrames = {45};
    spec.silentExceptBeeps = true;
    return Synthetic::movie(spec, folder / "sync.mov", true).string();
}

void writeBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::optional<ExportError> exportError(const std::function<void()>& run) {
    try {
        run();
    } catch (const ExportError& error) {
        return error;
    }
    return std::nullopt;
}

// ---- every preset, read back twice --------------------------------------

class PresetExport : public DeliveryTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(PresetExport, ReadsBackAsThePresetPromises) {
    const ExportPreset preset = *ExportPreset::withID(GetParam());
    MovieProject made = movieProject(toneMovie(folder, 15), 320, 180);
    const fs::path out = folder / ("out." + preset.fileExtension());
    Exporter::exportSequence(made.project, made.sequence(), preset, out);
    EXPECT_TRUE(temporaryLeftovers().empty());

    const ExportCheck check = ExportCheck::inspect(out);
    const auto audio = probeStream(out.string(), "a:0");
    EXPECT_EQ(audio.at("sample_rate"), "48000");
    EXPECT_EQ(audio.at("channels"), "2");
    EXPECT_EQ(audio.at("channel_layout"), "stereo");
    EXPECT_TRUE(check.hasAudio);
    if (preset.audioOnly) {
        EXPECT_FALSE(check.hasVideo);
        EXPECT_EQ(check.codec, "");
        if (*preset.audioOnly == AudioOnlyFormat::wav) {
            EXPECT_EQ(audio.at("codec_name"), "pcm_s24le");
            EXPECT_EQ(audio.at("bits_per_sample"), "24");
            EXPECT_EQ(media::decodeAudio(out.string()).frames, 24000);  // exactly 0.5 s
            EXPECT_NEAR(check.duration, 0.5, 0.0005);
        } else {
            EXPECT_EQ(audio.at("codec_name"), "aac");
            EXPECT_EQ(audio.at("format_name"), "mov,mp4,m4a,3gp,3g2,mj2");
            EXPECT_GE(check.duration, 0.499);
            EXPECT_LT(check.duration, 0.566);
        }
        return;
    }
    const bool proRes = isProRes(*preset.codec);
    const std::int64_t width = preset.width.value_or(320), height = preset.height.value_or(180);
    EXPECT_TRUE(check.hasVideo);
    EXPECT_EQ(check.width, width);
    EXPECT_EQ(check.height, height);
    EXPECT_NEAR(check.fps, 30, 0.05);
    EXPECT_NEAR(check.duration, 0.5, oneFrame);
    EXPECT_NEAR(check.videoDuration, 0.5, 1e-6);
    EXPECT_NEAR(check.audioDuration, 0.5, 1e-6);

    const auto video = probeStream(out.string(), "v:0");
    const std::map<VideoCodec, std::pair<std::string, std::string>> names{
        {VideoCodec::h264, {"h264", "avc1"}}, {VideoCodec::hevc, {"hevc", "hvc1"}}, {VideoCodec::prores422, {"prores", "apcn"}}};
    EXPECT_EQ(check.codec, names.at(*preset.codec).second);
    EXPECT_EQ(video.at("codec_name"), names.at(*preset.codec).first);
    EXPECT_EQ(video.at("codec_tag_string"), names.at(*preset.codec).second);
    EXPECT_EQ(video.at("width"), std::to_string(width));
    EXPECT_EQ(video.at("height"), std::to_string(height));
    EXPECT_EQ(video.at("r_frame_rate"), "30/1");
    EXPECT_EQ(video.at("nb_frames"), "15");
    EXPECT_EQ(video.at("color_primaries"), "bt709");
    EXPECT_EQ(video.at("color_transfer"), "bt709");
    EXPECT_EQ(video.at("color_space"), "bt709");
    EXPECT_EQ(video.at("format_name"), "mov,mp4,m4a,3gp,3g2,mj2");
    EXPECT_EQ(out.extension(), proRes ? ".mov" : ".mp4");
    if (*preset.codec == VideoCodec::h264) EXPECT_EQ(video.at("profile"), "High");
    if (proRes) {
        EXPECT_EQ(video.at("profile"), "Standard");
        EXPECT_EQ(audio.at("codec_name"), "pcm_s24le");
    } else {
        EXPECT_EQ(audio.at("codec_name"), "aac");
    }
}

INSTANTIATE_TEST_SUITE_P(AllPresets, PresetExport,
                         ::testing::Values("yt1080", "yt4k", "vertical", "facebook", "prores", "hevc", "wav", "m4a"));

// ---- A/V sync -------------------------------------------------------------

// The sync movie half a second into a 105-frame timeline: its flash and beep
// at timeline frame 60, 2.00 s.
class SyncExport : public DeliveryTest {
protected:
    MovieProject made;
    void SetUp() override {
        DeliveryTest::SetUp();
        made = movieProject(syncMovie(folder), 320, 180, 15, 90);
        ASSERT_EQ(made.sequence().duration(), 105);
    }
};

TEST_F(SyncExport, FlashAndBeepLandTogetherInMovies) {
    for (const char* id : {"yt1080", "prores"}) {
        const ExportPreset preset = *ExportPreset::withID(id);
        const fs::path out = folder / (std::string("sync-") + id + "." + preset.fileExtension());
        Exporter::exportSequence(made.project, made.sequence(), preset, out);
        const ExportCheck check = ExportCheck::inspect(out);
        EXPECT_NEAR(check.duration, 3.5, oneFrame) << id;
        const std::optional<double> flash = OrvSelfTest::flashTime(out);
        const std::optional<double> beep = OrvSelfTest::beepTime(out);
        ASSERT_TRUE(flash && beep) << id;
        EXPECT_NEAR(*flash, 2.0, oneFrame) << id;
        EXPECT_LE(std::abs(*flash - *beep), oneFrame) << id << ": flash " << *flash << " beep " << *beep;
        std::vector<int> keys = keyFrames(out.string());
        ASSERT_FALSE(keys.empty());
        EXPECT_EQ(keys.front(), 0);
        if (std::string(id) == "yt1080") {
            keys.push_back(105);  // the interval up to the end counts too
            for (std::size_t i = 1; i < keys.size(); ++i) EXPECT_LE(keys[i] - keys[i - 1], 60) << "key frames every 2 × fps";
        } else {
            EXPECT_EQ(keys.size(), 105u);  // every ProRes frame stands alone
        }
    }
}

TEST_F(SyncExport, SoundOnlyExportsAreExactAndInSync) {
    const fs::path wav = folder / "sync.wav";
    const fs::path m4a = folder / "sync.m4a";
    Exporter::exportSequence(made.project, made.sequence(), *ExportPreset::withID("wav"), wav);
    Exporter::exportSequence(made.project, made.sequence(), *ExportPreset::withID("m4a"), m4a);
    EXPECT_EQ(media::decodeAudio(wav.string()).frames, 168000);
    const ExportCheck wavCheck = ExportCheck::inspect(wav);
    EXPECT_LT(std::abs(wavCheck.duration - 3.5), 0.0005);
    const ExportCheck m4aCheck = ExportCheck::inspect(m4a);
    EXPECT_GE(m4aCheck.duration, 3.499);
    EXPECT_LT(m4aCheck.duration, 3.566);
    EXPECT_FALSE(wavCheck.hasVideo || m4aCheck.hasVideo);
    const std::optional<double> wavBeep = OrvSelfTest::beepTime(wav);
    const std::optional<double> m4aBeep = OrvSelfTest::beepTime(m4a);
    ASSERT_TRUE(wavBeep && m4aBeep);
    EXPECT_LT(std::abs(*wavBeep - 2.0), 0.002);
    EXPECT_LE(std::abs(*m4aBeep - 2.0), oneFrame);
    EXPECT_TRUE(temporaryLeftovers().empty());
}

// ---- progress and cancel --------------------------------------------------

class ExporterRun : public DeliveryTest {};

TEST_F(ExporterRun, ProgressStaysBelowOneUntilTheFileIsComplete) {
    MovieProject made = movieProject(toneMovie(folder, 20), 160, 90);
    const fs::path out = folder / "out.mov";
    std::vector<double> fractions;
    bool completeAtOne = false;
    Exporter::exportSequence(made.project, made.sequence(), *ExportPreset::withID("prores"), out, std::nullopt,
                             std::nullopt, [&](double fraction) {
                                 fractions.push_back(fraction);
                                 if (fraction == 1.0) completeAtOne = ExportCheck::inspect(out).hasVideo;
                                 return true;
                             });
    ASSERT_EQ(fractions.size(), 21u);  // one per frame, then the end
    EXPECT_EQ(fractions.back(), 1.0);
    EXPECT_TRUE(completeAtOne);
    for (std::size_t i = 0; i + 1 < fractions.size(); ++i) {
        EXPECT_NEAR(fractions[i], i / 20.0, 1e-9);  // frame time over the length
        EXPECT_LE(fractions[i], 0.999);
    }
}

TEST_F(ExporterRun, CancelLeavesNoFileAndNoTemporaryFile) {
    MovieProject made = movieProject(toneMovie(folder, 30), 160, 90);
    for (const char* id : {"yt1080", "prores", "wav", "m4a"}) {
        const ExportPreset preset = *ExportPreset::withID(id);
        const fs::path out = folder / ("cancelled." + preset.fileExtension());
        int calls = 0;
        const std::optional<ExportError> error = exportError([&] {
            Exporter::exportSequence(made.project, made.sequence(), preset, out, std::nullopt, std::nullopt,
                                     [&](double fraction) {
                                         EXPECT_LT(fraction, 1.0) << id;
                                         return ++calls < 3;
                                     });
        });
        ASSERT_TRUE(error) << id;
        EXPECT_EQ(error->kind(), ExportError::Kind::cancelled) << id;
        EXPECT_EQ(calls, 3) << id << ": the export stops at the first refusal";
        EXPECT_FALSE(fs::exists(out)) << id;
        EXPECT_TRUE(temporaryLeftovers().empty()) << id;
        EXPECT_TRUE(workingLeftovers(folder).empty()) << id;
    }
}

// Exporting over an earlier file: a cancelled export leaves it byte for byte
// as it was, a completed one replaces it.
TEST_F(ExporterRun, AReExportReplacesThePreviousFileOnlyOnceComplete) {
    MovieProject made = movieProject(toneMovie(folder, 30), 160, 90);
    for (const char* id : {"yt1080", "prores", "wav", "m4a"}) {
        const ExportPreset preset = *ExportPreset::withID(id);
        const fs::path out = folder / ("again." + preset.fileExtension());
        const std::string earlier = std::string("earlier export as ") + id;
        writeBytes(out, earlier);
        int calls = 0;
        const std::optional<ExportError> error = exportError([&] {
            Exporter::exportSequence(made.project, made.sequence(), preset, out, std::nullopt, std::nullopt,
                                     [&](double) { return ++calls < 3; });
        });
        ASSERT_TRUE(error) << id;
        EXPECT_EQ(error->kind(), ExportError::Kind::cancelled) << id;
        EXPECT_EQ(readBytes(out), earlier) << id << ": the cancelled export took the previous file";
        EXPECT_TRUE(workingLeftovers(folder).empty()) << id;

        Exporter::exportSequence(made.project, made.sequence(), preset, out);
        EXPECT_NE(readBytes(out), earlier) << id;
        EXPECT_NEAR(ExportCheck::inspect(out).duration, 1.0, 0.07) << id;
        EXPECT_TRUE(workingLeftovers(folder).empty()) << id;
        EXPECT_TRUE(temporaryLeftovers().empty()) << id;
    }
}

TEST_F(ExporterRun, WavIsWrittenInBlocksOf8192Frames) {
    std::vector<float> mix(2 * 20000);
    for (std::size_t i = 0; i < mix.size(); ++i) mix[i] = 0.5f * static_cast<float>(std::sin(i * 0.01));
    std::vector<double> fractions;
    Exporter::writeAudio(mix, folder / "mix.wav", AudioOnlyFormat::wav, [&](double fraction) {
        fractions.push_back(fraction);
        return true;
    });
    EXPECT_EQ(fractions, (std::vector<double>{8192 / 20000.0, 16384 / 20000.0}));  // asked between blocks
    const media::DecodedAudio decoded = media::decodeAudio((folder / "mix.wav").string());
    ASSERT_EQ(decoded.frames, 20000);
    for (std::size_t i = 0; i < mix.size(); i += 97) ASSERT_NEAR(decoded.samples[i], mix[i], 2.0 / 8388608) << i;
}

// A sound-only export of 2.5 minutes is mixed and written block after block
// (blocks of the mixer's choosing, gathered into the file's 8192-frame
// blocks): the file holds the whole mix, every sample in its place.
TEST_F(ExporterRun, ALongSoundExportHoldsTheWholeMixInOrder) {
    const fs::path wav = folder / "noise.wav";
    std::vector<float> mono(10 * 48000);
    std::uint32_t state = 12345;
    for (float& sample : mono) {
        state = state * 1664525u + 1013904223u;
        sample = static_cast<float>(state >> 8) / 16777216.0f - 0.5f;
    }
    const auto bytes = *AudioCache::wavData(mono, 48000);
    writeBytes(wav, std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    MediaItem item = MediaProbe::probe(wav.string());
    Project project;
    project.media.push_back(item);
    OrvSequence seq;
    std::vector<Clip> clips;
    for (std::int64_t i = 0; i < 15; ++i) {
        Clip clip;
        clip.source = ClipSource::media(item.id);
        clip.start = 300 * i;
        clip.duration = 300;
        clip.sourceLimit = 300;
        clip.audio.edit().compOn = i % 2 == 0;
        clip.audio.edit().fadeIn = i % 3;
        if (i > 0) clip.transitionIn = Transition{TransitionKind::crossfade, 10, {}, Direction::left};
        clips.push_back(clip);
    }
    clips.back().duration = 301;  // 4501 frames: neither the mixer's blocks nor the file's divide it
    seq.audio[0].clips = SharedList<Clip>(std::move(clips));
    project.sequences = {seq};
    project.activeSequenceID = seq.id;

    const fs::path out = folder / "long.wav";
    Exporter::exportSequence(project, seq, *ExportPreset::withID("wav"), out);
    const std::int64_t count = Mixer::sampleCount(seq);
    const std::vector<float> mix = Mixer::renderMix(seq, project, 0, count);
    const media::DecodedAudio decoded = media::decodeAudio(out.string());
    ASSERT_EQ(decoded.frames, count);
    std::size_t misplaced = 0;
    for (std::size_t i = 0; i < mix.size(); ++i)
        misplaced += std::abs(decoded.samples[i] - std::clamp(mix[i], -1.0f, 1.0f)) > 2.0f / 8388608;
    EXPECT_EQ(misplaced, 0u);
    EXPECT_GT(Mixer::peakDB(decoded.samples), -12);
}

// The job's reframe and burn-in choices reach the picture: a green canvas in
// the vertical preset leaves black bars when fitted and none when filled; a
// caption is drawn only when burnt in.
TEST_F(ExporterRun, ReframeAndBurnInChoicesReachThePicture) {
    Project project;
    OrvSequence seq;
    seq.width = 320;
    seq.height = 180;
    Clip green;
    green.source = ClipSource::color(RGBA{0, 0.6, 0, 1});
    green.duration = 3;
    seq.video[0].clips.push_back(green);
    seq.captions = SharedList<Caption>{Caption{Uuid::make(), 0, 3, "WWWWWWWWWWWW"}};
    project.sequences = {seq};
    project.activeSequenceID = seq.id;
    ExportPreset preset = *ExportPreset::withID("vertical");
    preset.width = 180;  // the vertical shape, smaller
    preset.height = 320;
    auto pictureOf = [&](std::optional<bool> burn, std::optional<Reframe> reframe) {
        const fs::path out = folder / "choice.mp4";
        Exporter::exportSequence(project, seq, preset, out, burn, reframe);
        media::VideoReader reader(out.string());
        return reader.frameAt(media::MediaTime(1, 30))->buffer;
    };
    auto green_ = [](const media::PixelBuffer& p, int x, int y) { return p.row(y)[4 * x + 1]; };
    const media::PixelBuffer fitted = pictureOf(false, Reframe::fit);
    EXPECT_LT(green_(fitted, 90, 10), 20) << "a black bar above the fitted canvas";
    EXPECT_GT(green_(fitted, 90, 160), 120);
    const media::PixelBuffer filled = pictureOf(false, std::nullopt);  // the preset's own choice: fill
    EXPECT_GT(green_(filled, 90, 10), 120);
    // Burnt in: white text (high red and blue) somewhere near the bottom of the canvas.
    auto whiteNearBottom = [](const media::PixelBuffer& p) {
        int white = 0;
        for (int y = p.height / 2; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                if (p.row(y)[4 * x] > 180 && p.row(y)[4 * x + 2] > 180) ++white;
        return white;
    };
    EXPECT_EQ(whiteNearBottom(filled), 0);
    EXPECT_GT(whiteNearBottom(pictureOf(true, std::nullopt)), 20);
}

// ---- failures -------------------------------------------------------------

TEST_F(ExporterRun, AnEmptySequenceLeavesAnExistingFileAlone) {
    Project project;
    OrvSequence empty;
    project.sequences = {empty};
    project.activeSequenceID = empty.id;
    const fs::path out = folder / "keep.mp4";
    writeBytes(out, "earlier export");
    const std::optional<ExportError> error = exportError(
        [&] { Exporter::exportSequence(project, empty, *ExportPreset::withID("yt1080"), out); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), ExportError::Kind::empty);
    EXPECT_STREQ(error->what(), "The sequence is empty \u2014 put some clips on the timeline first.");
    EXPECT_EQ(readBytes(out), "earlier export");
}

TEST_F(ExporterRun, SetupErrorsKeepTheOldFileAndRemoveTheMix) {
    MovieProject made = movieProject(toneMovie(folder, 6), 160, 90);
    struct Case {
        const char* what;
        std::function<void(ExportPreset&)> change;
        std::string message;
    };
    const std::vector<Case> cases{
        {"no codec", [](ExportPreset& p) { p.codec.reset(); }, "The export could not start: no video format"},
        {"odd size",
         [](ExportPreset& p) {
             p.width = 321;
             p.height = 181;
         },
         "The export could not start: H.264 at 321\u00d7181 is not available on this computer"},
    };
    for (const Case& c : cases) {
        ExportPreset preset = *ExportPreset::withID("yt1080");
        c.change(preset);
        const fs::path out = folder / "old.mp4";
        writeBytes(out, "earlier export");
        const std::optional<ExportError> error =
            exportError([&] { Exporter::exportSequence(made.project, made.sequence(), preset, out); });
        ASSERT_TRUE(error) << c.what;
        EXPECT_EQ(error->kind(), ExportError::Kind::cannotStart) << c.what;
        EXPECT_EQ(error->what(), c.message);
        EXPECT_EQ(readBytes(out), "earlier export") << c.what;
        EXPECT_TRUE(workingLeftovers(folder).empty()) << c.what;
        EXPECT_TRUE(temporaryLeftovers().empty()) << c.what;
    }
    // A writer that cannot start (no such folder) names what the system said.
    const std::optional<ExportError> noFolder = exportError([&] {
        Exporter::exportSequence(made.project, made.sequence(), *ExportPreset::withID("prores"),
                                 folder / "no such folder" / "out.mov");
    });
    ASSERT_TRUE(noFolder);
    EXPECT_EQ(noFolder->kind(), ExportError::Kind::cannotStart);
    EXPECT_NE(noFolder->detail().find("No such file or directory"), std::string::npos) << noFolder->what();
    EXPECT_FALSE(fs::exists(folder / "no such folder"));
    EXPECT_TRUE(temporaryLeftovers().empty());
}

TEST_F(ExporterRun, WholeFrameRatesAndWriterSettings) {
    EXPECT_EQ(Exporter::wholeFrameRate({30000, 1001}), 30);
    EXPECT_EQ(Exporter::wholeFrameRate({24000, 1001}), 24);
    EXPECT_EQ(Exporter::wholeFrameRate({25, 2}), 13);
    const media::VideoWriterSettings h264 = Exporter::videoSettings(VideoCodec::h264, 1920, 1080, 16000000, {30000, 1001});
    EXPECT_EQ(h264.keyFrameInterval, 60);
    EXPECT_EQ(h264.bitRate, 16000000);
    EXPECT_TRUE(h264.frameDuration == media::MediaTime(1001, 30000));
    EXPECT_EQ(Exporter::videoSettings(VideoCodec::hevc, 64, 64, 1, {25, 1}).keyFrameInterval, 50);
    const media::VideoWriterSettings proRes = Exporter::videoSettings(VideoCodec::prores422, 64, 64, 16000000, {25, 1});
    EXPECT_EQ(proRes.bitRate, 0);  // ProRes takes no bit rate or key-frame interval
    EXPECT_EQ(proRes.keyFrameInterval, 0);
    EXPECT_EQ(proRes.codec, media::VideoCodec::prores422);
}

// A second file cut in after the first, and spoiled while the export runs
// (at its first frame, seconds before the cut): the build placed it, the
// reader cannot have it. The export fails naming the file and the reason
// instead of going on with blank frames.
TEST_F(ExporterRun, AFileThatGoesUnreadableMidwayFailsTheExport) {
    MovieProject made = movieProject(toneMovie(folder, 120), 160, 90);  // 4 s: B cuts in at frame 120
    Synthetic::VideoSpec spec;
    spec.width = 160;
    spec.height = 90;
    spec.frames = 60;
    spec.label = "LATER";
    const fs::path later = Synthetic::movie(spec, folder / "later clip.mp4", false);
    const MediaItem laterItem = MediaProbe::probe(later.string());
    made.project.media.push_back(laterItem);
    Clip clip;
    clip.source = ClipSource::media(laterItem.id);
    clip.name = "later";
    clip.start = 120;
    clip.duration = lengthInFrames(laterItem);
    clip.sourceLimit = clip.duration;
    made.sequence().video[0].clips.push_back(clip);

    struct Case {
        const char* what;
        std::function<void()> spoil;
        const char* reason;
    };
    const std::vector<Case> cases{
        {"moved away", [&] { fs::rename(later, folder / "elsewhere.mp4"); }, "does not exist"},
        {"truncated", [&] { fs::resize_file(later, fs::file_size(later) / 2); }, "could not be"},
    };
    const std::string backup = readBytes(later);
    for (const Case& c : cases) {
        writeBytes(later, backup);
        const fs::path out = folder / "out.mov";
        bool spoiled = false;
        const std::optional<ExportError> error = exportError([&] {
            Exporter::exportSequence(made.project, made.sequence(), *ExportPreset::withID("prores"), out, std::nullopt,
                                     std::nullopt, [&](double) {
                                         if (!std::exchange(spoiled, true)) c.spoil();
                                         return true;
                                     });
        });
        ASSERT_TRUE(error) << c.what << ": the export went on as if nothing happened";
        EXPECT_EQ(error->kind(), ExportError::Kind::failed) << c.what;
        EXPECT_NE(error->detail().find("later clip.mp4"), std::string::npos) << c.what << ": " << error->what();
        EXPECT_NE(error->detail().find(c.reason), std::string::npos) << c.what << ": " << error->what();
        EXPECT_FALSE(fs::exists(out)) << c.what;
        EXPECT_TRUE(temporaryLeftovers().empty()) << c.what;
    }
}

// A picture cut in after four seconds of colour and spoiled while the export
// runs (at its first frame): readable when the export began, it fails the
// export naming the file instead of leaving its frames black. A picture
// already missing when the export begins is drawn as nothing, as in playback.
TEST_F(ExporterRun, APictureThatGoesUnreadableMidwayFailsTheExport) {
    const fs::path still = folder / "still picture.png";
    QImage drawn(160, 90, QImage::Format_RGB32);
    drawn.fill(QColor(40, 200, 40));
    ASSERT_TRUE(drawn.save(QString::fromStdString(still.string())));
    const std::string backup = readBytes(still);
    const MediaItem item = MediaProbe::probe(still.string());

    Project project;
    project.media.push_back(item);
    OrvSequence seq;
    seq.width = 160;
    seq.height = 90;
    Clip colour;
    colour.source = ClipSource::color(RGBA{0.2, 0.2, 0.8, 1});
    colour.duration = 120;
    Clip picture;
    picture.source = ClipSource::media(item.id);
    picture.start = 120;
    picture.duration = 30;
    seq.video[0].clips.push_back(colour);
    seq.video[0].clips.push_back(picture);
    project.sequences = {seq};
    project.activeSequenceID = seq.id;

    struct Case {
        const char* what;
        std::function<void()> spoil;
        bool beforeTheStart;
        const char* reason;  // none: the export completes
    };
    const std::vector<Case> cases{
        {"moved away", [&] { fs::rename(still, folder / "elsewhere.png"); }, false, "does not exist"},
        {"truncated", [&] { fs::resize_file(still, fs::file_size(still) / 2); }, false, "could not be decoded"},
        {"missing from the start", [&] { fs::rename(still, folder / "elsewhere.png"); }, true, nullptr},
    };
    for (const Case& c : cases) {
        writeBytes(still, backup);
        AssetCache::shared().forget(still.string());
        const fs::path out = folder / "out.mov";
        fs::remove(out);
        if (c.beforeTheStart) c.spoil();
        bool spoiled = c.beforeTheStart;
        const std::optional<ExportError> error = exportError([&] {
            Exporter::exportSequence(project, seq, *ExportPreset::withID("prores"), out, std::nullopt, std::nullopt,
                                     [&](double) {
                                         if (!std::exchange(spoiled, true)) c.spoil();
                                         return true;
                                     });
        });
        if (!c.reason) {
            ASSERT_FALSE(error) << c.what << ": " << error->what();
            media::VideoReader reader(out.string());
            const media::PixelBuffer frame = reader.frameAt(media::MediaTime(135, 30))->buffer;
            const std::uint8_t* centre = frame.row(45) + 4 * 80;
            EXPECT_LT(centre[0] + centre[1] + centre[2], 30) << c.what << ": black where the picture would be";
            continue;
        }
        ASSERT_TRUE(error) << c.what << ": the export went on with black frames";
        EXPECT_EQ(error->kind(), ExportError::Kind::failed) << c.what;
        EXPECT_NE(error->detail().find("\"still picture.png\""), std::string::npos) << c.what << ": " << error->what();
        EXPECT_NE(error->detail().find(c.reason), std::string::npos) << c.what << ": " << error->what();
        EXPECT_FALSE(fs::exists(out)) << c.what;
        EXPECT_TRUE(workingLeftovers(folder).empty()) << c.what;
        EXPECT_TRUE(temporaryLeftovers().empty()) << c.what;
    }
}

// The child process of the full-disk test: files may grow to 2 MiB at most.
[[noreturn]] void exportWithSmallDisk(const MovieProject& made, const fs::path& out) {
    signal(SIGXFSZ, SIG_IGN);  // writes past the limit fail with EFBIG instead of killing the process
    const rlimit limit{2 * 1024 * 1024, 2 * 1024 * 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    try {
        Exporter::exportSequence(made.project, made.project.sequences.front(), *ExportPreset::withID("prores"), out);
        std::fprintf(stderr, "the export succeeded\n");
        std::exit(2);
    } catch (const ExportError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        std::exit(error.kind() == ExportError::Kind::failed ? 0 : 3);
    }
}

// A disk that fills up mid-way (a file-size limit in a child process): the
// export fails and leaves neither its file nor its temporary mix, and the
// earlier file it was to replace stays as it was.
TEST_F(ExporterRun, AFullDiskFailsAndLeavesNothing) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const fs::path source = folder / "source.mp4";
    if (!inDeathTestChild()) toneMovie(folder, 60, 640, 360);
    const MovieProject made = movieProject(source.string(), 640, 360);
    const fs::path out = folder / "full.mov";
    const std::string earlier = "earlier export";
    if (!inDeathTestChild()) writeBytes(out, earlier);
    EXPECT_EXIT(exportWithSmallDisk(made, out), ::testing::ExitedWithCode(0), "The export failed: ");
    EXPECT_EQ(readBytes(out), earlier) << "the failed export took the previous file";
    EXPECT_TRUE(workingLeftovers(folder).empty());
    EXPECT_TRUE(temporaryLeftovers().empty());
}

// Sound whose decoded copy cannot be stored (the "Audio Cache" cannot be
// written to, or the disk fills up) would leave its clips silent in the
// file: the export fails instead, naming the file and the reason, and leaves
// nothing behind; an earlier file at the destination stays. Movie and
// sound-only exports alike.
TEST_F(ExporterRun, SoundThatCannotBePreparedFailsTheExport) {
    // Four seconds of sound, of which the sequence plays half a second: its
    // decoded copy (1.5 MB) is larger than anything the export writes.
    const MovieProject made = movieProject(toneMovie(folder, 120), 160, 90, 0, 15);
    struct Case {
        const char* what;
        bool fullDisk;  // else the folder is a file
        const char* reason;
    };
    const std::vector<Case> cases{
        {"unwritable folder", false, "the folder \u201CAudio Cache\u201D cannot be written to"},
        {"full disk", true, "the folder \u201CAudio Cache\u201D cannot be written to"},
    };
    for (const Case& c : cases) {
        for (const char* presetID : {"prores", "wav", "m4a"}) {
            SCOPED_TRACE(std::string(c.what) + ", " + presetID);
            const fs::path support = folder / (std::string("Support ") + c.what + " " + presetID);
            fs::create_directories(support);
            AppFolders::baseOverride() = support;
            if (!c.fullDisk) writeBytes(support / "Audio Cache", "not a folder");
            const ExportPreset preset = *ExportPreset::withID(presetID);
            const fs::path out = folder / ("silent." + preset.fileExtension());
            writeBytes(out, "earlier export");
            std::optional<ExportError> error;
            {
                std::optional<testing::WriteLimit> limit;
                if (c.fullDisk) limit.emplace(1'000'000);
                error = exportError(
                    [&] { Exporter::exportSequence(made.project, made.project.sequences.front(), preset, out); });
            }
            if (!error) {
                ADD_FAILURE() << "the export went on with silent clips";
                continue;
            }
            EXPECT_EQ(error->kind(), ExportError::Kind::failed);
            EXPECT_EQ(std::string(error->what()),
                      std::string("The export failed: the sound of \"source.mp4\" could not be prepared: ") + c.reason +
                          ".");
            EXPECT_EQ(readBytes(out), "earlier export");
            EXPECT_TRUE(workingLeftovers(folder).empty());
            EXPECT_TRUE(temporaryLeftovers().empty());
        }
    }
}

// The child process of the killed-export test: killed (SIGKILL, as by
// kill -9) at the export's third progress call, in the middle of writing.
[[noreturn]] void exportAndDie(const MovieProject& made, const ExportPreset& preset, const fs::path& out) {
    int calls = 0;
    Exporter::exportSequence(made.project, made.project.sequences.front(), preset, out, std::nullopt, std::nullopt,
                             [&](double) {
                                 if (++calls == 3) ::kill(::getpid(), SIGKILL);
                                 return true;
                             });
    std::exit(2);
}

class KilledExport : public DeliveryTest, public ::testing::WithParamInterface<std::string> {};

// A process killed while it exports leaves nothing under the destination's
// name, only its hidden working file, which the next export into the folder
// removes; its mix in the temporary folder goes at the editor's next start.
TEST_P(KilledExport, LeavesNothingUnderItsNameAndTheNextExportClearsUp) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const fs::path source = folder / "source.mp4";
    if (!inDeathTestChild()) toneMovie(folder, 30);
    const MovieProject made = movieProject(source.string(), 160, 90);
    const ExportPreset preset = *ExportPreset::withID(GetParam());
    const fs::path out = folder / ("killed." + preset.fileExtension());
    EXPECT_EXIT(exportAndDie(made, preset, out), ::testing::KilledBySignal(SIGKILL), "");

    EXPECT_FALSE(fs::exists(out));
    ASSERT_EQ(workingLeftovers(folder).size(), 1u);
    const fs::path next = folder / ("next." + preset.fileExtension());
    Exporter::exportSequence(made.project, made.project.sequences.front(), preset, next);
    EXPECT_TRUE(ExportCheck::inspect(next).duration > 0.9);
    EXPECT_TRUE(workingLeftovers(folder).empty());

    const bool mixFile = preset.audioOnly != AudioOnlyFormat::wav;  // WAV is written straight from memory
    EXPECT_EQ(temporaryLeftovers().size(), mixFile ? 1u : 0u);
    OwnedFiles::removeLeftovers(TemporaryFolderEnvironment::folder());
    EXPECT_TRUE(temporaryLeftovers().empty());
}

INSTANTIATE_TEST_SUITE_P(EveryKindOfFile, KilledExport, ::testing::Values("yt1080", "prores", "wav", "m4a"));

class KilledReExport : public DeliveryTest, public ::testing::WithParamInterface<std::string> {};

// A process killed while it exports over an earlier file leaves that file
// byte for byte as it was; the next export over it replaces it and clears up.
TEST_P(KilledReExport, KeepsThePreviousFileUntilAnExportCompletes) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const fs::path source = folder / "source.mp4";
    if (!inDeathTestChild()) toneMovie(folder, 30);
    const MovieProject made = movieProject(source.string(), 160, 90);
    const ExportPreset preset = *ExportPreset::withID(GetParam());
    const fs::path out = folder / ("again." + preset.fileExtension());
    const std::string earlier = "earlier export of " + GetParam();
    if (!inDeathTestChild()) writeBytes(out, earlier);
    EXPECT_EXIT(exportAndDie(made, preset, out), ::testing::KilledBySignal(SIGKILL), "");

    EXPECT_EQ(readBytes(out), earlier) << "the killed export took the previous file";
    Exporter::exportSequence(made.project, made.project.sequences.front(), preset, out);
    EXPECT_NEAR(ExportCheck::inspect(out).duration, 1.0, 0.07);
    EXPECT_TRUE(workingLeftovers(folder).empty());
}

INSTANTIATE_TEST_SUITE_P(EveryKindOfFile, KilledReExport, ::testing::Values("yt1080", "prores", "wav", "m4a"));

// A sound-only M4A export whose file cannot be made names the file and the
// system's reason. Permissions do not bind root: the read-only case drops
// to "nobody" in a child process.
TEST_F(ExporterRun, AnM4AThatCannotStartNamesTheFileAndTheReason) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::vector<float> mix(2 * 4800, 0.25f);
    const std::optional<ExportError> missing =
        exportError([&] { Exporter::writeAudio(mix, folder / "no such folder" / "out.m4a", AudioOnlyFormat::m4a); });
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->kind(), ExportError::Kind::cannotStart);
    EXPECT_STREQ(missing->what(), "The export could not start: \"out.m4a\" could not be written: No such file or directory.");

    const fs::path locked = folder / "read-only", open = folder / "open";
    if (!inDeathTestChild()) {
        fs::create_directories(locked);
        fs::create_directories(open);
        fs::permissions(folder, fs::perms::all, fs::perm_options::add);
        fs::permissions(open, fs::perms::all);
        fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    }
    EXPECT_EXIT(
        {
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) std::exit(4);
            setenv("TMPDIR", open.c_str(), 1);  // where the sound is staged
            try {
                Exporter::writeAudio(mix, locked / "out.m4a", AudioOnlyFormat::m4a);
            } catch (const ExportError& error) {
                std::fprintf(stderr, "%s\n", error.what());
                std::exit(error.kind() == ExportError::Kind::cannotStart ? 0 : 3);
            }
            std::exit(2);
        },
        ::testing::ExitedWithCode(0), "The export could not start: \"out.m4a\" could not be written: Permission denied.");
    EXPECT_TRUE(fs::is_empty(locked));
    EXPECT_TRUE(fs::is_empty(open));
}

}  // namespace
}  // namespace orv

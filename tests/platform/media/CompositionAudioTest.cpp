#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/media/Asset.h"
#include "platform/media/AudioFileWriter.h"
#include "platform/media/CompositionAudioReader.h"
#include "platform/media/MediaError.h"
#include "tests/CapturedLog.h"
#include "tests/platform/media/FailingReads.h"
#include "tests/platform/media/MediaTestSupport.h"

using namespace orv::media;

namespace {

// A stem whose left sample is its own frame number / 48000 and right the negative.
std::string writeRamp(const TempDir& dir, const std::string& name, std::int64_t frames) {
    std::vector<float> samples(static_cast<std::size_t>(2 * frames));
    for (std::int64_t i = 0; i < frames; ++i) {
        samples[2 * i] = static_cast<float>(i) / 48000.0f;
        samples[2 * i + 1] = -static_cast<float>(i) / 48000.0f;
    }
    const std::string path = dir.file(name);
    writeCAFFloat(path, samples);
    return path;
}

}  // namespace

TEST(CompositionAudioReader, ReadsSegmentsSilenceAndStretchedRanges) {
    TempDir dir;
    const std::string stem = writeRamp(dir, "stem.caf", 48000);
    const AssetTrack sound = *MediaAsset::open(stem)->firstTrack(MediaType::audio);
    auto composition = std::make_shared<Composition>();
    CompositionTrack& track = composition->addTrack(MediaType::audio);
    // 0.1 s of silence, then 0.5 s of the stem from 0.25 s, then 0.1 s of the stem from 0 stretched to 0.2 s.
    track.insertTimeRange({MediaTime(1, 4), MediaTime(1, 2)}, stem, sound, MediaTime(1, 10));
    track.insertTimeRange({MediaTime::zero(), MediaTime(1, 10)}, stem, sound, MediaTime(6, 10));
    track.scaleTimeRange({MediaTime(6, 10), MediaTime(1, 10)}, MediaTime(2, 10));
    CompositionAudioReader reader(composition, track.trackID());

    std::vector<float> out(2 * 48000);
    reader.read(0, 40000, out.data());
    EXPECT_EQ(out[2 * 4799], 0.0f);                            // silence before the first segment
    EXPECT_FLOAT_EQ(out[2 * 4800], 12000 / 48000.0f);          // 0.1 s shows the stem at 0.25 s
    EXPECT_FLOAT_EQ(out[2 * 28799 + 1], -(12000 + 23999) / 48000.0f);
    EXPECT_FLOAT_EQ(out[2 * 28800], 0.0f);                     // the stretched copy starts at the stem's 0
    EXPECT_FLOAT_EQ(out[2 * 28802], 1 / 48000.0f);             // at half speed
    // Reading on in small pieces gives the same samples.
    std::vector<float> pieces(2 * 40000);
    for (std::int64_t at = 0; at < 40000; at += 997) reader.read(at, std::min<std::int64_t>(997, 40000 - at), pieces.data() + 2 * at);
    for (std::int64_t i = 0; i < 2 * 40000; ++i) ASSERT_EQ(pieces[i], out[i]) << i;
    // Past the end: silence.
    reader.read(48000, 100, out.data());
    EXPECT_EQ(out[0], 0.0f);
}

TEST(CompositionAudioReader, MissingFileIsSilenceAndVideoTrackIsRefused) {
    TempDir dir;
    auto composition = std::make_shared<Composition>();
    AssetTrack sound;
    sound.type = MediaType::audio;
    sound.trackID = 1;
    CompositionTrack& track = composition->addTrack(MediaType::audio);
    track.insertTimeRange({MediaTime::zero(), MediaTime(1, 1)}, dir.file("gone.caf"), sound, MediaTime::zero());
    const int videoID = composition->addTrack(MediaType::video).trackID();
    CompositionAudioReader reader(composition, track.trackID());
    std::vector<float> out(200, 1.0f);
    const CapturedLog log("orv.media");
    reader.read(0, 100, out.data());
    reader.read(100, 100, out.data());
    EXPECT_EQ(std::count(out.begin(), out.end(), 0.0f), 200);
    EXPECT_EQ(log.count({"gone.caf", "does not exist"}), 1) << log.messages().join('\n').toStdString();
    EXPECT_THROW(CompositionAudioReader(composition, videoID), MediaError);
}

// A disk that stops answering mid-file: the sound goes silent from there and
// the read error reaches the log once, however many reads meet it.
TEST(CompositionAudioReader, ASourceThatGoesUnreadablePlaysSilenceAndIsLogged) {
    TempDir dir;
    const std::string stem = writeRamp(dir, "unplugged.caf", 96000);
    auto composition = std::make_shared<Composition>();
    CompositionTrack& track = composition->addTrack(MediaType::audio);
    track.insertTimeRange({MediaTime::zero(), MediaTime(2, 1)}, stem,
                          *MediaAsset::open(stem)->firstTrack(MediaType::audio), MediaTime::zero());
    CompositionAudioReader reader(composition, track.trackID());
    const CapturedLog log("orv.media");
    std::vector<float> out(2 * 96000, 1.0f);
    reader.read(0, 4800, out.data());
    EXPECT_FLOAT_EQ(out[2 * 4799], 4799 / 48000.0f);
    {
        const FailingReads unplugged(stem, static_cast<std::int64_t>(std::filesystem::file_size(stem) / 2));
        for (std::int64_t at = 4800; at < 96000; at += 4800) reader.read(at, 4800, out.data() + 2 * at);
        EXPECT_GT(unplugged.failures(), 0);
    }
    EXPECT_EQ(out[2 * 95999], 0.0f) << "silence after the error";
    EXPECT_EQ(log.count({"unplugged.caf", "could not be read"}), 1) << log.messages().join('\n').toStdString();
}

TEST(OpenInput, PlaylistsAndListsThatPointAtOtherFilesAreRefused) {
    TempDir dir;
    const std::string real = dir.file("real.caf");
    writeRamp(dir, "real.caf", 480);
    // A playlist dressed as a movie would make a permissive reader open other files.
    const std::string playlist = dir.file("trick.mp4");
    std::ofstream(playlist) << "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\n" << real << "\n#EXT-X-ENDLIST\n";
    try {
        MediaAsset::open(playlist);
        FAIL();
    } catch (const MediaError& error) {
        EXPECT_EQ(error.code(), MediaError::Code::cannotOpen);
    }
    const std::string concat = dir.file("list.wav");
    std::ofstream(concat) << "ffconcat version 1.0\nfile '" << real << "'\n";
    EXPECT_THROW(MediaAsset::open(concat), MediaError);
}

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <fstream>
#include <numeric>
#include <random>
#include <sstream>

#include "platform/media/Asset.h"
#include "platform/media/MediaError.h"
#include "platform/media/VideoReader.h"
#include "tests/platform/media/FailingReads.h"
#include "tests/platform/media/MediaTestSupport.h"

using namespace orv::media;

namespace {

// Frame threads whatever the machine: the paths that exist only for a
// frame-threaded decoder are taken on a machine of one CPU too.
VideoReaderOptions frameThreaded(VideoReaderOptions options = {}) {
    options.threads = 3;
    options.exactThreads = true;
    return options;
}

struct RateCase {
    const char* name;
    MediaTime frameDuration;
    bool singleFrames = false;  // the reader's option: seeks decode nothing past their frame
    VideoCodec codec = VideoCodec::h264;
    // Key frames after the first that are no IDR pictures (H.264 open groups
    // of pictures; HEVC's CRA pictures, which x265 makes by default): a seek
    // onto one must empty the decoder.
    bool openGroups = false;
};
void PrintTo(const RateCase& c, std::ostream* out) { *out << c.name; }

class FrameExactness : public ::testing::TestWithParam<RateCase> {
protected:
    static constexpr int frames = 40;
    void SetUp() override {
        movie.frameDuration = GetParam().frameDuration;
        movie.frames = frames;
        movie.keyFrameInterval = 12;  // several key frames, B-frames between them
        movie.codec = GetParam().codec;
        movie.openGroups = GetParam().openGroups && movie.codec == VideoCodec::h264;
        path = dir.file("numbered.mp4");
        writeNumberedMovie(path, movie);
        const KeyFrameKinds kinds = keyFrameKinds(path);
        ASSERT_GE(kinds.keyPackets, 3);
        if (GetParam().openGroups) ASSERT_EQ(kinds.idrPictures, 1) << "only the first key frame is an IDR picture";
        else ASSERT_EQ(kinds.idrPictures, kinds.keyPackets);
    }
    // Times inside frame i's interval: its start, its middle and just before the next frame.
    std::vector<MediaTime> timesInFrame(int i) const {
        const MediaTime start = movie.frameDuration.multiplied(i);
        const MediaTime next = movie.frameDuration.multiplied(i + 1);
        return {start, MediaTime::fromSeconds((start.seconds() + next.seconds()) / 2, 90000),
                next - MediaTime(1, 1'000'000)};
    }
    // Frame-threaded, so that seeks onto IDR pictures take the path without a flush.
    VideoReaderOptions options() const {
        VideoReaderOptions options;
        options.singleFrames = GetParam().singleFrames;
        return frameThreaded(options);
    }
    TempDir dir;
    NumberedMovie movie;
    std::string path;
};

}  // namespace

TEST_P(FrameExactness, SequentialReadGivesEveryFrameAtItsExactTime) {
    VideoReader reader(path, options());
    for (int i = 0; i < frames; ++i) {
        auto frame = reader.nextFrame();
        ASSERT_TRUE(frame) << i;
        EXPECT_EQ(frameNumber(frame->buffer), i);
        EXPECT_TRUE(frame->presentationTime == movie.frameDuration.multiplied(i)) << frame->presentationTime.description();
        EXPECT_TRUE(frame->duration == movie.frameDuration) << frame->duration.description();
    }
    EXPECT_FALSE(reader.nextFrame());
    EXPECT_EQ(reader.statistics().seeks, 0);
}

TEST_P(FrameExactness, ForwardFrameAtNeverSeeks) {
    VideoReader reader(path, options());
    for (int i = 0; i < frames; ++i) {
        for (const MediaTime& t : timesInFrame(i)) {
            auto frame = reader.frameAt(t);
            ASSERT_TRUE(frame) << i;
            ASSERT_EQ(frameNumber(frame->buffer), i) << t.description();
        }
    }
    // A reader for single frames seeks once more, to read on from the first.
    EXPECT_LE(reader.statistics().seeks, GetParam().singleFrames ? 2 : 1);
    EXPECT_EQ(reader.statistics().framesConverted, frames);  // each frame converted once, however often asked
    EXPECT_FALSE(reader.frameAt(movie.frameDuration.multiplied(frames)));  // the end is outside the track
}

TEST_P(FrameExactness, RandomSeeksLandOnTheExactFrame) {
    VideoReader reader(path, options());
    std::vector<std::pair<int, MediaTime>> requests;
    for (int i = 0; i < frames; ++i)
        for (const MediaTime& t : timesInFrame(i)) requests.emplace_back(i, t);
    std::mt19937 random(7);
    std::shuffle(requests.begin(), requests.end(), random);
    std::int64_t seeksPastTheFirstGroup = 0;
    for (const auto& [expected, t] : requests) {
        const std::int64_t seeksBefore = reader.statistics().seeks;
        auto frame = reader.frameAt(t);
        ASSERT_TRUE(frame) << t.description();
        ASSERT_EQ(frameNumber(frame->buffer), expected) << t.description();
        ASSERT_TRUE(frame->interval().containsTime(t));
        if (expected >= movie.keyFrameInterval) seeksPastTheFirstGroup += reader.statistics().seeks - seeksBefore;
    }
    // Open groups: a seek onto a later key frame empties the decoder. With
    // IDR pictures alone most seeks go on without; a seek after the decoder
    // was given the end of its input flushes, as every seek of a reader for
    // single frames does.
    const VideoReader::Statistics statistics = reader.statistics();
    ASSERT_GT(seeksPastTheFirstGroup, 10);
    if (GetParam().openGroups) EXPECT_GE(statistics.flushes, seeksPastTheFirstGroup);
    else if (!GetParam().singleFrames) EXPECT_LT(statistics.flushes, statistics.seeks / 2) << statistics.seeks << " seeks";
}

TEST_P(FrameExactness, SeekThenReadOnGivesTheFollowingFrames) {
    VideoReader reader(path, options());
    for (int start : {25, 3, 37, 0, 13}) {
        reader.seek(timesInFrame(start)[1]);
        for (int i = start; i < std::min(start + 5, frames); ++i) {
            auto frame = reader.nextFrame();
            ASSERT_TRUE(frame);
            ASSERT_EQ(frameNumber(frame->buffer), i) << "after a seek to " << start;
        }
    }
    // A slice read backwards, as reversing does: each slice [t0, t1) is a seek and a forward read.
    std::vector<int> reversed;
    for (int sliceEnd = frames; sliceEnd > 0; sliceEnd -= 7) {
        const int sliceStart = std::max(sliceEnd - 7, 0);
        reader.seek(movie.frameDuration.multiplied(sliceStart));
        std::vector<int> slice;
        while (auto frame = reader.nextFrame()) {
            if (frame->presentationTime >= movie.frameDuration.multiplied(sliceEnd)) break;
            slice.push_back(frameNumber(frame->buffer));
        }
        reversed.insert(reversed.end(), slice.rbegin(), slice.rend());
    }
    ASSERT_EQ(reversed.size(), static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i) EXPECT_EQ(reversed[i], frames - 1 - i);
}

INSTANTIATE_TEST_SUITE_P(Rates, FrameExactness,
                         ::testing::Values(RateCase{"ntsc", MediaTime(1001, 30000)}, RateCase{"pal", MediaTime(1, 25)},
                                           RateCase{"ntscSingleFrames", MediaTime(1001, 30000), true},
                                           RateCase{"palSingleFrames", MediaTime(1, 25), true},
                                           RateCase{"ntscOpenGroups", MediaTime(1001, 30000), false, VideoCodec::h264, true},
                                           RateCase{"palOpenGroupsSingleFrames", MediaTime(1, 25), true, VideoCodec::h264, true},
                                           RateCase{"ntscHEVC", MediaTime(1001, 30000), false, VideoCodec::hevc, true},
                                           RateCase{"palHEVCSingleFrames", MediaTime(1, 25), true, VideoCodec::hevc, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VideoReader, RandomSeeksStartAtTheNearestKeyFrameAndConvertOnlyTheTarget) {
    // Key frames every 16 frames with B-frames between them (x264 reorders,
    // so a key frame's decoding time lies before its presentation time).
    TempDir dir;
    NumberedMovie movie;
    movie.frames = 64;
    movie.keyFrameInterval = 16;
    const std::string path = dir.file("gop16.mp4");
    writeNumberedMovie(path, movie);
    std::vector<int> keyFrames;  // presentation frame numbers, from the ffprobe command
    const std::string packets = programOutput({"ffprobe", "-v", "error", "-select_streams", "v", "-show_entries",
                                               "packet=pts,flags", "-of", "csv=p=0", path});
    std::istringstream lines(packets);
    for (std::string line; std::getline(lines, line);)
        if (line.find(",K") != std::string::npos) keyFrames.push_back(std::stoi(line) / (15360 / 30));
    ASSERT_FALSE(keyFrames.empty()) << packets;
    std::sort(keyFrames.begin(), keyFrames.end());

    VideoReader reader(path);
    ASSERT_TRUE(reader.frameAt(MediaTime::zero()));
    std::vector<int> targets(64);
    std::iota(targets.begin(), targets.end(), 0);
    std::mt19937 random(11);
    std::shuffle(targets.begin(), targets.end(), random);
    int previous = 0;
    for (int target : targets) {
        SCOPED_TRACE(target);
        const auto before = reader.statistics();
        auto frame = reader.frameAt(MediaTime(2 * target + 1, 60));
        const auto after = reader.statistics();
        ASSERT_TRUE(frame);
        ASSERT_EQ(frameNumber(frame->buffer), target);
        EXPECT_EQ(after.framesConverted - before.framesConverted, 1) << "only the frame asked for is converted";
        EXPECT_LE(after.seeks - before.seeks, 1) << "one seek, straight to the key frame";
        const int key = *std::prev(std::upper_bound(keyFrames.begin(), keyFrames.end(), target));
        // Forward from the frame before, or from the nearest key frame at or
        // before the target: never more than the frames up to the target.
        const int from = after.seeks > before.seeks ? key : previous + 1;
        EXPECT_LE(after.framesDecoded - before.framesDecoded, target - from + 1) << "decoding started at frame " << from;
        previous = target;
    }
}

// A reader for single pictures gives its decoder nothing past the asked
// frame after a seek (a frame-threaded decoder would otherwise decode as many
// frames after it as it has threads but one); the frames are the same.
TEST(VideoReader, SingleFramesSendNothingPastTheAskedFrame) {
    TempDir dir;
    NumberedMovie movie;
    movie.frames = 64;
    movie.keyFrameInterval = 16;  // with B-frames between key frames
    const std::string path = dir.file("gop16.mp4");
    writeNumberedMovie(path, movie);
    VideoReaderOptions singleOptions;
    singleOptions.singleFrames = true;
    VideoReader single(path, frameThreaded(singleOptions)), streaming(path, frameThreaded());
    ASSERT_GE(streaming.decoderThreadCount(), 2);
    ASSERT_TRUE(single.frameAt(MediaTime::zero()) && streaming.frameAt(MediaTime::zero()));
    const int keyInterval = 16;
    std::int64_t singlePackets = 0, streamingPackets = 0;
    for (int target : {40, 7, 63, 18, 33, 1, 50}) {
        SCOPED_TRACE(target);
        const auto before = single.statistics();
        auto frame = single.frameAt(MediaTime(2 * target + 1, 60));
        const auto after = single.statistics();
        ASSERT_TRUE(frame);
        EXPECT_EQ(frameNumber(frame->buffer), target);
        EXPECT_EQ(after.seeks - before.seeks, 1);
        // The frames from the key frame up to the target, and at most the two
        // that B-frames put before it in decoding order.
        EXPECT_LE(after.packetsSent - before.packetsSent, target % keyInterval + 1 + 2);
        singlePackets += after.packetsSent - before.packetsSent;
        const auto streamingBefore = streaming.statistics();
        auto same = streaming.frameAt(MediaTime(2 * target + 1, 60));
        ASSERT_TRUE(same);
        EXPECT_EQ(frameNumber(same->buffer), target);
        streamingPackets += streaming.statistics().packetsSent - streamingBefore.packetsSent;
    }
    EXPECT_LT(singlePackets, streamingPackets);
    // Reading on from a single frame gives the frames after it.
    for (int i = 51; i < 56; ++i) {
        auto frame = single.nextFrame();
        ASSERT_TRUE(frame) << i;
        EXPECT_EQ(frameNumber(frame->buffer), i);
    }
    // A picture near a time takes the key frame alone.
    const auto before = single.statistics();
    auto near = single.frameNear(MediaTime(20, 30), MediaTime(15, 30), MediaTime(15, 30));
    ASSERT_TRUE(near);
    EXPECT_EQ(frameNumber(near->buffer), 16);
    EXPECT_EQ(single.statistics().packetsSent - before.packetsSent, 1);
}

// A seek that lands on an IDR picture goes on without flushing the
// frame-threaded decoder: what it still decodes for the old position is
// dropped, and nothing of it leaks into the new pictures. Every picture of
// a long series of seeks (in a detailed, moving picture with B-frames) is
// byte for byte the one a fresh reader decodes, and most of the seeks took
// that path (only a seek after the decoder was given the file's end flushes).
TEST(VideoReader, SeeksWithoutAFlushGiveTheSamePicturesAsAFreshReader) {
    TempDir dir;
    const std::string path = dir.file("grain.mp4");
    constexpr int frames = 48, width = 320, height = 180;
    {
        MediaWriter writer(path, ContainerFormat::mp4);
        VideoWriterSettings video;
        video.width = width;
        video.height = height;
        video.bitRate = 2'000'000;
        video.keyFrameInterval = 12;
        writer.addVideoInput(video);
        writer.start();
        std::uint32_t seed = 5;
        for (int i = 0; i < frames; ++i) {
            PixelBuffer picture = PixelBuffer::make(width, height);
            for (int y = 0; y < height; ++y) {
                std::uint8_t* row = picture.row(y);
                for (int x = 0; x < width; ++x) {
                    seed = seed * 1664525u + 1013904223u;
                    const int moving = ((x + 3 * i) / 8 + (y + i) / 8) % 2 ? 180 : 60;  // a drifting checkerboard
                    for (int c = 0; c < 3; ++c) row[4 * x + c] = static_cast<std::uint8_t>(moving + (seed >> 28));
                    row[4 * x + 3] = 255;
                }
            }
            writer.appendVideo(picture, MediaTime(i, 30));
        }
        writer.finish();
    }
    VideoReader reader(path, frameThreaded());
    ASSERT_GE(reader.decoderThreadCount(), 2);
    ASSERT_TRUE(reader.frameAt(MediaTime::zero()));
    std::vector<int> targets(frames);
    std::iota(targets.begin(), targets.end(), 0);
    std::mt19937 random(3);
    std::shuffle(targets.begin(), targets.end(), random);
    for (int target : targets) {
        SCOPED_TRACE(target);
        const MediaTime t(2 * target + 1, 60);
        auto got = reader.frameAt(t);
        auto fresh = VideoReader(path, frameThreaded()).frameAt(t);
        ASSERT_TRUE(got && fresh);
        ASSERT_TRUE(got->presentationTime == MediaTime(target, 30));
        ASSERT_EQ(got->buffer.byteCount(), fresh->buffer.byteCount());
        EXPECT_EQ(std::memcmp(got->buffer.data(), fresh->buffer.data(), got->buffer.byteCount()), 0);
    }
    const VideoReader::Statistics statistics = reader.statistics();
    EXPECT_GT(statistics.seeks, frames / 2);
    EXPECT_GT(statistics.seeks - statistics.flushes, statistics.seeks * 3 / 4) << statistics.flushes << " flushes";
}

TEST(VideoReader, TimeBeforeTheFirstFrameGivesTheFirstFrame) {
    TempDir dir;
    const std::string path = dir.file("short.mp4");
    writeNumberedMovie(path, NumberedMovie{});
    VideoReader reader(path);
    auto frame = reader.frameAt(MediaTime(-1, 30));
    ASSERT_TRUE(frame);
    EXPECT_EQ(frameNumber(frame->buffer), 0);
}

TEST(VideoReader, ScalesToTheAskedSizeAndKeepsAspectWithFitWithin) {
    int width = 0, height = 0;
    fitWithin(1920, 1080, 320, 180, width, height);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 180);
    fitWithin(1080, 1920, 320, 180, width, height);
    EXPECT_EQ(width, 101);
    EXPECT_EQ(height, 180);
    fitWithin(64, 36, 320, 180, width, height);  // never enlarged
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 36);

    TempDir dir;
    const std::string path = dir.file("big.mp4");
    NumberedMovie movie;
    movie.width = 640;
    movie.height = 360;
    movie.frames = 3;
    writeNumberedMovie(path, movie);
    VideoReaderOptions options;
    options.outputWidth = 160;
    options.outputHeight = 90;
    options.format = PixelFormat::rgba8;
    VideoReader reader(path, options);
    auto frame = reader.frameAt(MediaTime(2, 30));
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->buffer.width, 160);
    EXPECT_EQ(frame->buffer.height, 90);
    EXPECT_EQ(frame->buffer.format, PixelFormat::rgba8);
    EXPECT_EQ(frameNumber(frame->buffer), 2);
}

// Read at exactly half its size, a 4:2:0 movie shows the picture read at
// full size with every 2 × 2 block averaged (as the compositor halves a
// picture), within coding noise: colours, edges and the frame numbers.
TEST(VideoReader, HalfSizeIsTheFullPictureHalved) {
    TempDir dir;
    const std::string path = dir.file("quarters.mp4");
    MediaWriter writer(path, ContainerFormat::mp4);
    VideoWriterSettings settings;
    settings.width = 128;
    settings.height = 72;
    settings.bitRate = 8'000'000;
    writer.addVideoInput(settings);
    writer.start();
    for (int i = 0; i < 3; ++i) {
        PixelBuffer picture = PixelBuffer::make(128, 72);
        for (int y = 0; y < 72; ++y)
            for (int x = 0; x < 128; ++x) {
                std::uint8_t* p = picture.row(y) + 4 * x;
                const bool left = x < 64, top = y < 36;
                p[0] = left ? 40 : 220, p[1] = top ? 200 : 30, p[2] = (x * 2 + i * 20) % 256, p[3] = 255;  // B, G, R, A
            }
        writer.appendVideo(picture, MediaTime(i, 30));
    }
    writer.finish();

    VideoReader full(path);
    VideoReaderOptions options;
    options.outputWidth = 64;
    options.outputHeight = 36;
    VideoReader half(path, options);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const auto big = full.frameAt(MediaTime(i, 30));
        const auto small = half.frameAt(MediaTime(i, 30));
        ASSERT_TRUE(big && small);
        ASSERT_EQ(small->buffer.width, 64);
        ASSERT_EQ(small->buffer.height, 36);
        double difference = 0;
        for (int y = 0; y < 36; ++y)
            for (int x = 0; x < 64; ++x)
                for (int c = 0; c < 3; ++c) {
                    int sum = 0;
                    for (int dy = 0; dy < 2; ++dy)
                        for (int dx = 0; dx < 2; ++dx) sum += big->buffer.row(2 * y + dy)[4 * (2 * x + dx) + c];
                    difference += std::abs(small->buffer.row(y)[4 * x + c] - (sum + 2) / 4);
                }
        EXPECT_LT(difference / (64 * 36 * 3), 2.0);
        EXPECT_EQ(small->buffer.row(35)[4 * 63 + 3], 255);
    }
    EXPECT_EQ(half.statistics().framesConverted, 3);
}

TEST(VideoReader, FrameNearTakesTheKeyFrameInsideTheTolerance) {
    TempDir dir;
    const std::string path = dir.file("gop.mp4");
    NumberedMovie movie;
    movie.frames = 30;
    movie.keyFrameInterval = 30;
    writeNumberedMovie(path, movie);
    VideoReader reader(path);
    auto near = reader.frameNear(MediaTime(10, 30), MediaTime(15, 30), MediaTime(15, 30));
    ASSERT_TRUE(near);
    EXPECT_EQ(frameNumber(near->buffer), 0);  // the key frame at 0 lies within 0.5 s
    auto exact = reader.frameNear(MediaTime(20, 30), MediaTime(1, 30), MediaTime(1, 30));
    ASSERT_TRUE(exact);
    EXPECT_NEAR(frameNumber(exact->buffer), 20, 1);
}

TEST(VideoReader, ConvertsWithTheBT709Matrix) {
    // A saturated red read back through BT.709 stays red; decoding it with the
    // BT.601 matrix would turn it visibly orange-pink (G ≈ 40+).
    TempDir dir;
    const std::string path = dir.file("red.mov");
    MediaWriter writer(path, ContainerFormat::mov);
    VideoWriterSettings settings;
    settings.codec = VideoCodec::prores422HQ;
    settings.width = 64;
    settings.height = 36;
    writer.addVideoInput(settings);
    writer.start();
    PixelBuffer red = PixelBuffer::make(64, 36);
    for (int y = 0; y < 36; ++y)
        for (int x = 0; x < 64; ++x) {
            std::uint8_t* p = red.row(y) + 4 * x;
            p[0] = 0, p[1] = 0, p[2] = 200, p[3] = 255;  // B, G, R, A
        }
    writer.appendVideo(red, MediaTime::zero());
    writer.finish();
    VideoReader reader(path);
    auto frame = reader.frameAt(MediaTime::zero());
    ASSERT_TRUE(frame);
    const std::uint8_t* p = frame->buffer.row(18) + 4 * 32;
    EXPECT_NEAR(p[2], 200, 3);
    EXPECT_NEAR(p[1], 0, 3);
    EXPECT_NEAR(p[0], 0, 3);
    EXPECT_EQ(p[3], 255);
    EXPECT_EQ(frame->buffer.tags, ColorTags{});
}

TEST(VideoReader, FileWithoutPictureOrUnknownTrackIsNoTrack) {
    TempDir dir;
    const std::string path = dir.file("numbered.mp4");
    writeNumberedMovie(path, NumberedMovie{});
    VideoReaderOptions options;
    options.trackID = 99;
    try {
        VideoReader reader(path, options);
        FAIL();
    } catch (const MediaError& error) {
        EXPECT_EQ(error.code(), MediaError::Code::noTrack);
    }
}

TEST(VideoReader, DamagedFilesEndWithAnErrorOrFewerFramesNeverAHang) {
    TempDir dir;
    const std::string source = dir.file("source.mp4");
    NumberedMovie movie;
    movie.frames = 60;
    movie.keyFrameInterval = 10;
    writeNumberedMovie(source, movie);
    // The header first, so that a cut file still opens.
    const std::string faststart = dir.file("faststart.mp4");
    ASSERT_EQ(runProgram({"ffmpeg", "-v", "quiet", "-i", source, "-c", "copy", "-movflags", "+faststart", faststart}), 0);
    const auto size = std::filesystem::file_size(faststart);

    const std::string cut = dir.file("cut.mp4");
    std::filesystem::copy_file(faststart, cut);
    std::filesystem::resize_file(cut, size * 6 / 10);
    const std::string scrambled = dir.file("scrambled.mp4");
    std::filesystem::copy_file(faststart, scrambled);
    {
        std::fstream file(scrambled, std::ios::in | std::ios::out | std::ios::binary);
        std::mt19937 random(3);
        for (std::uintmax_t offset = size / 3; offset < size; offset += 97) {
            file.seekp(static_cast<std::streamoff>(offset));
            file.put(static_cast<char>(random()));
        }
    }
    const std::string headerOnly = dir.file("header.mp4");
    std::filesystem::copy_file(source, headerOnly);
    std::filesystem::resize_file(headerOnly, 200);  // the index is at the end of this one: cannot open

    for (const std::string& path : {cut, scrambled, headerOnly}) {
        try {
            VideoReader reader(path);
            int count = 0;
            while (reader.nextFrame()) ++count;
            EXPECT_LE(count, 60);
            reader.frameAt(MediaTime(1, 1));
            reader.frameAt(MediaTime(1, 30));
        } catch (const MediaError&) {
            // a typed error is an acceptable end
        }
    }
    EXPECT_THROW(VideoReader{headerOnly}, MediaError);
}

namespace {

// The byte range of the top-level atom `type` of an MPEG-4 file (32-bit sizes).
std::pair<std::int64_t, std::int64_t> atomRange(const std::string& path, const std::string& type) {
    std::ifstream file(path, std::ios::binary);
    std::int64_t offset = 0;
    unsigned char header[8];
    while (file.seekg(offset) && file.read(reinterpret_cast<char*>(header), 8)) {
        const std::int64_t size = (std::int64_t{header[0]} << 24) | (header[1] << 16) | (header[2] << 8) | header[3];
        if (std::string(reinterpret_cast<char*>(header) + 4, 4) == type) return {offset, offset + size};
        if (size < 8) break;
        offset += size;
    }
    return {0, 0};
}

}  // namespace

// A disk that stops answering half-way through the picture data: the reader
// reports the read error, on every later request too, instead of ending the
// clip there as if it were complete; once the disk answers again, a seek reads on.
TEST(VideoReader, ReadErrorMidFileIsReportedNotTakenForTheEnd) {
    TempDir dir;
    const std::string path = dir.file("unplugged.mp4");
    NumberedMovie movie;
    movie.width = 320;
    movie.height = 180;
    movie.frames = 60;
    movie.keyFrameInterval = 10;
    movie.constantBitRate = true;  // far more data than the reader buffers ahead
    writeNumberedMovie(path, movie);
    const auto [dataStart, dataEnd] = atomRange(path, "mdat");
    ASSERT_GT(dataEnd - dataStart, 200'000);

    struct Way {
        const char* name;
        std::function<void(VideoReader&, int& lastShown)> read;
    };
    const Way ways[] = {
        {"sequential",
         [](VideoReader& reader, int& lastShown) {
             while (auto frame = reader.nextFrame()) lastShown = frameNumber(frame->buffer);
         }},
        {"frame at the end",
         [&](VideoReader& reader, int&) { reader.frameAt(movie.frameDuration.multiplied(59)); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        VideoReader reader(path);  // opened while the disk still answers
        ASSERT_TRUE(reader.frameAt(MediaTime::zero()));
        int lastShown = 0;
        std::optional<FailingReads> unplugged;
        unplugged.emplace(path, (dataStart + dataEnd) / 2);
        try {
            way.read(reader, lastShown);
            FAIL() << "the read error vanished";
        } catch (const MediaError& error) {
            EXPECT_EQ(error.code(), MediaError::Code::decode);
            EXPECT_NE(std::string(error.what()).find("Input/output error"), std::string::npos) << error.what();
        }
        EXPECT_GT(unplugged->failures(), 0);
        EXPECT_LT(lastShown, 59);
        // Asked again, the reader still knows, rather than calling it the end.
        EXPECT_THROW(reader.nextFrame(), MediaError);
        // The disk is back: the frame after the last one shown is read anew.
        unplugged.reset();
        const std::optional<VideoFrame> frame = reader.frameAt(movie.frameDuration.multiplied(lastShown + 1));
        ASSERT_TRUE(frame);
        EXPECT_EQ(frameNumber(frame->buffer), lastShown + 1);
    }
}

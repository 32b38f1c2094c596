/*
 * Tests the editing model and the video reading built on it. CompositionTrack edits (insert, empty
 * range, scale) are checked through segments(), end() and sourcePosition(). CompositionFrameReader
 * is then run over such tracks with a VideoComposition holding one instruction, and a
 * CopyCompositor that finishes each CompositionRequest on its own thread. Frames are told apart
 * with frameNumber() on numbered test movies, or as -1 when a fixed byte is zero. The last tests
 * check instruction lookup by time and how a CompositionRequest keeps its first finish.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <thread>

#include "platform/media/Asset.h"
#include "platform/media/Clock.h"
#include "platform/media/Composition.h"
#include "platform/media/CompositionFrameReader.h"
#include "platform/media/MediaError.h"
#include "tests/CapturedLog.h"
#include "tests/platform/media/FailingReads.h"
#include "tests/platform/media/MediaTestSupport.h"
#include "tests/platform/media/QueuedTestCompositor.h"

using namespace orv::media;

namespace {

// Time of frame f at 30 fps, e.g. frames30(45) is 45/30 = 1.5 s.
MediaTime frames30(std::int64_t f) { return MediaTime(f, 30); }
// Range starting at frame from and ending at frame to, so its duration is to - from frames;
// range30(15, 45) starts at 0.5 s and lasts 1 s.
MediaTimeRange range30(std::int64_t from, std::int64_t to) { return MediaTimeRange::fromStartEnd(frames30(from), frames30(to)); }

// A bare video AssetTrack with ID 1 and no file behind it, enough for edits that only model the
// track and for the missing-file case.
AssetTrack videoTrack() {
    AssetTrack track;
    track.trackID = 1;
    track.type = MediaType::video;
    return track;
}

}  // namespace

// Worked: t0 is 1000/3000 s (frame 10); the source 50/30 ... 150/30 is 100 frames, so the track
// ends at 10 + 100 = 110 and frame 109 maps to source frame 50 + 99 = 149.
TEST(CompositionTrack, InsertPlacesAClipAfterAnEmptyRange) {
    // A clip at frames 10 ... 109 with source in 50 at 30/1: one piece, after an empty range from 0.
    Composition composition;
    CompositionTrack& track = composition.addTrack(MediaType::video);
    EXPECT_EQ(track.trackID(), 1);
    // Track IDs count up from 1 within one composition.
    EXPECT_EQ(composition.addTrack(MediaType::video).trackID(), 2);
    // t0 uses timescale 3000 while the checks use 30; the == comparisons pass across timescales.
    const MediaTime t0 = MediaTime::fromSeconds(10.0 / 30.0, 3000);
    track.insertEmptyTimeRange(MediaTimeRange::fromStartEnd(MediaTime::zero(), t0));
    track.insertTimeRange(MediaTimeRange::fromStartEnd(MediaTime::fromSeconds(50.0 / 30, 90000), MediaTime::fromSeconds(150.0 / 30, 90000)),
                          "/a.mov", videoTrack(), t0);
    ASSERT_EQ(track.segments().size(), 2u);
    EXPECT_TRUE(track.segments()[0].isEmpty());
    EXPECT_TRUE(track.end() == frames30(110));
    // Frame 9 lies in the leading empty segment; frame 110 (the end) and a negative time also give
    // no position.
    EXPECT_FALSE(track.sourcePosition(frames30(9)));
    EXPECT_EQ(track.sourcePosition(frames30(10)), (SourcePosition{"/a.mov", 1, frames30(50)}));
    EXPECT_EQ(track.sourcePosition(frames30(109))->time, frames30(149));
    EXPECT_FALSE(track.sourcePosition(frames30(110)));
    EXPECT_FALSE(track.sourcePosition(MediaTime(-1, 30)));
}

// Worked: b's 30 frames go in at frame 30, splitting a into 0 ... 30 and 60 ... 90, the second
// part still reading a's source 30 ... 60, so frame 89 maps to a's 59.
TEST(CompositionTrack, InsertingInsideASegmentSplitsItAndShiftsTheRest) {
    Composition composition;
    CompositionTrack& track = composition.addTrack(MediaType::video);
    track.insertTimeRange(range30(0, 60), "/a.mov", videoTrack(), MediaTime::zero());
    track.insertTimeRange(range30(100, 130), "/b.mov", videoTrack(), frames30(30));
    ASSERT_EQ(track.segments().size(), 3u);
    EXPECT_TRUE(track.end() == frames30(90));
    EXPECT_EQ(track.sourcePosition(frames30(29))->path, "/a.mov");
    EXPECT_EQ(track.sourcePosition(frames30(30)), (SourcePosition{"/b.mov", 1, frames30(100)}));
    EXPECT_EQ(track.sourcePosition(frames30(60)), (SourcePosition{"/a.mov", 1, frames30(30)}));
    EXPECT_EQ(track.sourcePosition(frames30(89))->time, frames30(59));
    // Inserting past the end fills the gap with nothing.
    track.insertTimeRange(range30(0, 10), "/c.mov", videoTrack(), frames30(100));
    // The gap from 90 to 100 became an empty segment.
    EXPECT_FALSE(track.sourcePosition(frames30(95)));
    EXPECT_EQ(track.sourcePosition(frames30(100))->path, "/c.mov");
    // An empty range in the middle shifts what follows.
    track.insertEmptyTimeRange(range30(10, 20));
    // The 10 empty frames push everything after frame 10 back by 10: a's source frame 10 now sits
    // at frame 20 and c moves to 110 ... 120, so 115 is c.
    EXPECT_FALSE(track.sourcePosition(frames30(15)));
    EXPECT_EQ(track.sourcePosition(frames30(20))->time, frames30(10));
    EXPECT_EQ(track.sourcePosition(frames30(115))->path, "/c.mov");
}

// Worked: a fills 0 ... 30 and b 30 ... 60; scaling 15 ... 45 to 60 frames makes a's 15 ... 30
// fill 15 ... 45 and b's 0 ... 15 fill 45 ... 75, with b's rest at 75 ... 90, so the end is 90.
TEST(CompositionTrack, ScalingStretchesSourceTimeAndMovesWhatFollows) {
    Composition composition;
    CompositionTrack& track = composition.addTrack(MediaType::video);
    track.insertTimeRange(range30(0, 30), "/a.mov", videoTrack(), MediaTime::zero());
    track.insertTimeRange(range30(0, 30), "/b.mov", videoTrack(), frames30(30));
    // Half of a and half of b stretched to twice their length.
    track.scaleTimeRange(range30(15, 45), frames30(60));
    EXPECT_TRUE(track.end() == frames30(90));
    EXPECT_EQ(track.sourcePosition(frames30(14))->time, frames30(14));
    EXPECT_EQ(track.sourcePosition(frames30(15))->time, frames30(15));
    // One frame past 15 at half speed is source 15/30 + 1/60 = 31/60.
    EXPECT_EQ(track.sourcePosition(frames30(16))->time, MediaTime(31, 60));  // half speed
    EXPECT_EQ(track.sourcePosition(frames30(44))->path, "/a.mov");
    EXPECT_EQ(track.sourcePosition(frames30(45)), (SourcePosition{"/b.mov", 1, MediaTime::zero()}));
    EXPECT_EQ(track.sourcePosition(frames30(75)), (SourcePosition{"/b.mov", 1, frames30(15)}));
    EXPECT_EQ(track.sourcePosition(frames30(89))->time, frames30(29));
}

TEST(CompositionTrack, OneFrameStretchedOverTheWholeLengthShowsThatFrame) {
    // The black base track: 1/30 s of a movie scaled to D frames at 30000/1001.
    Composition composition;
    CompositionTrack& track = composition.addTrack(MediaType::video);
    track.insertTimeRange({MediaTime::zero(), MediaTime(1, 30)}, "/base.mov", videoTrack(), MediaTime::zero());
    // d is 450 frames at 30000/1001 fps, 450450/30000 = 15.015 s.
    const MediaTime d(450 * 1001, 30000);
    track.scaleTimeRange({MediaTime::zero(), MediaTime(1, 30)}, d);
    EXPECT_TRUE(track.end() == d);
    // Every sampled frame, up to the last (449), must land inside the one source frame [0, 1/30).
    for (std::int64_t f : {0, 1, 200, 449}) {
        auto position = track.sourcePosition(MediaTime(f * 1001, 30000));
        ASSERT_TRUE(position);
        EXPECT_LT(position->time, MediaTime(1, 30));
        EXPECT_GE(position->time, MediaTime::zero());
    }
    // d itself is the end, so nothing maps there.
    EXPECT_FALSE(track.sourcePosition(d));
}

// Each source range is rounded to timescale 90000 and each target to 100 * num, so the pieces only
// tile if inserting at the end and scaling keep every boundary exact.
TEST(CompositionTrack, TwelveScaledPiecesTileWithoutGaps) {
    // A speed ramp as twelve pieces, each inserted at the end and scaled to its share.
    Composition composition;
    CompositionTrack& track = composition.addTrack(MediaType::video);
    const std::int64_t num = 30000, den = 1001;
    // Timescale 3,000,000 holds these times exactly: frame 7.5 is 7.5 * 1001 / 30000 = 0.25025 s =
    // 750,750 units.
    auto compositionTime = [&](double frame) { return MediaTime::fromSeconds(frame * den / num, 100 * num); };
    double source = 0;
    for (int k = 0; k < 12; ++k) {
        const double d0 = 7.5 * k, d1 = 7.5 * (k + 1);
        // Source seconds for piece k: 7.5 frames at 29.97 fps is 0.25025 s for k = 0, growing to
        // (1 + 22/12) * 0.25025 ≈ 0.709 s for k = 11.
        const double length = (1.0 + 2.0 * k / 12) * 7.5 / (num / double(den));
        const MediaTimeRange sourceRange = MediaTimeRange::fromStartEnd(MediaTime::fromSeconds(source, 90000),
                                                                        MediaTime::fromSeconds(source + length, 90000));
        source += length;
        const MediaTime at = compositionTime(d0);
        // Fills any gap between the current end and this piece's start with an empty segment.
        if (at > track.end()) track.insertEmptyTimeRange(MediaTimeRange::fromStartEnd(track.end(), at));
        track.insertTimeRange(sourceRange, "/ramp.mov", videoTrack(), at);
        const MediaTime target = compositionTime(d1) - at;
        // Scales the piece just inserted from its source duration to its share of the composition.
        if (!(sourceRange.duration == target)) track.scaleTimeRange({at, sourceRange.duration}, target);
    }
    // Twelve shares of 7.5 frames end at frame 90, that is 90 * 1001 / 30000 = 3.003 s.
    EXPECT_TRUE(track.end() == compositionTime(90)) << track.end().description();
    MediaTime expectedStart = MediaTime::zero();
    // Each segment must start where the one before ended, and none may be empty.
    for (const CompositionSegment& segment : track.segments()) {
        EXPECT_TRUE(segment.target.start == expectedStart);
        EXPECT_FALSE(segment.isEmpty());
        expectedStart = segment.target.end();
    }
    // Source time only grows along the track.
    MediaTime previous = MediaTime(-1, 1);
    // Source time must rise strictly from frame to frame across all 90 frames.
    for (int f = 0; f < 90; ++f) {
        const MediaTime now = track.sourcePosition(compositionTime(f))->time;
        EXPECT_GT(now, previous);
        previous = now;
    }
}

// Touching empty ranges become one: an empty range inserted inside or next to
// another, and the two empties left touching when a scale squeezes the
// segment between them to nothing.
TEST(CompositionTrack, TouchingEmptyRangesAreJoined) {
    Composition composition;
    CompositionTrack& track = composition.addTrack(MediaType::video);
    track.insertEmptyTimeRange(range30(0, 10));
    // A clip one 90000th of a second long, so scaling can squeeze it to nothing later.
    track.insertTimeRange(MediaTimeRange{MediaTime::zero(), MediaTime(1, 90000)}, "/a.mov", videoTrack(), frames30(10));
    track.insertEmptyTimeRange(MediaTimeRange::fromStartEnd(track.end(), frames30(31)));
    // Three empty frames inside the first empty range join it (0 ... 13) and push the clip and the
    // last empty range back by three, so the track ends at 34.
    track.insertEmptyTimeRange(range30(4, 7));  // inside the first
    ASSERT_EQ(track.segments().size(), 3u);
    EXPECT_EQ(track.segments()[0].target, range30(0, 13));
    EXPECT_EQ(track.segments()[2].target.end(), frames30(34));

    // Squeezes the whole 34/30 s track into 1 ms; the segment count drops from three to two.
    track.scaleTimeRange(MediaTimeRange{MediaTime::zero(), track.end()}, MediaTime(1, 1000));
    ASSERT_EQ(track.segments().size(), 2u);  // the sliver is gone; its neighbours touch
    // One more empty millisecond at the end leaves a single empty segment covering 0 ... 2 ms.
    track.insertEmptyTimeRange(MediaTimeRange{track.end(), MediaTime(1, 1000)});
    ASSERT_EQ(track.segments().size(), 1u);
    EXPECT_TRUE(track.segments()[0].isEmpty());
    EXPECT_EQ(track.segments()[0].target, (MediaTimeRange{MediaTime::zero(), MediaTime(2, 1000)}));
}

// A zero-length source, an invalid insert time, an audio source in a video track and scaling to
// zero each throw MediaError, and none of them changes the track.
TEST(CompositionTrack, InvalidEditsAreRefused) {
    Composition composition;
    CompositionTrack& track = composition.addTrack(MediaType::video);
    EXPECT_THROW(track.insertTimeRange({MediaTime::zero(), MediaTime::zero()}, "/a.mov", videoTrack(), MediaTime::zero()), MediaError);
    EXPECT_THROW(track.insertTimeRange(range30(0, 1), "/a.mov", videoTrack(), MediaTime::invalid()), MediaError);
    AssetTrack sound;
    sound.type = MediaType::audio;
    EXPECT_THROW(track.insertTimeRange(range30(0, 1), "/a.wav", sound, MediaTime::zero()), MediaError);
    EXPECT_THROW(track.scaleTimeRange(range30(0, 1), MediaTime::zero()), MediaError);
    EXPECT_TRUE(track.isEmpty());
}

// ---------------------------------------------------------------------------

namespace {

// Shows the frame of the instruction's first track, or black; queued on its own thread like a real one.
class CopyCompositor : public QueuedTestCompositor {
public:
    // Finishes every request with copyOfFirstTrack(request), running on the QueuedTestCompositor's
    // own thread.
    CopyCompositor()
        : QueuedTestCompositor([](CompositionRequest& request) { request.finishWithComposedVideoFrame(copyOfFirstTrack(request)); }) {}
};

// Two 30-frame numbered movies with a key frame every 10 frames, one mp4 and one ProRes 422 Proxy
// mov, so a source frame's number can be read back from either.
struct TwoFiles {
    TwoFiles() {
        NumberedMovie movie;
        movie.frames = 30;
        movie.keyFrameInterval = 10;
        a = dir.file("a.mp4");
        writeNumberedMovie(a, movie);
        b = dir.file("b.mov");
        movie.container = ContainerFormat::mov;
        movie.codec = VideoCodec::prores422Proxy;
        writeNumberedMovie(b, movie);
        // The video track of each written file, opened once and reused by the tests.
        trackA = *MediaAsset::open(a)->firstTrack(MediaType::video);
        trackB = *MediaAsset::open(b)->firstTrack(MediaType::video);
    }
    TempDir dir;
    std::string a, b;
    AssetTrack trackA, trackB;
};

// Builds a 64 x 36, 1/30 s video composition with one instruction asking for track 1.
std::shared_ptr<VideoComposition> oneInstructionPerTrack(const Composition& composition,
                                                         std::shared_ptr<VideoCompositor> compositor) {
    auto video = std::make_shared<VideoComposition>();
    video->frameDuration = MediaTime(1, 30);
    video->renderWidth = 64;
    video->renderHeight = 36;
    video->compositor = std::move(compositor);
    // The range is fixed from composition.duration() at this call, so edits made afterwards fall
    // outside it.
    video->instructions.push_back(std::make_shared<VideoCompositionInstruction>(
        MediaTimeRange{MediaTime::zero(), composition.duration()}, std::vector<int>{1}));
    return video;
}

}  // namespace

// Worked timeline: 0 ... 10 shows a's 10 ... 19, 10 ... 15 shows b's 25 ... 29, 15 ... 17 is
// empty, and a's 0 ... 3 scaled to 8 frames shows each frame twice, 25 frames in all as in
// expected.
TEST(CompositionFrameReader, ServesTheExactSourceFrameOfEverySegment) {
    TwoFiles files;
    auto composition = std::make_shared<Composition>();
    CompositionTrack& track = composition->addTrack(MediaType::video);
    track.insertTimeRange(range30(10, 20), files.a, files.trackA, MediaTime::zero());   // frames 10 ... 19 of a
    track.insertTimeRange(range30(25, 30), files.b, files.trackB, frames30(10));        // frames 25 ... 29 of b
    track.insertEmptyTimeRange(range30(15, 17));                                        // two frames of nothing
    track.insertTimeRange(range30(0, 4), files.a, files.trackA, frames30(17));          // frames 0 ... 3 of a, back again
    track.scaleTimeRange(range30(17, 21), frames30(8));                                 // ... at half speed
    auto compositor = std::make_shared<CopyCompositor>();
    CompositionFrameReader reader(composition, oneInstructionPerTrack(*composition, compositor));
    std::vector<int> expected = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 25, 26, 27, 28, 29, -1, -1, 0, 0, 1, 1, 2, 2, 3, 3};
    std::vector<int> seen;
    while (auto frame = reader.nextFrame()) {
        // A zero byte at row 18, offset 4 * 16 + 1 is counted as a frame with no source (-1); any
        // other frame gives its number.
        seen.push_back(frame->buffer.row(18)[4 * 16 + 1] == 0 ? -1 : frameNumber(frame->buffer));
        // Frame times run from zero in steps of the 1/30 s frame duration.
        EXPECT_TRUE(frame->time == frames30(static_cast<std::int64_t>(seen.size()) - 1));
    }
    EXPECT_EQ(seen, expected);
    // Random access agrees.
    for (int f : {20, 3, 24, 11, 0, 16}) {
        CompositionResult result = reader.frameAt(frames30(f));
        ASSERT_EQ(result.status, CompositionResult::Status::frame);
        const int number = result.frame.row(18)[4 * 16 + 1] == 0 ? -1 : frameNumber(result.frame);
        EXPECT_EQ(number, expected[f]) << f;
    }
}

TEST(CompositionFrameReader, MissingFilesGiveNoSourceFrameButTheFrameCompletes) {
    TempDir dir;
    auto composition = std::make_shared<Composition>();
    CompositionTrack& track = composition->addTrack(MediaType::video);
    track.insertTimeRange(range30(0, 10), dir.file("gone.mp4"), videoTrack(), MediaTime::zero());
    CompositionFrameReader reader(composition, oneInstructionPerTrack(*composition, std::make_shared<CopyCompositor>()));
    const CapturedLog log("orv.media");
    // The missing file gives track 1 an empty buffer.
    EXPECT_TRUE(reader.sourceFramesAt(frames30(3), {1})[1].empty());
    int count = 0;
    while (reader.nextFrame()) ++count;
    // Every one of the 10 frames still completes.
    EXPECT_EQ(count, 10);
    // The reason reaches the log once, not once a frame.
    EXPECT_EQ(log.count({"gone.mp4", "does not exist"}), 1) << log.messages().join('\n').toStdString();
}

// A disk that stops answering while the file plays: the frames after it show
// the source as missing and every frame completes, and the read error is
// logged (once) rather than taken for the end of the clip without a word.
TEST(CompositionFrameReader, ASourceThatGoesUnreadableShowsAsMissingAndIsLogged) {
    TempDir dir;
    const std::string path = dir.file("unplugged.mp4");
    NumberedMovie movie;
    movie.frames = 60;
    movie.keyFrameInterval = 10;
    // The file is larger than the reader buffers ahead, so later frames need reads after the
    // failures start.
    movie.constantBitRate = true;  // far more data than the reader buffers ahead
    writeNumberedMovie(path, movie);
    auto composition = std::make_shared<Composition>();
    composition->addTrack(MediaType::video)
        .insertTimeRange(range30(0, 60), path, *MediaAsset::open(path)->firstTrack(MediaType::video), MediaTime::zero());
    CompositionFrameReader reader(composition, oneInstructionPerTrack(*composition, std::make_shared<CopyCompositor>()));
    const CapturedLog log("orv.media");
    std::vector<int> shown;
    auto first = reader.nextFrame();
    ASSERT_TRUE(first);
    shown.push_back(frameNumber(first->buffer));
    {
        // Reads of the file fail from half its size on, until this object goes out of scope.
        const FailingReads unplugged(path, static_cast<std::int64_t>(std::filesystem::file_size(path) / 2));
        while (auto frame = reader.nextFrame()) shown.push_back(frame->buffer.row(18)[4 * 16 + 1] == 0 ? -1 : frameNumber(frame->buffer));
        EXPECT_GT(unplugged.failures(), 0);
    }
    // All 60 frames still arrive, the first from before the failures.
    ASSERT_EQ(shown.size(), 60u);
    EXPECT_EQ(shown.front(), 0);
    EXPECT_EQ(shown.back(), -1) << "the last frames show the source as missing";
    // The operating system's error text reaches the log once for the file.
    EXPECT_EQ(log.count({"unplugged.mp4", "Input/output error"}), 1) << log.messages().join('\n').toStdString();
}

TEST(CompositionFrameReader, TimesWithoutInstructionOrCompositorAreErrors) {
    auto composition = std::make_shared<Composition>();
    composition->addTrack(MediaType::video).insertEmptyTimeRange(range30(0, 10));
    auto video = oneInstructionPerTrack(*composition, std::make_shared<CopyCompositor>());
    CompositionFrameReader reader(composition, video);
    // Frame 10 is outside the single instruction's 0 ... 10 range, so there is no instruction and
    // the result is an error.
    EXPECT_EQ(reader.frameAt(frames30(10)).status, CompositionResult::Status::error);
    // A copy of the video composition with no compositor: frameAt reports an error, while
    // nextFrame throws.
    auto noCompositor = std::make_shared<VideoComposition>(*video);
    noCompositor->compositor.reset();
    CompositionFrameReader without(composition, noCompositor);
    EXPECT_EQ(without.frameAt(frames30(1)).status, CompositionResult::Status::error);
    EXPECT_THROW(without.nextFrame(), MediaError);
}

TEST(CompositionFrameReader, CancelFinishesThePendingRequestAsCancelled) {
    auto composition = std::make_shared<Composition>();
    composition->addTrack(MediaType::video).insertEmptyTimeRange(range30(0, 10));
    auto compositor = std::make_shared<CopyCompositor>();
    CompositionFrameReader reader(composition, oneInstructionPerTrack(*composition, compositor));
    ASSERT_TRUE(reader.nextFrame());
    // Holding the compositor keeps the next request pending, so nextFrame waits until cancel()
    // ends it.
    compositor->hold(true);
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        reader.cancel();
    });
    try {
        reader.nextFrame();
        FAIL();
    } catch (const MediaError& error) {
        EXPECT_EQ(error.code(), MediaError::Code::cancelled);
    }
    canceller.join();
    // Releasing the hold lets later requests finish; the reader still refuses until setTimeRange.
    compositor->hold(false);
    EXPECT_THROW(reader.nextFrame(), MediaError);  // stays cancelled
    // A new time range starts the reader again and it returns frames.
    reader.setTimeRange({MediaTime::zero(), frames30(2)});
    EXPECT_TRUE(reader.nextFrame());
}

TEST(VideoCompositionInstruction, TrackIDsAreSortedWithoutRepeatsAndFoundByTime) {
    VideoCompositionInstruction instruction(range30(0, 10), {5, 3, 3, 1});
    // Repeated IDs are dropped and the rest sorted.
    EXPECT_EQ(instruction.requiredSourceTrackIDs, (std::vector<int>{1, 3, 5}));
    VideoComposition video;
    video.instructions = {std::make_shared<VideoCompositionInstruction>(range30(0, 93), std::vector<int>{}),
                          std::make_shared<VideoCompositionInstruction>(range30(93, 108), std::vector<int>{}),
                          std::make_shared<VideoCompositionInstruction>(range30(108, 200), std::vector<int>{})};
    // Lookup treats each range as ending before its end frame: 92 is in the first, 93 in the
    // second, 200 in none.
    EXPECT_EQ(video.instructionAt(frames30(0)), video.instructions[0]);
    EXPECT_EQ(video.instructionAt(frames30(92)), video.instructions[0]);
    EXPECT_EQ(video.instructionAt(frames30(93)), video.instructions[1]);
    EXPECT_EQ(video.instructionAt(frames30(199)), video.instructions[2]);
    EXPECT_EQ(video.instructionAt(frames30(200)), nullptr);
}

// The composition and video composition are shared; each thread owns its reader and writes only
// its own indices of seen, and -2 marks an index never written.
TEST(CompositionFrameReader, ReadersOnSeveralThreadsShareOneComposition) {
    // As a player renders ahead: one reader per worker, each taking every other frame.
    TwoFiles files;
    auto composition = std::make_shared<Composition>();
    composition->addTrack(MediaType::video).insertTimeRange(range30(0, 30), files.a, files.trackA, MediaTime::zero());
    auto video = oneInstructionPerTrack(*composition, std::make_shared<CopyCompositor>());
    std::vector<int> seen(30, -2);
    auto work = [&](int parity) {
        CompositionFrameReader reader(composition, video);
        for (int f = parity; f < 30; f += 2) {
            CompositionResult result = reader.frameAt(frames30(f));
            seen[f] = result.status == CompositionResult::Status::frame ? frameNumber(result.frame) : -1;
        }
    };
    std::thread even(work, 0), odd(work, 1);
    even.join();
    odd.join();
    for (int f = 0; f < 30; ++f) EXPECT_EQ(seen[f], f);
}

TEST(CompositionFrameReader, DecodesEveryTrackAnInstructionNeeds) {
    // Two overlapping layers, as in a transition: both frames arrive with each request.
    TwoFiles files;
    auto composition = std::make_shared<Composition>();
    composition->addTrack(MediaType::video).insertTimeRange(range30(0, 20), files.a, files.trackA, MediaTime::zero());
    CompositionTrack& second = composition->addTrack(MediaType::video);
    second.insertEmptyTimeRange(range30(0, 5));
    second.insertTimeRange(range30(10, 25), files.b, files.trackB, frames30(5));
    auto video = oneInstructionPerTrack(*composition, std::make_shared<CopyCompositor>());
    CompositionFrameReader reader(composition, video);
    for (int f = 0; f < 20; ++f) {
        // Asking for track 2 twice gives one entry per distinct ID.
        auto frames = reader.sourceFramesAt(frames30(f), {2, 1, 2});
        ASSERT_EQ(frames.size(), 2u);
        EXPECT_EQ(frameNumber(frames[1]), f);
        // Track 2 is empty for its first 5 frames, then shows b's source from 10, so frame f shows
        // f - 5 + 10 = f + 5.
        if (f < 5) EXPECT_TRUE(frames[2].empty());
        else EXPECT_EQ(frameNumber(frames[2]), f + 5);
    }
}

// The stamp is taken from the clock when the first finish happens (1000 ns), not when wait() is
// called after the clock moved on 50 ms, and the later error finish changes nothing.
TEST(CompositionRequest, AStampedResultCarriesTheClockOfItsFinishNotOfItsReading) {
    ManualHostClock clock(1'000);
    auto request = std::make_shared<CompositionRequest>(MediaTime::zero(), nullptr, std::map<int, PixelBuffer>{}, nullptr);
    request->stampFinishWith([&] { return clock.nanoseconds(); });
    request->finishWithComposedVideoFrame(PixelBuffer::make(2, 2));
    clock.advance(50'000'000);  // the compositor is well into its next picture
    request->finishWithError("late", 1, "a second finish is ignored");
    const CompositionResult result = request->wait();
    EXPECT_EQ(result.status, CompositionResult::Status::frame);
    EXPECT_EQ(result.finishedHostNanoseconds, std::optional<std::int64_t>(1'000));

    auto unstamped = std::make_shared<CompositionRequest>(MediaTime::zero(), nullptr, std::map<int, PixelBuffer>{}, nullptr);
    // A request with no stamping function finishes without a host time.
    unstamped->finishCancelledRequest();
    EXPECT_FALSE(unstamped->wait().finishedHostNanoseconds);
}

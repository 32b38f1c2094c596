// Media placement: pieces for normal, reversed, frozen and ramped clips,
// trimming to the file, thresholds, first-fit track sharing, and placing real
// files (proxy, reversed copy, orientation).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/MediaPlacement.h"
#include "engine/AssetCache.h"
#include "platform/media/MediaWriter.h"

using namespace orv;
namespace fs = std::filesystem;

namespace {

// Thirty frames per second, so a frame count divided by 30 gives the seconds used in the expected
// source bounds.
const FrameRate rate30{30, 1};

// Only the timeline start, the length and the first source frame are set, all in frames. Speed
// keeps its default, which the first test treats as one source frame per timeline frame.
Clip clipAt(std::int64_t start, std::int64_t duration, std::int64_t sourceIn) {
    Clip clip;
    clip.start = start;
    clip.duration = duration;
    clip.sourceIn = sourceIn;
    return clip;
}

// The range of a clip placed without handles, at offset 0.
PlacedRange wholeClip(const Clip& clip) { return PlacedRange{clip.start, clip.end(), 0, clip.duration}; }

// A picture track as a file would report it (no file needed to lay segments).
media::AssetTrack pictureTrack(double seconds) {
    // Only the ID, the type and a time range from zero to the given length at a 90000 timescale
    // are filled in, as placePieces receives a picture track.
    media::AssetTrack track;
    track.trackID = 1;
    track.type = media::MediaType::video;
    track.timeRange = {media::MediaTime::zero(), media::MediaTime::fromSeconds(seconds, 90000)};
    return track;
}

// Goes through destinationTime at 30 fps and accepts fractional frames such as the 7.5-frame ramp
// steps. seconds() uses the same 90000 timescale as pictureTrack.
media::MediaTime frameTime(double frame) { return destinationTime(frame, rate30); }
media::MediaTime seconds(double s) { return media::MediaTime::fromSeconds(s, 90000); }

// Source bounds are in seconds and destination bounds in frames, as the calls below show (50.0 /
// 30 against 10), each checked to within 1e-9.
void expectPiece(const PlacementPiece& piece, double s0, double s1, double d0, double d1) {
    EXPECT_NEAR(piece.sourceStart, s0, 1e-9);
    EXPECT_NEAR(piece.sourceEnd, s1, 1e-9);
    EXPECT_NEAR(piece.destinationStart, d0, 1e-9);
    EXPECT_NEAR(piece.destinationEnd, d1, 1e-9);
}

}  // namespace

// Arguments after the range: the file's length in seconds (10 s here) and whether a reversed copy
// exists. Source frames 50 to 150 land on timeline frames 10 to 110.
TEST(PlacementPieces, NormalClipIsOnePieceOfItsSourceWindow) {
    const Clip clip = clipAt(10, 100, 50);
    const auto pieces = placementPieces(clip, wholeClip(clip), 10.0, false, rate30);
    ASSERT_EQ(pieces.size(), 1u);
    expectPiece(pieces[0], 50.0 / 30, 150.0 / 30, 10, 110);

    // Double speed reads twice the source; handles go on at the clip's rate.
    Clip fast = clip;
    fast.speed.rate = 2;
    // The range runs from frame 5 to 115, that is clip offsets -5 to 105. At rate 2 the source
    // starts at 50 + 2 × -5 = 40 and ends at 50 + 2 × 105 = 260 source frames.
    const auto handled = placementPieces(fast, PlacedRange{5, 115, -5, 105}, 10.0, false, rate30);
    ASSERT_EQ(handled.size(), 1u);
    expectPiece(handled[0], 40.0 / 30, 260.0 / 30, 5, 115);
}

// Speed rises linearly from 1 to 3 over 90 frames. The test expects 12 pieces of 7.5 frames each,
// back to back in the source, each reading more source than the one before.
TEST(PlacementPieces, ForwardRampIsTwelvePiecesFollowingTheRamp) {
    Clip clip = clipAt(0, 90, 0);
    clip.speed.rate = 1;
    clip.speed.rampTo = 3;
    const auto pieces = placementPieces(clip, wholeClip(clip), 100.0, false, rate30);
    ASSERT_EQ(pieces.size(), 12u);
    double previousLength = 0;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        EXPECT_NEAR(pieces[k].destinationStart, 7.5 * static_cast<double>(k), 1e-9);
        EXPECT_NEAR(pieces[k].destinationEnd - pieces[k].destinationStart, 7.5, 1e-9);
        const double length = pieces[k].sourceEnd - pieces[k].sourceStart;
        EXPECT_GT(length, previousLength) << k;  // the speed grows from piece to piece
        previousLength = length;
        if (k > 0) {
            EXPECT_EQ(pieces[k].sourceStart, pieces[k - 1].sourceEnd);
        }
    }
    // Together they read the ramp's whole source: 90 frames at an average speed of 2.
    EXPECT_NEAR(pieces.front().sourceStart, 0, 1e-9);
    // 90 frames at an average speed of 2 read 180 source frames, 6 s.
    EXPECT_NEAR(pieces.back().sourceEnd, 180.0 / 30, 1e-9);
    // The first piece: Pos(7.5) = 7.5 + 7.5 * 2 * 7.5 / 180.
    EXPECT_NEAR(pieces[0].sourceEnd, (7.5 + 7.5 * 15.0 / 180) / 30, 1e-12);
}

// The file is 200 frames long, and the clip reads source frames 10 to 110 over timeline frames 0
// to 100.
TEST(PlacementPieces, ReverseWithAndWithoutTheReversedCopy) {
    Clip clip = clipAt(0, 100, 10);
    clip.speed.reverse = true;
    const double sourceEnd = 200.0 / 30;  // a 200-frame file

    // Without the copy: one frame from the middle of the placed range, counted back from the window's end.
    const auto held = placementPieces(clip, wholeClip(clip), sourceEnd, false, rate30);
    ASSERT_EQ(held.size(), 1u);
    // Without the copy one still frame is shown: the window's end (100 + 10) minus the range's
    // midpoint offset (50) is frame 60, read from 60 to 61.
    expectPiece(held[0], 60.0 / 30, 61.0 / 30, 0, 100);  // (100 + 10 - 50) / 30

    // With the copy: one running piece of the copy, mirrored.
    const auto running = placementPieces(clip, wholeClip(clip), sourceEnd, true, rate30);
    ASSERT_EQ(running.size(), 1u);
    // The copy runs backwards, so source frames 10 to 110 become 200 - 110 to 200 - 10 in it,
    // measured from the file's end.
    expectPiece(running[0], sourceEnd - 110.0 / 30, sourceEnd - 10.0 / 30, 0, 100);

    // A reversed ramp with its copy is still one piece.
    clip.speed.rampTo = 3;
    // The test expects a reversed ramp read from the copy to stay one piece rather than twelve.
    EXPECT_EQ(placementPieces(clip, wholeClip(clip), sourceEnd, true, rate30).size(), 1u);
}

TEST(PlacementPieces, FrozenClipShowsOneFrameOverTheWholeRangeIncludingHandles) {
    Clip clip = clipAt(100, 50, 42);
    clip.speed.freeze = true;
    // Offsets -5 to 58 give a 5-frame lead-in and an 8-frame tail around a 50-frame clip, and the
    // frozen frame, sourceIn 42, covers all of them.
    const auto pieces = placementPieces(clip, PlacedRange{95, 158, -5, 58}, 10.0, false, rate30);
    ASSERT_EQ(pieces.size(), 1u);
    expectPiece(pieces[0], 42.0 / 30, 43.0 / 30, 95, 158);

    clip.speed.reverse = true;  // frozen inside the reversed copy: the same picture, mirrored
    const auto mirrored = placementPieces(clip, PlacedRange{95, 158, -5, 58}, 10.0, true, rate30);
    ASSERT_EQ(mirrored.size(), 1u);
    // In the 10 s copy, frame 42 to 43 lies at 10 - 43/30 to 10 - 42/30 s.
    expectPiece(mirrored[0], 10.0 - 43.0 / 30, 10.0 - 42.0 / 30, 95, 158);
}

// ---------------------------------------------------------------------------

TEST(PlacePieces, ClipAfterAnEmptyRangeOnANewTrack) {
    // The track starts at frame 10, so an empty segment fills 0 to 10 before the file's segment,
    // and the track's end moves to frame 110.
    media::Composition composition;
    TrackAllocator allocator(composition);
    const Clip clip = clipAt(10, 100, 50);
    const auto pieces = placementPieces(clip, wholeClip(clip), 10.0, false, rate30);
    TrackAllocator::Entry& track = allocator.trackFrom(*compositionTime(10, rate30));
    placePieces(allocator, track, pieces, "/movie.mov", pictureTrack(10.0), 10.0, rate30);

    const auto& segments = composition.track(track.trackID)->segments();
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_TRUE(segments[0].isEmpty());
    EXPECT_EQ(segments[0].target, (media::MediaTimeRange{media::MediaTime::zero(), frameTime(10)}));
    EXPECT_EQ(segments[1].path, "/movie.mov");
    EXPECT_EQ(segments[1].target, media::MediaTimeRange::fromStartEnd(frameTime(10), frameTime(110)));
    // 5/3 s and 5 s are source frames 50 and 150 at 30 fps.
    EXPECT_EQ(segments[1].source, media::MediaTimeRange::fromStartEnd(media::MediaTime(5, 3), media::MediaTime(5, 1)));
    EXPECT_EQ(track.end, frameTime(110));
}

TEST(PlacePieces, SourceOutsideTheFileKeepsTheDestinationsItWouldHaveHad) {
    media::Composition composition;
    TrackAllocator allocator(composition);
    // A lead-in handle of 5 frames before a clip with sourceIn 0 at frame 30:
    // the file's time 0 falls on frame 30.
    const Clip clip = clipAt(30, 60, 0);
    // Offset -5 asks for source time -5/30 s, before the file starts; the 1 s file (30 frames)
    // ends at clip offset 30, timeline frame 60.
    auto pieces = placementPieces(clip, PlacedRange{25, 90, -5, 60}, 1.0, false, rate30);
    TrackAllocator::Entry& track = allocator.trackFrom(*compositionTime(25, rate30));
    placePieces(allocator, track, pieces, "/movie.mov", pictureTrack(1.0), 1.0, rate30);
    const auto& segments = composition.track(track.trackID)->segments();
    ASSERT_EQ(segments.size(), 2u);
    // The part before the file is cut off rather than shifted: the segment starts on frame 30,
    // where source time 0 would have fallen anyway.
    EXPECT_EQ(segments[1].target, media::MediaTimeRange::fromStartEnd(frameTime(30), frameTime(60)));
    // ... and the 1-second file ends at its frame 30, on frame 60.
    EXPECT_EQ(segments[1].source, media::MediaTimeRange::fromStartEnd(media::MediaTime::zero(), seconds(1.0)));
    EXPECT_EQ(track.end, frameTime(60));
}

TEST(PlacePieces, RampPiecesAreScaledToSevenAndAHalfFramesEach) {
    media::Composition composition;
    TrackAllocator allocator(composition);
    Clip clip = clipAt(0, 90, 0);
    clip.speed.rampTo = 3;
    const auto pieces = placementPieces(clip, wholeClip(clip), 10.0, false, rate30);
    TrackAllocator::Entry& track = allocator.trackFrom(media::MediaTime::zero());
    placePieces(allocator, track, pieces, "/movie.mov", pictureTrack(10.0), 10.0, rate30);
    const auto& segments = composition.track(track.trackID)->segments();
    ASSERT_EQ(segments.size(), 12u);
    for (std::size_t k = 0; k < segments.size(); ++k) {
        EXPECT_EQ(segments[k].target.start, frameTime(7.5 * static_cast<double>(k))) << k;
        // A quarter of a second is 7.5 frames at 30 fps.
        EXPECT_EQ(segments[k].target.duration, media::MediaTime(1, 4)) << k;  // 7.5 frames at 30 fps
    }
    EXPECT_EQ(track.end, frameTime(90));
}

TEST(PlacePieces, PiecesBelowTheThresholdsAreDropped) {
    struct Case {
        const char* name;
        PlacementPiece piece;
        bool kept;
    };
    // Fields: source start and end in seconds, destination start and end in frames. The dropped
    // and kept cases put the source cutoff between 0.00009 s and 0.0002 s and the destination
    // cutoff above 0.0009 frames and at most one frame; pieces wholly outside the 10 s file are
    // dropped too.
    const Case cases[] = {
        {"source 0.00009 s", {1.0, 1.00009, 0, 10}, false},
        {"destination 0.0009 frames", {1.0, 2.0, 0, 0.0009}, false},
        {"source before the file", {-2.0, -1.0, 0, 30}, false},
        {"source after the file", {11.0, 12.0, 0, 30}, false},
        {"one frame", {1.0, 1.0 + 1.0 / 30, 0, 1}, true},
        {"source 0.0002 s over one frame", {1.0, 1.0002, 0, 1}, true},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh composition and allocator, so no case sees another's segments.
        media::Composition composition;
        TrackAllocator allocator(composition);
        TrackAllocator::Entry& track = allocator.trackFrom(media::MediaTime::zero());
        placePieces(allocator, track, {c.piece}, "/movie.mov", pictureTrack(10.0), 10.0, rate30);
        EXPECT_EQ(!composition.track(track.trackID)->isEmpty(), c.kept) << c.name;
        // A dropped piece must leave the track's end at zero, so it takes no room on the track.
        EXPECT_EQ(track.end == media::MediaTime::zero(), !c.kept) << c.name;
    }
}

TEST(TrackAllocator, OverlappingLayersGetTwoTracksAndBackToBackLayersShareOne) {
    media::Composition composition;
    TrackAllocator allocator(composition);
    TrackAllocator::Entry& first = allocator.trackFrom(*compositionTime(0, rate30));
    // Set by hand because no pieces are placed; the allocator judges room by this end.
    first.end = frameTime(100);
    const std::int32_t firstID = first.trackID;
    // Frame 50 is before the first track's end at 100, so a second track is made.
    const std::int32_t overlapping = allocator.trackFrom(*compositionTime(50, rate30)).trackID;
    EXPECT_NE(overlapping, firstID);
    // Frame 100 equals the first track's end, and a track ending where the request starts counts
    // as free, so the first fitting track is reused instead of making a third.
    EXPECT_EQ(allocator.trackFrom(*compositionTime(100, rate30)).trackID, firstID);  // the first that fits
    EXPECT_EQ(allocator.tracks().size(), 2u);
    EXPECT_EQ(composition.tracks(media::MediaType::video).size(), 2u);
}

TEST(Orientation, PreferredTransformBecomesItsYUpForm) {
    // A portrait phone movie turns its picture clockwise on screen; in y-up
    // coordinates that maps the x axis onto -y.
    const image::Affine upright = orientationOf(media::AffineTransform::rotationClockwise(90, 64, 36));
    EXPECT_DOUBLE_EQ(upright.mapX(1, 0) - upright.mapX(0, 0), 0);
    EXPECT_DOUBLE_EQ(upright.mapY(1, 0) - upright.mapY(0, 0), -1);
    EXPECT_TRUE(orientationOf(media::AffineTransform::identity()).isIdentity());
}

// ---------------------------------------------------------------------------
// Placing real files.

namespace {

// The suite writes its files once into a folder named after the process ID, so concurrent test
// processes don't share files. Each test gets its own composition and allocator from the
// non-static members.
class PlaceMedia : public ::testing::Test {
protected:
    static fs::path folder;
    static std::string original, proxy, reversed, sound;

    // Blank frames at 1/30 s apart, so 150 frames make a 5 s movie.
    static void writeMovie(const std::string& path, int frames, int width, int height) {
        media::MediaWriter writer(path, media::ContainerFormat::mp4);
        media::VideoWriterSettings settings;
        settings.width = width;
        settings.height = height;
        writer.addVideoInput(settings);
        writer.start();
        for (int i = 0; i < frames; ++i)
            writer.appendVideo(media::PixelBuffer::make(width, height), media::MediaTime(i, 30));
        writer.finish();
    }

    static void SetUpTestSuite() {
        folder = fs::temp_directory_path() / ("orv-placement-test-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        original = (folder / "original.mp4").string();
        proxy = (folder / "proxy.mp4").string();
        reversed = (folder / "reversed.mp4").string();
        sound = (folder / "sound.wav").string();
        writeMovie(original, 150, 64, 36);  // 5 s
        // Half the original's size, so a segment can come from a different file with the same
        // timing.
        writeMovie(proxy, 150, 32, 18);
        writeMovie(reversed, 150, 64, 36);
        // A sound-only file of 9600 silent 24-bit samples, used where a file has no picture.
        media::MediaWriter writer(sound, media::ContainerFormat::wav);
        writer.addAudioInput(media::AudioWriterSettings{media::AudioCodec::pcm24});
        writer.start();
        writer.appendAudio(std::vector<float>(9600, 0.0f));
        writer.finish();
    }
    static void TearDownTestSuite() {
        // Each path is dropped from the shared asset cache before the files are deleted. The
        // error_code overload of remove_all keeps teardown from throwing if removal fails.
        for (const std::string& path : {original, proxy, reversed, sound}) AssetCache::shared().forget(path);
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    // A 5 s picture item for the original file, with no proxy or reversed path.
    MediaItem item() const {
        MediaItem media;
        media.path = original;
        media.hasVideo = true;
        media.duration = 5;
        return media;
    }

    static LayerItem layerFor(const Clip& clip) {
        LayerItem layer;
        layer.kind = LayerKind::media(original);
        layer.clip = clip;
        layer.visFrom = layer.plainFrom = clip.start;
        // The visible and plain spans are both the clip's own span.
        layer.visTo = layer.plainTo = clip.end();
        return layer;
    }

    media::Composition composition;
    // Declared after the composition, so the composition exists before the allocator is built from
    // it.
    TrackAllocator allocator{composition};
};

fs::path PlaceMedia::folder;
std::string PlaceMedia::original, PlaceMedia::proxy, PlaceMedia::reversed, PlaceMedia::sound;

}  // namespace

TEST_F(PlaceMedia, ForwardClipOnANewTrack) {
    LayerItem layer = layerFor(clipAt(10, 100, 50));
    // Arguments: the layer, its media, the nesting offset in frames, the window of composition
    // frames to fill, the allocator, and settings of rate and a flag. Placement writes the chosen
    // track into layer.trackID.
    placeMedia(layer, item(), 0, FrameWindow{0, 200}, allocator, PlacementSettings{rate30, false});
    ASSERT_NE(layer.trackID, 0);
    const auto& segments = composition.track(layer.trackID)->segments();
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_TRUE(segments[0].isEmpty());
    EXPECT_EQ(segments[1].path, original);
    EXPECT_EQ(segments[1].target, media::MediaTimeRange::fromStartEnd(frameTime(10), frameTime(110)));
    EXPECT_EQ(segments[1].source, media::MediaTimeRange::fromStartEnd(media::MediaTime(5, 3), media::MediaTime(5, 1)));
    EXPECT_TRUE(layer.preferred.isIdentity());
}

TEST_F(PlaceMedia, OnlyTheFramesInsideTheWindowArePlaced) {
    LayerItem layer = layerFor(clipAt(0, 100, 0));
    // A nested sequence at offset 40 whose nesting clip shows composition frames 50 ... 79.
    placeMedia(layer, item(), 40, FrameWindow{50, 80}, allocator, PlacementSettings{rate30, false});
    const auto& segments = composition.track(layer.trackID)->segments();
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments[1].target, media::MediaTimeRange::fromStartEnd(frameTime(50), frameTime(80)));
    EXPECT_EQ(segments[1].source, media::MediaTimeRange::fromStartEnd(seconds(10.0 / 30), seconds(40.0 / 30)));

    // Outside the window nothing is placed and no track is taken.
    LayerItem outside = layerFor(clipAt(0, 100, 0));
    // Offset 200 puts the clip at frames 200 to 300, past the window, so trackID stays 0 and the
    // allocator still holds one track.
    placeMedia(outside, item(), 200, FrameWindow{50, 80}, allocator, PlacementSettings{rate30, false});
    EXPECT_EQ(outside.trackID, 0);
    EXPECT_EQ(allocator.tracks().size(), 1u);
}

TEST_F(PlaceMedia, ReverseReadsTheOriginalOrProxyUntilTheReversedCopyExists) {
    Clip clip = clipAt(0, 30, 0);
    clip.speed.reverse = true;
    MediaItem media = item();
    media.proxyPath = proxy;
    // The reversed path names a file that was never written, so placement falls back to the still
    // frame.
    media.reversedPath = (folder / "not-made-yet.mp4").string();

    LayerItem held = layerFor(clip);
    // With the settings flag set, the still frame is read from the proxy rather than the original.
    placeMedia(held, media, 0, FrameWindow{0, 30}, allocator, PlacementSettings{rate30, true});
    const auto* track = composition.track(held.trackID);
    ASSERT_EQ(track->segments().size(), 1u);
    EXPECT_EQ(track->segments()[0].path, proxy);
    // One frame, (30 - 15) / 30 s, held over the clip.
    EXPECT_EQ(track->segments()[0].source, media::MediaTimeRange::fromStartEnd(seconds(0.5), seconds(16.0 / 30)));
    EXPECT_EQ(track->segments()[0].target, media::MediaTimeRange::fromStartEnd(frameTime(0), frameTime(30)));

    media.reversedPath = reversed;  // the copy now exists: a running piece of it
    LayerItem running = layerFor(clip);
    placeMedia(running, media, 0, FrameWindow{0, 30}, allocator, PlacementSettings{rate30, true});
    // The first layer's track ends at frame 30, so this clip, also starting at frame 0, needs a
    // new track.
    ASSERT_NE(running.trackID, held.trackID);
    const auto& segments = composition.track(running.trackID)->segments();
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_EQ(segments[0].path, reversed);
    // Source frames 0 to 30 (0 to 1 s) mirrored in the 5 s copy become 4 to 5 s.
    EXPECT_EQ(segments[0].source, media::MediaTimeRange::fromStartEnd(seconds(4.0), seconds(5.0)));
}

TEST_F(PlaceMedia, FileWithoutPictureOrEmptyRangePlacesNothing) {
    MediaItem media = item();
    media.path = sound;
    LayerItem noPicture = layerFor(clipAt(0, 30, 0));
    placeMedia(noPicture, media, 0, FrameWindow{0, 30}, allocator, PlacementSettings{rate30, false});
    EXPECT_EQ(noPicture.trackID, 0);

    media.path = (folder / "missing.mp4").string();
    LayerItem missing = layerFor(clipAt(0, 30, 0));
    placeMedia(missing, media, 0, FrameWindow{0, 30}, allocator, PlacementSettings{rate30, false});
    EXPECT_EQ(missing.trackID, 0);
    // Neither layer leaves a track behind: the composition has no tracks at all.
    EXPECT_TRUE(composition.tracks().empty());
}

TEST_F(PlaceMedia, BackToBackClipsShareATrackAndOverlappingOnesDoNot) {
    LayerItem a = layerFor(clipAt(0, 30, 0));
    LayerItem b = layerFor(clipAt(30, 30, 0));
    LayerItem over = layerFor(clipAt(20, 30, 0));
    // a and b abut at frame 30. over, at 20 to 50, collides with the shared track, now ending at
    // 60.
    for (LayerItem* layer : {&a, &b, &over})
        placeMedia(*layer, item(), 0, FrameWindow{0, 100}, allocator, PlacementSettings{rate30, false});
    EXPECT_EQ(a.trackID, b.trackID);
    EXPECT_NE(over.trackID, a.trackID);
    EXPECT_NE(over.trackID, 0);
    EXPECT_EQ(composition.tracks().size(), 2u);
}

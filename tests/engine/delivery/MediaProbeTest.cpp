// Probing imported files: the extension sets, pictures of every kind, movies
// and sounds (with and without picture or sound, rotated), the item's record
// fields, and the three refusals with their exact messages.
#include "engine/delivery/MediaProbe.h"

#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/engine/ProbeFixtures.h"

namespace orv {
namespace {

using fixtures::Movie;
using fixtures::TempFolder;
using media::AffineTransform;
using media::AudioCodec;
using media::ContainerFormat;

// Tails of the three refusal messages; each full message is the file name in double quotes
// followed by one of these.
const std::string unsupportedRest =
    " is not a file type Orvanel can use. It reads movies (MOV, MP4, M4V), sound (WAV, AIFF, MP3, M4A, AAC, CAF) "
    "and pictures (PNG, JPEG, HEIC, TIFF, GIF, BMP).";
const std::string unreadableRest = " could not be opened. It may be damaged or use a format this system cannot decode.";
const std::string noTracksRest = " has no picture or sound in it.";

// The refusal the probe gives for a file, if any.
std::optional<MediaError> refusal(const std::string& path) {
    try {
        MediaProbe::probe(path);
    } catch (const MediaError& error) {
        return error;
    }
    return std::nullopt;
}

TEST(MediaProbe, ExtensionSetsInTheirDeclaredOrder) {
    // Compared as whole vectors, so both the members and their order matter, with each spelling
    // such as "jpg" and "jpeg" listed on its own.
    EXPECT_EQ(MediaProbe::imageExts(),
              (std::vector<std::string>{"png", "jpg", "jpeg", "heic", "tif", "tiff", "gif", "bmp"}));
    EXPECT_EQ(MediaProbe::videoExts(), (std::vector<std::string>{"mov", "mp4", "m4v", "3gp", "qt"}));
    EXPECT_EQ(MediaProbe::audioExts(),
              (std::vector<std::string>{"wav", "wave", "aif", "aiff", "aifc", "mp3", "m4a", "aac", "caf"}));
}

TEST(MediaProbe, PicturesOfEveryKindKeepTheirStoredSize) {
    TempFolder folder;
    struct Case {
        std::string name;
        const char* qtFormat;  // null: made another way
    };
    // "Photo.JPG" checks that an upper-case extension is still recognised; the GIF case is made
    // with ffmpeg because Qt has no GIF writer.
    const std::vector<Case> cases = {{"still.png", "PNG"}, {"Photo.JPG", "JPEG"}, {"still.jpeg", "JPEG"},
                                     {"still.tif", "TIFF"}, {"still.tiff", "TIFF"}, {"still.bmp", "BMP"},
                                     {"still.gif", nullptr}};
    for (const Case& c : cases) {
        const std::string path = folder.file(c.name);
        if (c.qtFormat) {
            // Each picture is 24 × 16, saved by Qt in the named format.
            ASSERT_TRUE(fixtures::testPicture(24, 16).save(QString::fromStdString(path), c.qtFormat)) << c.name;
        } else if (fixtures::runProgram({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "color=c=red:s=24x16",
                                         "-frames:v", "1", path}) != 0) {
            // Qt reads GIF but cannot write it.
            ADD_FAILURE() << "the ffmpeg command line tool could not make a GIF";
            // The failure is already recorded; continue skips probing a file that was never made.
            continue;
        }
        // A still has no duration and no frame rate, counts as picture without sound, and is named
        // by its file stem with its case kept.
        const MediaItem item = MediaProbe::probe(path);
        EXPECT_EQ(item.kind, MediaKind::image) << c.name;
        EXPECT_EQ(item.width, 24) << c.name;
        EXPECT_EQ(item.height, 16) << c.name;
        EXPECT_EQ(item.duration, 0) << c.name;
        EXPECT_EQ(item.nominalFPS, 0) << c.name;
        EXPECT_TRUE(item.hasVideo) << c.name;
        EXPECT_FALSE(item.hasAudio) << c.name;
        EXPECT_EQ(item.name, std::filesystem::path(c.name).stem().string()) << c.name;
    }
}

TEST(MediaProbe, HeicPicture) {
    TempFolder folder;
    const std::string path = folder.file("still.heic");
    // Without an HEVC encoder no HEIC file can be written, so the test is skipped rather than
    // failed.
    if (!fixtures::writeHeic(path, 24, 16)) GTEST_SKIP() << "this libheif has no HEVC encoder to make a test picture";
    const MediaItem item = MediaProbe::probe(path);
    EXPECT_EQ(item.kind, MediaKind::image);
    EXPECT_EQ(item.width, 24);
    EXPECT_EQ(item.height, 16);
    EXPECT_TRUE(item.hasVideo);
    EXPECT_FALSE(item.hasAudio);
}

TEST(MediaProbe, PictureOrientationIsNotAppliedToTheProbedSize) {
    TempFolder folder;
    const std::string path = folder.file("portrait.jpg");
    // Orientation 6 turns the picture a quarter for display, yet the probe must report the stored
    // 4000 × 3000, not 3000 × 4000.
    fixtures::writeOrientedJpeg(path, 4000, 3000, 6);  // stored landscape, shown turned upright
    const MediaItem item = MediaProbe::probe(path);
    EXPECT_EQ(item.width, 4000);
    EXPECT_EQ(item.height, 3000);
}

// The kind follows the tracks found in the file, not its extension.
TEST(MediaProbe, MoviesAndSoundsByTheTracksFound) {
    TempFolder folder;
    struct Case {
        std::string name;
        Movie movie;
        MediaKind kind;
        std::int64_t width, height;
        double fps;
        bool hasVideo, hasAudio;
    };
    Movie withSound;
    withSound.sound = true;
    Movie silent;
    silent.container = ContainerFormat::mov;
    Movie rotated;
    rotated.width = 1920;
    rotated.height = 1080;
    rotated.frames = 2;
    // A quarter turn of a 1920 × 1080 picture, which the probe must report as 1080 × 1920.
    rotated.transform = AffineTransform::rotationClockwise(90, 1920, 1080);
    Movie sound;
    sound.container = ContainerFormat::wav;
    sound.picture = false;
    sound.sound = true;
    sound.soundCodec = AudioCodec::pcm24;
    // A .mov holding only sound must come out as audio.
    Movie soundInMov;
    soundInMov.container = ContainerFormat::mov;
    soundInMov.picture = false;
    soundInMov.sound = true;
    Movie pictureInM4a;  // an MPEG-4 file named .m4a that holds a picture track

    // Cases that set no size rely on the fixture's defaults, which these expectations put at 64 ×
    // 36 and 30 fps; sounds report zero size and rate.
    const std::vector<Case> cases = {
        {"with sound.mp4", withSound, MediaKind::video, 64, 36, 30, true, true},
        {"silent.mov", silent, MediaKind::video, 64, 36, 30, true, false},
        {"rotated.mp4", rotated, MediaKind::video, 1080, 1920, 30, true, false},
        {"tone.wav", sound, MediaKind::audio, 0, 0, 0, false, true},
        {"only sound.mov", soundInMov, MediaKind::audio, 0, 0, 0, false, true},
        {"picture.m4a", pictureInM4a, MediaKind::video, 64, 36, 30, true, false},
    };
    for (const Case& c : cases) {
        const std::string path = folder.file(c.name);
        fixtures::writeMovie(path, c.movie);
        const MediaItem item = MediaProbe::probe(path);
        EXPECT_EQ(item.kind, c.kind) << c.name;
        EXPECT_EQ(item.width, c.width) << c.name;
        EXPECT_EQ(item.height, c.height) << c.name;
        EXPECT_NEAR(item.nominalFPS, c.fps, 0.01) << c.name;
        EXPECT_EQ(item.hasVideo, c.hasVideo) << c.name;
        EXPECT_EQ(item.hasAudio, c.hasAudio) << c.name;
        // Every fixture is short: the duration must be positive and under half a second.
        EXPECT_GT(item.duration, 0) << c.name;
        EXPECT_LT(item.duration, 0.5) << c.name;
    }
}

TEST(MediaProbe, RecordFieldsOfANewItem) {
    TempFolder folder;
    // The name has two dots, but only the last extension is removed, giving "clip.final".
    const std::string path = folder.file("clip.final.mov");
    Movie movie;
    movie.container = ContainerFormat::mov;
    fixtures::writeMovie(path, movie);
    const MediaItem first = MediaProbe::probe(path);
    // Probed twice to show that the id is not derived from the file.
    const MediaItem second = MediaProbe::probe(path);
    EXPECT_EQ(first.name, "clip.final");
    EXPECT_EQ(first.path, path);
    EXPECT_TRUE(std::filesystem::path(first.path).is_absolute());
    // A new item goes to the "Media" bin, with no relative, proxy or reversed path yet.
    EXPECT_EQ(first.bin, "Media");
    EXPECT_FALSE(first.relativePath);
    EXPECT_FALSE(first.proxyPath);
    EXPECT_FALSE(first.reversedPath);
    EXPECT_NE(first.id, second.id) << "every probe makes a new id";
    // The fixture's default of ten frames at 30 fps.
    EXPECT_NEAR(first.duration, 10.0 / 30, 0.001);
}

TEST(MediaProbe, RefusalsQuoteTheFileName) {
    TempFolder folder;
    // A known extension over content that cannot be read gives unreadable. A name with no
    // extension, or with an unlisted one such as .mkv, gives unsupported whatever the file holds.
    fixtures::writeEmptyWav(folder.file("empty.wav"));
    fixtures::writeBytes(folder.file("broken.png"), "this is not a picture");
    fixtures::writeBytes(folder.file("broken.mp4"), "this is not a movie either");
    fixtures::writeBytes(folder.file("notes"), "plain text");
    fixtures::writeBytes(folder.file("clip.mkv"), "whatever is inside");
    const struct {
        std::string name;
        MediaError::Code code;
        std::string rest;
    } cases[] = {
        {"notes", MediaError::Code::unsupported, unsupportedRest},
        {"clip.mkv", MediaError::Code::unsupported, unsupportedRest},
        {"empty.wav", MediaError::Code::unreadable, unreadableRest},
        {"broken.png", MediaError::Code::unreadable, unreadableRest},
        {"broken.mp4", MediaError::Code::unreadable, unreadableRest},
        {"missing.mov", MediaError::Code::unreadable, unreadableRest},
    };
    // missing.mov is never written: a file that does not exist counts as unreadable, not
    // unsupported.
    for (const auto& c : cases) {
        const std::optional<MediaError> error = refusal(folder.file(c.name));
        ASSERT_TRUE(error) << c.name;
        EXPECT_EQ(error->code(), c.code) << c.name;
        // fileName is the bare name, not the whole path the probe was given.
        EXPECT_EQ(error->fileName(), c.name);
        EXPECT_EQ(std::string(error->what()), "\"" + c.name + "\"" + c.rest);
    }
}

TEST(MediaProbe, AMovieWithNeitherPictureNorSoundHasNoTracks) {
    TempFolder folder;
    const std::string subtitles = folder.file("words.srt");
    fixtures::writeBytes(subtitles, "1\n00:00:00,000 --> 00:00:01,000\nHello\n\n");
    const std::string path = folder.file("subtitles only.mov");
    // ffmpeg stores the subtitle file as a mov_text track, leaving a movie with neither picture
    // nor sound; without a working ffmpeg the test is skipped.
    if (fixtures::runProgram({"ffmpeg", "-v", "error", "-y", "-i", subtitles, "-c:s", "mov_text", path}) != 0)
        GTEST_SKIP() << "the ffmpeg command line tool could not make a movie of subtitles only";
    const std::optional<MediaError> error = refusal(path);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), MediaError::Code::noTracks);
    EXPECT_EQ(std::string(error->what()), "\"subtitles only.mov\"" + noTracksRest);
}

// These cases require each side to be between 1 and 8192 and the pixel count to stay under a bound
// between 39,993,344 and 40,001,536. 8192 × 4882 passes and one row more fails, while 6400 × 6400
// fails on area alone.
TEST(MediaProbe, MoviePictureSizeLimits) {
    const struct {
        std::int64_t width, height;
        bool accepted;
    } cases[] = {
        {7680, 4320, true},   // 8K UHD
        {8192, 4320, true},   // DCI 8K
        {8192, 4882, true},   // 39,993,344 pixels
        {8192, 4883, false},  // 40,001,536 pixels
        {6400, 6400, false},  // 40,960,000 pixels, both sides within 8192
        {8193, 16, false},
        {16, 8193, false},
        {16384, 16384, false},
        {0, 1080, false},  // a picture of no size
        {1920, 0, false},
        {1, 1, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MediaProbe::movieSizeAccepted(c.width, c.height), c.accepted) << c.width << " x " << c.height;

    // Files: one side too long, and too many pixels with both sides within bounds.
    TempFolder folder;
    // Each size breaks a different limit: 8200 breaks the side limit on one side, and 6400 × 6400
    // breaks only the area limit.
    for (const std::string size : {"8200x16", "6400x6400"}) {
        const std::string name = "huge " + size + ".mov";
        // The lavfi colour source runs 0.1 s at 10 fps, so each file holds one frame, encoded as
        // MJPEG.
        ASSERT_EQ(fixtures::runProgram({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                        "color=c=red:s=" + size + ":d=0.1:r=10", "-c:v", "mjpeg", "-q:v", "31",
                                        folder.file(name)}),
                  0);
        const std::optional<MediaError> error = refusal(folder.file(name));
        ASSERT_TRUE(error) << name;
        // An oversized movie is refused as unreadable with the usual message, not with a code of
        // its own.
        EXPECT_EQ(error->code(), MediaError::Code::unreadable) << name;
        EXPECT_EQ(std::string(error->what()), "\"" + name + "\"" + unreadableRest);
    }
}

// Sides are measured under the transform, then made positive and rounded, so a quarter turn swaps
// 1920 × 1080 to 1080 × 1920 and the identity keeps it.
TEST(MediaProbe, DisplaySizeUnderThePreferredTransform) {
    const struct {
        double width, height;
        AffineTransform transform;
        std::int64_t wantWidth, wantHeight;
    } cases[] = {
        {1920, 1080, AffineTransform::rotationClockwise(90, 1920, 1080), 1080, 1920},
        {1920, 1080, AffineTransform{}, 1920, 1080},
        {3839, 1080, AffineTransform{0.5, 0, 0, 1, 0, 0}, 1920, 1080},  // 1919.5, halves away from zero
        {1440, 1080, AffineTransform{-0.5, 0, 0, 1, 0, 0}, 720, 1080},  // -720 made positive
    };
    for (const auto& c : cases) {
        const MediaProbe::DisplaySize size = MediaProbe::displaySize(c.width, c.height, c.transform);
        EXPECT_EQ(size.width, c.wantWidth) << c.width << " x " << c.height;
        EXPECT_EQ(size.height, c.wantHeight) << c.width << " x " << c.height;
    }
}

}  // namespace
}  // namespace orv

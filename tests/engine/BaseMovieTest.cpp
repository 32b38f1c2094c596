// The black base movie: written once through its ".part.mov", reused
// afterwards, and stretched under a whole composition.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/BaseMovie.h"
#include "engine/RenderPlan.h"
#include "model/AppFolders.h"
#include "platform/media/Asset.h"
#include "platform/media/VideoReader.h"

using namespace orv;
namespace fs = std::filesystem;

namespace {

class BaseMovieTest : public ::testing::Test {
protected:
    fs::path folder;

    // Folders named by process id and test name keep parallel tests apart. Removing first drops
    // anything a crashed run left.
    void SetUp() override {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        folder = fs::temp_directory_path() / ("orv-base-movie-test-" + std::to_string(::getpid()) + "-" + name);
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override {
        // The error_code overload keeps a failed cleanup from throwing out of TearDown.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    static std::string contents(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        // Whole file as raw bytes, for byte-for-byte comparison.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

// The support folder of the whole test program: the base movie's location is
// fixed by the first build of a process, so every test that builds points the
// support folder here.
fs::path processSupportFolder() {
    // The process id keeps concurrent test programs apart.
    return fs::temp_directory_path() / ("orv-build-support-" + std::to_string(::getpid())) / "Support";
}

}  // namespace

TEST_F(BaseMovieTest, WritesThirtyBlackFramesOf64By64InH264) {
    const fs::path movie = BaseMovie::ensure(folder);
    EXPECT_EQ(movie, folder / "base-black-v1.mov");
    ASSERT_TRUE(fs::is_regular_file(movie));
    // A successful write leaves no working file behind.
    EXPECT_FALSE(fs::exists(folder / "base-black-v1.part.mov"));

    const auto asset = media::MediaAsset::open(movie.string());
    EXPECT_NE(asset->containerFormat().find("mov"), std::string::npos);
    ASSERT_EQ(asset->tracks().size(), 1u);
    const media::AssetTrack* video = asset->firstTrack(media::MediaType::video);
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->codec, "h264");
    EXPECT_EQ(video->naturalWidth, 64);
    EXPECT_EQ(video->naturalHeight, 64);
    // Thirty frames at 30 per second end at exactly one second.
    EXPECT_EQ(video->timeRange.end(), media::MediaTime(1, 1));

    media::VideoReader reader(movie.string());
    // First and last frame.
    for (int i : {0, 29}) {
        const auto frame = reader.frameAt(media::MediaTime(i, 30));
        ASSERT_TRUE(frame) << i;
        EXPECT_EQ(frame->presentationTime, media::MediaTime(i, 30));
        // The centre pixel at 4 bytes per pixel. Allowing values up to 2 leaves room for lossy
        // coding.
        const std::uint8_t* pixel = frame->buffer.row(32) + 32 * 4;
        EXPECT_LE(pixel[0], 2);
        EXPECT_LE(pixel[1], 2);
        EXPECT_LE(pixel[2], 2);
    }
    // 30/30 is past the end of the movie.
    EXPECT_FALSE(reader.frameAt(media::MediaTime(30, 30)));
}

TEST_F(BaseMovieTest, AnExistingMovieIsReusedAndALeftoverPartFileReplaced) {
    // A run that stopped while writing left its temporary file behind.
    std::ofstream(folder / "base-black-v1.part.mov") << "half a movie";
    const fs::path movie = BaseMovie::ensure(folder);
    // The leftover is replaced by a full movie, and the working file is gone afterwards.
    EXPECT_FALSE(fs::exists(folder / "base-black-v1.part.mov"));
    const std::string written = contents(movie);
    EXPECT_GT(written.size(), 100u);
    EXPECT_NO_THROW(media::MediaAsset::open(movie.string()));

    // Later runs take the file as it is.
    EXPECT_EQ(BaseMovie::ensure(folder), movie);
    EXPECT_EQ(contents(movie), written);
}

TEST_F(BaseMovieTest, AFailedWriteLeavesNoFileAndBuildsGoOnWithoutABaseTrack) {
    // Something the writer cannot replace stands where its temporary file goes.
    fs::create_directories(folder / "base-black-v1.part.mov" / "keep");
    const fs::path movie = BaseMovie::ensure(folder);
    EXPECT_EQ(movie, folder / "base-black-v1.mov");
    // The path is still returned even though no file exists there.
    EXPECT_FALSE(fs::exists(movie));
    EXPECT_TRUE(fs::exists(folder / "base-black-v1.part.mov" / "keep"));  // nobody else's files are removed

    media::Composition composition;
    // 0 means no track was added.
    EXPECT_EQ(BaseMovie::addBaseTrack(composition, movie, 100, FrameRate{30, 1}), 0);
    EXPECT_TRUE(composition.tracks().empty());
}

TEST_F(BaseMovieTest, BaseTrackStretchesOneBlackFrameOverTheWholeLength) {
    const fs::path movie = BaseMovie::ensure(folder);
    media::Composition composition;
    const FrameRate rate{30000, 1001};
    // 450 frames at 30000/1001 last 450 × 1001 / 30000 = 15.015 s.
    const std::int32_t id = BaseMovie::addBaseTrack(composition, movie, 450, rate);
    ASSERT_NE(id, 0);
    const media::CompositionTrack* track = composition.track(id);
    ASSERT_EQ(track->segments().size(), 1u);
    const media::CompositionSegment& segment = track->segments()[0];
    EXPECT_EQ(segment.path, movie.string());
    // Only the first frame, 1/30 s long, is read; the target range stretches it over the whole
    // length.
    EXPECT_EQ(segment.source, (media::MediaTimeRange{media::MediaTime::zero(), media::MediaTime(1, 30)}));
    EXPECT_EQ(segment.target, (media::MediaTimeRange{media::MediaTime::zero(), *compositionTime(450, rate)}));
    EXPECT_EQ(composition.duration(), *compositionTime(450, rate));
}

TEST(BaseMovieLocation, MadeOnceInTheCacheFolderAndKeptForTheProcess) {
    // The override points the first build of this process at its own folder.
    AppFolders::baseOverride() = processSupportFolder();
    const fs::path& first = CompositionBuilder::baseMovie();
    const fs::path& second = CompositionBuilder::baseMovie();
    // The same address shows the path is worked out once and kept.
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(first.filename(), "base-black-v1.mov");
    EXPECT_EQ(first.parent_path().filename(), "Cache");
    EXPECT_TRUE(fs::is_regular_file(first));
    // Resetting lets later tests see the default folders.
    AppFolders::baseOverride().reset();
}

// FFmpeg's error codes in messages: each reads as FFmpeg's own text, and the
// bare -1 that FFmpeg returns where it has no code for a failure is not taken
// for the system's "Operation not permitted".
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform/media/FFmpegSupport.h"
#include "platform/media/MediaError.h"
#include "platform/media/VideoReader.h"
#include "MediaTestSupport.h"

using namespace orv::media;

TEST(ErrorText, FFmpegCodesReadAsFFmpegSaysThem) {
    const struct {
        int code;
        const char* text;
    } cases[] = {
        {AVERROR_INVALIDDATA, "Invalid data found when processing input"},
        {AVERROR_EOF, "End of file"},
        {AVERROR(ENOENT), "No such file or directory"},
        {AVERROR(EIO), "Input/output error"},
        {AVERROR(ENOMEM), "Cannot allocate memory"},
        {-1, "Unknown error occurred"},  // FFmpeg's failure without a code
    };
    for (const auto& c : cases) EXPECT_EQ(detail::errorText(c.code), c.text) << c.code;
}

// A movie whose table of sample sizes is spoiled opens, but no time in it can
// be sought: the message names the file and does not blame permissions.
TEST(ErrorText, ASeekInADamagedIndexNamesTheFileAndNoSystemError) {
    TempDir dir;
    const std::string path = dir.file("damaged index.mp4");
    NumberedMovie movie;
    movie.frames = 60;
    movie.keyFrameInterval = 10;
    writeNumberedMovie(path, movie);
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const std::size_t table = bytes.find("stsz");
    ASSERT_NE(table, std::string::npos);
    bytes.replace(table + 4, 36, 36, '\xff');  // sizes and count all 0xFFFFFFFF
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;

    try {
        VideoReader reader(path);
        reader.frameAt(MediaTime(1, 1));
        FAIL() << "the damaged movie was read";
    } catch (const MediaError& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find("\"damaged index.mp4\" could not be read"), std::string::npos) << message;
        EXPECT_EQ(message.find("Operation not permitted"), std::string::npos) << message;
    }
}

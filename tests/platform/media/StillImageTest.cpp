/*
 * Exercises picture reading. probeStill reports the stored size, readStill returns an upright
 * ARGB32 premultiplied image, and readStillThumbnail shrinks the upright picture so its longer
 * side fits a limit. These are checked across plain formats, JPEGs with an EXIF orientation and
 * HEIC written through libheif, with FrameGrabber checked likewise on a turned movie. The helpers
 * build each fixture from one 40 × 20 picture whose red and blue halves reveal any turn. Tests
 * that read through Qt call ensureApplication first.
 */
#include <gtest/gtest.h>

#include <libheif/heif.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <cstring>
#include <fstream>

#include "platform/media/FrameGrabber.h"
#include "platform/media/MediaError.h"
#include "platform/media/StillImage.h"
#include "tests/platform/media/MediaTestSupport.h"
#include "tests/TestApplication.h"

using namespace orv::media;

namespace {

// Image plugins are found through the application object's library paths.
void ensureApplication() {
    orv::testing::makeTestApplication<QCoreApplication>("platform_media_tests");
}

// 40 × 20: red left half, blue right half.
QImage halves() {
    QImage image(40, 20, QImage::Format_RGB32);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) image.setPixel(x, y, x < 20 ? qRgb(220, 0, 0) : qRgb(0, 0, 220));
    return image;
}

// The loose thresholds tolerate the colour shifts that JPEG and HEVC coding add to the 220 and 0
// values.
bool isRed(QRgb pixel) { return qRed(pixel) > 150 && qBlue(pixel) < 80; }
bool isBlue(QRgb pixel) { return qBlue(pixel) > 150 && qRed(pixel) < 80; }

// A JPEG with an EXIF orientation tag inserted after its start marker.
void writeJpegWithOrientation(const std::string& path, const QImage& image, std::uint16_t orientation) {
    // Qt encodes to memory at quality 95, so the bytes can be patched before they are written to
    // disk.
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 95);
    const unsigned char exif[] = {
        0xFF, 0xE1, 0x00, 0x22,                          // APP1, length 34
        'E', 'x', 'i', 'f', 0, 0,                        //
        'I', 'I', 0x2A, 0x00, 0x08, 0x00, 0x00, 0x00,    // little-endian TIFF, IFD at 8
        0x01, 0x00,                                      // one entry
        0x12, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00,  // Orientation, SHORT, 1 value
        static_cast<unsigned char>(orientation), 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00};                         // no next IFD
    // Offset 2 places the segment right after the two-byte start-of-image marker, ahead of every
    // segment Qt wrote.
    jpeg.insert(2, reinterpret_cast<const char*>(exif), sizeof exif);
    std::ofstream(path, std::ios::binary).write(jpeg.constData(), jpeg.size());
}

// Each pixel is copied into an interleaved 8-bit RGB plane, encoded with HEVC at quality 90, and
// written with the orientation recorded in the encoding options.
void writeHeic(const std::string& path, const QImage& source, heif_orientation orientation) {
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    ASSERT_EQ(heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code, heif_error_Ok);
    heif_encoder_set_lossy_quality(encoder, 90);
    heif_image* image = nullptr;
    heif_image_create(source.width(), source.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image);
    heif_image_add_plane(image, heif_channel_interleaved, source.width(), source.height(), 8);
    int stride = 0;
    // stride is the library's bytes per row and may exceed 3 × width, so rows are addressed as y ×
    // stride.
    std::uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x) {
            const QRgb p = source.pixel(x, y);
            plane[y * stride + 3 * x] = static_cast<std::uint8_t>(qRed(p));
            plane[y * stride + 3 * x + 1] = static_cast<std::uint8_t>(qGreen(p));
            plane[y * stride + 3 * x + 2] = static_cast<std::uint8_t>(qBlue(p));
        }
    heif_encoding_options* options = heif_encoding_options_alloc();
    // The orientation is stored as metadata; the pixels keep their stored, unturned layout.
    options->image_orientation = orientation;
    ASSERT_EQ(heif_context_encode_image(context, image, encoder, options, nullptr).code, heif_error_Ok);
    ASSERT_EQ(heif_context_write_to_file(context, path.c_str()).code, heif_error_Ok);
    heif_encoding_options_free(options);
    heif_image_release(image);
    heif_encoder_release(encoder);
    heif_context_free(context);
}

}  // namespace

// Every format must come back at 40 × 20 in one pixel format, with red on the left and blue on the
// right.
TEST(StillImage, ReadsEveryPlainFormatUpright) {
    ensureApplication();
    TempDir dir;
    const std::string png = dir.file("picture.png");
    ASSERT_TRUE(halves().save(QString::fromStdString(png)));
    // Qt reads GIF but cannot write it: the ffmpeg tool makes one.
    ASSERT_EQ(runProgram({"ffmpeg", "-v", "quiet", "-i", png, dir.file("picture.gif")}), 0);
    for (const char* format : {"png", "jpg", "tif", "gif", "bmp"}) {
        const std::string path = dir.file(std::string("picture.") + format);
        // PNG and GIF already exist, so only JPEG, TIFF and BMP are saved here, Qt choosing the
        // encoder from the extension.
        if (!std::filesystem::exists(path)) {
            ASSERT_TRUE(halves().save(QString::fromStdString(path))) << format;
        }
        const StillSize size = probeStill(path);
        EXPECT_EQ(size.width, 40) << format;
        EXPECT_EQ(size.height, 20) << format;
        const QImage image = readStill(path);
        ASSERT_EQ(image.size(), QSize(40, 20)) << format;
        // Whatever the source format, the result is always converted to ARGB32 premultiplied.
        EXPECT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
        EXPECT_TRUE(isRed(image.pixel(5, 10))) << format;
        EXPECT_TRUE(isBlue(image.pixel(35, 10))) << format;
    }
}

TEST(StillImage, JpegOrientationTurnsThePictureButNotItsStoredSize) {
    ensureApplication();
    TempDir dir;
    const std::string path = dir.file("portrait.JPG");
    writeJpegWithOrientation(path, halves(), 6);  // stored sideways: turn 90° clockwise to show
    // Probing reports the stored 40 × 20, while reading applies the turn and gives 20 × 40.
    const StillSize size = probeStill(path);
    EXPECT_EQ(size.width, 40);
    EXPECT_EQ(size.height, 20);
    const QImage image = readStill(path);
    ASSERT_EQ(image.size(), QSize(20, 40));
    EXPECT_TRUE(isRed(image.pixel(10, 5)));    // the left half is now on top
    EXPECT_TRUE(isBlue(image.pixel(10, 35)));
    // The thumbnail is taken from the turned picture: 20 × 40 scaled by 10 / 40 gives 5 × 10.
    const QImage thumbnail = readStillThumbnail(path, 10);
    EXPECT_EQ(thumbnail.size(), QSize(5, 10));
}

// The same checks on a file written by libheif, with the picture read back turned by its
// orientation.
TEST(StillImage, HeicIsReadWithItsOrientation) {
    TempDir dir;
    const std::string plain = dir.file("plain.heif");
    writeHeic(plain, halves(), heif_orientation_normal);
    const StillSize size = probeStill(plain);
    EXPECT_EQ(size.width, 40);
    EXPECT_EQ(size.height, 20);
    EXPECT_TRUE(isRed(readStill(plain).pixel(5, 10)));
    // (libheif's own writer records a turned picture's size after the turn, so
    // the stored size of this one is not checked.)
    const std::string path = dir.file("photo.heic");
    writeHeic(path, halves(), heif_orientation_rotate_90_cw);
    const QImage image = readStill(path);
    ASSERT_EQ(image.size(), QSize(20, 40));
    EXPECT_TRUE(isRed(image.pixel(10, 5)));
    EXPECT_TRUE(isBlue(image.pixel(10, 35)));
    // The turned 20 × 40 picture, shrunk to a longer side of 8, becomes 4 × 8.
    EXPECT_EQ(readStillThumbnail(path, 8).size(), QSize(4, 8));
}

TEST(StillImage, ThumbnailsShrinkToTheLongerSideAndNeverGrow) {
    ensureApplication();
    TempDir dir;
    const std::string path = dir.file("wide.png");
    QImage wide(400, 200, QImage::Format_RGB32);
    wide.fill(Qt::green);
    ASSERT_TRUE(wide.save(QString::fromStdString(path)));
    // A limit of 320 scales 400 × 200 by 0.8 to 320 × 160. A limit of 1000 would enlarge it, so
    // the picture keeps its size.
    EXPECT_EQ(readStillThumbnail(path, 320).size(), QSize(320, 160));
    EXPECT_EQ(readStillThumbnail(path, 1000).size(), QSize(400, 200));
}

TEST(StillImage, MissingAndDamagedPicturesAreTypedErrors) {
    ensureApplication();
    TempDir dir;
    for (const char* name : {"none.png", "none.heic"}) {
        try {
            readStill(dir.file(name));
            // Reached only if readStill returns instead of throwing.
            FAIL();
        } catch (const MediaError& error) {
            EXPECT_EQ(error.code(), MediaError::Code::cannotOpen);
            // The message must name the file that failed.
            EXPECT_NE(std::string(error.what()).find(name), std::string::npos);
        }
    }
    const std::string junk = dir.file("junk.png");
    std::ofstream(junk) << "not a picture";
    // Content that is no picture throws from both probing and reading, whatever the extension
    // says.
    EXPECT_THROW(readStill(junk), MediaError);
    EXPECT_THROW(probeStill(junk), MediaError);
    const std::string fakeHeic = dir.file("junk.heic");
    std::ofstream(fakeHeic) << "not a picture either";
    EXPECT_THROW(readStill(fakeHeic), MediaError);
}

TEST(FrameGrabber, PicturesAreUprightAndFitTheBox) {
    TempDir dir;
    const std::string path = dir.file("portrait.mov");
    NumberedMovie movie;
    movie.container = ContainerFormat::mov;
    movie.frames = 30;
    // The 64 × 36 picture carries a 90° clockwise display transform, so upright it is 36 × 64.
    movie.transform = AffineTransform::rotationClockwise(90, 64, 36);
    writeNumberedMovie(path, movie);
    FrameGrabber big(path, 320, 180);
    const QImage image = big.imageAt(MediaTime(5, 30));
    // 36 × 64 already fits inside 320 × 180, so the turned picture keeps its size.
    ASSERT_EQ(image.size(), QSize(36, 64));  // turned, and not enlarged
    // Frame 5: the left half (level of 5) is now the top half, the right half (level of 0) the bottom.
    EXPECT_GT(qGreen(image.pixel(18, 10)), qGreen(image.pixel(18, 54)) + 60);
    // An 18 × 18 box fits the 36 × 64 picture to 18 high, and 36 × 18 / 64 = 10.125 gives 10 wide.
    FrameGrabber small(path, 18, 18, MediaTime(15, 30), MediaTime(15, 30));
    EXPECT_EQ(small.imageAt(MediaTime(20, 30)).size(), QSize(10, 18));
    EXPECT_THROW(small.imageAt(MediaTime(5, 1)), MediaError);  // past the end
}

/*
 * Makes synthetic test media. Pictures are a gradient with colour bars, a moving disc and a
 * shadowed label and timecode; otherwise they are solid, flash or black frames, optionally with
 * drifting texture and grain. Sound is a tone with beeps, or a music bed, mono at 48000 samples a
 * second. movie draws frames through a ReadAhead of depth 2 into pooled buffers and appends each
 * frame with its share of sound before finishing the writer. keptMovie writes under a .part name
 * and renames, reusing a file that already exists.
 */
#include "tools/media/Synthetic.h"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>

#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "engine/delivery/MediaProbe.h"
#include "engine/delivery/ReadAhead.h"
#include "platform/media/MediaError.h"
#include "platform/media/PixelBuffer.h"

namespace orv::Synthetic {

namespace fs = std::filesystem;

namespace {

// Shared by sound, music and the per-frame audio split in movie.
constexpr double sampleRate = 48000.0;
// Upper bound on samples per appendAudio call.
constexpr std::size_t soundChunk = 4096;

QColor srgb(const RGBA& color) {
    return QColor::fromRgbF(static_cast<float>(color.r), static_cast<float>(color.g), static_cast<float>(color.b),
                            static_cast<float>(color.a));
}

// Three box blurs approximate a Gaussian of sigma ≈ radius (CG's shadow blur of 10 ≈ sigma 5).
void boxBlurAlpha(QImage& alpha, int radius) {
    // A radius below 1 leaves the mask untouched.
    if (radius < 1) return;
    const int w = alpha.width(), h = alpha.height();
    // One row or column is copied first, so the sliding sum reads original values while the same
    // line is overwritten.
    std::vector<int> line(static_cast<std::size_t>(std::max(w, h)));
    auto pass = [&](int count, int length, auto at) {
        for (int i = 0; i < count; ++i) {
            for (int k = 0; k < length; ++k) line[k] = *at(i, k);
            int sum = 0;
            // Initial window for k = 0, with edges repeated: with radius 5 the sum has 11 terms
            // and counts the first pixel 6 times.
            for (int k = -radius; k <= radius; ++k) sum += line[std::clamp(k, 0, length - 1)];
            for (int k = 0; k < length; ++k) {
                *at(i, k) = static_cast<uchar>(sum / (2 * radius + 1));
                // Slides the window one step: adds the value entering on the right, clamped to the
                // last pixel, and removes the one leaving on the left, clamped to the first.
                sum += line[std::min(k + radius + 1, length - 1)] - line[std::max(k - radius, 0)];
            }
        }
    };
    // Each repeat blurs rows and then columns; three repeats approximate the Gaussian.
    for (int repeat = 0; repeat < 3; ++repeat) {
        pass(h, w, [&](int y, int x) { return alpha.scanLine(y) + x; });
        pass(w, h, [&](int x, int y) { return alpha.scanLine(y) + x; });
    }
}

QFont labelFont(double pixels) {
    QFont font("Helvetica Neue");
    font.setStyleHint(QFont::SansSerif);
    font.setBold(true);
    // Rounded to whole pixels, never below 1.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixels))));
    return font;
}

QFont timecodeFont(double pixels) {
    QFont font("Menlo");
    font.setStyleHint(QFont::Monospace);
    font.setWeight(QFont::Normal);
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixels))));
    return font;
}

void drawTestPattern(QImage& image, const VideoSpec& spec, int n) {
    const double w = image.width(), h = image.height();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Drawing positions are y-up from the bottom-left corner; Qt's run y-down.
    auto qy = [h](double yUp) { return h - yUp; };

    // The gradient runs from bottom-left to top-right, with the end hue shifted by 0.12 and
    // wrapped into 0 to 1.
    QLinearGradient gradient(QPointF(0, qy(0)), QPointF(w, qy(h)));
    gradient.setColorAt(0, QColor::fromHsvF(static_cast<float>(spec.hue), 0.75f, 0.55f, 1.0f));
    gradient.setColorAt(1, QColor::fromHsvF(static_cast<float>(std::fmod(spec.hue + 0.12, 1.0)), 0.85f, 0.95f, 1.0f));
    painter.fillRect(QRectF(0, 0, w, h), gradient);

    static const RGBA bars[7] = {{0.75, 0.75, 0.75, 1}, {0.75, 0.75, 0, 1}, {0, 0.75, 0.75, 1}, {0, 0.75, 0, 1},
                                 {0.75, 0, 0.75, 1},    {0.75, 0, 0, 1},    {0, 0, 0.75, 1}};
    // Bars fill the bottom 12% of the height; each is one pixel wider than w/7 so fractional edges
    // leave no seam.
    for (int i = 0; i < 7; ++i) painter.fillRect(QRectF(i * w / 7, qy(0.12 * h), w / 7 + 1, 0.12 * h), srgb(bars[i]));

    // t is in seconds, with fps held at least 1 for the division.
    const double t = n / static_cast<double>(std::max(spec.fps, 1));
    const double r = 0.08 * h;
    // The disc follows sine and cosine paths of different rates; at frame 0 it sits at half the
    // width and 80% of the height from the bottom.
    const QPointF centre((0.5 + 0.38 * std::sin(1.7 * t)) * w, qy((0.55 + 0.25 * std::cos(2.3 * t)) * h));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(1, 1, 1, 0.9f));
    painter.drawEllipse(centre, r, r);

    // The texts and their shadow (offset 3 down, blur 10, black at 0.6).
    const QFont label = labelFont(0.16 * h);
    const QFont code = timecodeFont(0.06 * h);
    const QString labelText = QString::fromStdString(spec.label);
    const QString codeText = QString::fromStdString(timecode(n, std::max(spec.fps, 1)));
    // Both texts are centred horizontally; their baselines sit at 42% and 28% of the height from
    // the bottom.
    const QPointF labelAt((w - QFontMetricsF(label).horizontalAdvance(labelText)) / 2, qy(0.42 * h));
    const QPointF codeAt((w - QFontMetricsF(code).horizontalAdvance(codeText)) / 2, qy(0.28 * h));
    auto drawTexts = [&](QPainter& on, const QColor& labelColor, const QColor& codeColor, QPointF offset) {
        on.setFont(label);
        on.setPen(labelColor);
        on.drawText(labelAt + offset, labelText);
        on.setFont(code);
        on.setPen(codeColor);
        on.drawText(codeAt + offset, codeText);
    };
    const int blur = 5;
    // The band spans from above the label's top to below the timecode, with blur margins, clipped
    // to the image; the shadow is only built inside it.
    const QRect band = QRectF(0, qy(0.42 * h + 0.16 * h) - 3 * blur, w, 0.16 * h + 0.14 * h + 0.06 * h + 6 * blur + 3)
                           .toAlignedRect()
                           .intersected(image.rect());
    if (!band.isEmpty()) {
        QImage mask(band.size(), QImage::Format_Alpha8);
        mask.fill(0);
        {
            QPainter maskPainter(&mask);
            maskPainter.setRenderHint(QPainter::Antialiasing);
            // The offset moves the drawing into band coordinates and 3 pixels down for the shadow.
            drawTexts(maskPainter, Qt::black, Qt::black, QPointF(-band.x(), 3 - band.y()));
        }
        boxBlurAlpha(mask, blur);
        QImage shadow(band.size(), QImage::Format_ARGB32_Premultiplied);
        shadow.fill(Qt::transparent);
        for (int y = 0; y < band.height(); ++y) {
            const uchar* a = mask.constScanLine(y);
            auto* out = reinterpret_cast<QRgb*>(shadow.scanLine(y));
            // Mask alpha scaled by 6/10 gives black at 0.6; black premultiplied needs no colour
            // change.
            for (int x = 0; x < band.width(); ++x) out[x] = qRgba(0, 0, 0, a[x] * 6 / 10);
        }
        painter.drawImage(band.topLeft(), shadow);
    }
    // The white texts are drawn last, over their shadow.
    drawTexts(painter, Qt::white, QColor::fromRgbF(1, 1, 1, 0.95f), QPointF(0, 0));
}

// A well-mixed 32-bit hash (for the detail's texture and grain).
std::uint32_t mix(std::uint32_t v) {
    v ^= v >> 16;
    v *= 0x7feb352dU;
    v ^= v >> 15;
    v *= 0x846ca68bU;
    v ^= v >> 16;
    return v;
}

// The detail's texture at lattice point (x, y): 0 ... 255.
int textureAt(std::uint32_t seed, int x, int y) {
    // The top 8 bits of the hash give 0 to 255; the same seed and point always give the same
    // value, so frames are reproducible.
    return static_cast<int>(mix(seed ^ mix(static_cast<std::uint32_t>(x) * 0x9e3779b1U + static_cast<std::uint32_t>(y))) >> 24);
}

// Texture contrast and grain (8-bit levels either side), and the texture's
// drift in sixteenths of a pixel per frame. Chosen so that a 4K picture at
// 30 fps needs more than 45 Mbit/s at the quality x264 aims for, so an
// average bit rate of that size goes to picture data, as on camera footage.
constexpr int textureLevels = 14;
constexpr int grainLevels = 5;
constexpr int driftX16 = 21;  // 1.3125 pixels a frame to the right
constexpr int driftY16 = 9;   // 0.5625 pixels a frame down

// Adds the drifting texture (bilinear between lattice points, so the drift
// takes parts of a pixel) and this frame's grain to an opaque picture.
void addDetail(QImage& image, const VideoSpec& spec, int n) {
    // The texture seed comes from the hue, so clips with different hues get different textures;
    // the grain seed also changes with each frame.
    const std::uint32_t seed = mix(static_cast<std::uint32_t>(std::lround(spec.hue * 1000)) + 0x51ed270bU);
    const std::uint32_t grainSeed = mix(seed ^ static_cast<std::uint32_t>(n) * 0x2545f491U);
    const std::int64_t shiftX16 = static_cast<std::int64_t>(n) * driftX16, shiftY16 = static_cast<std::int64_t>(n) * driftY16;
    // The shift is split into whole pixels and sixteenths: frame 10 gives shiftX16 = 210, so baseX
    // is 13 and fx is 2, which is 13.125 pixels.
    const int baseX = static_cast<int>(shiftX16 >> 4), baseY = static_cast<int>(shiftY16 >> 4);
    const int fx = static_cast<int>(shiftX16 & 15), fy = static_cast<int>(shiftY16 & 15);
    const int w = image.width();
    tbb::parallel_for(0, image.height(), [&](int y) {
        // The picture shows the texture moved right and down: pixel x samples
        // it at x - shift, between lattice columns x - baseX - 1 and x - baseX.
        const int ty = y - baseY - 1;
        // w + 1 samples so that x + 1 stays in range.
        std::vector<int> top(static_cast<std::size_t>(w) + 1), bottom(static_cast<std::size_t>(w) + 1);
        for (int i = 0; i <= w; ++i) {
            top[i] = textureAt(seed, i - baseX - 1, ty);
            bottom[i] = textureAt(seed, i - baseX - 1, ty + 1);
        }
        uchar* row = image.scanLine(y);
        const std::uint32_t rowSeed = grainSeed ^ static_cast<std::uint32_t>(y) * 0x6a09e667U;
        for (int x = 0; x < w; ++x) {
            // When fx is 0 the weight goes wholly to top[x + 1]. The weighted sums reach at most
            // 255·16·16, so the shift by 8 brings them back to 0 to 255.
            const int upper = top[x] * fx + top[x + 1] * (16 - fx);
            const int lower = bottom[x] * fx + bottom[x + 1] * (16 - fx);
            const int texture = (upper * fy + lower * (16 - fy)) >> 8;  // 0 ... 255
            const int grain = static_cast<int>(mix(rowSeed + static_cast<std::uint32_t>(x)) >> 24);
            // Texture adds -14 to 13 levels and grain -5 to 4, so each channel moves by at most
            // 19.
            const int delta = (texture - 128) * textureLevels / 128 + (grain - 128) * grainLevels / 128;
            uchar* pixel = row + 4 * x;
            // Only the three colour bytes change; alpha stays opaque.
            for (int c = 0; c < 3; ++c) pixel[c] = static_cast<uchar>(std::clamp(pixel[c] + delta, 0, 255));
        }
    });
}

// Draws frame n into `image` (sized to the video description).
void draw(QImage& image, const VideoSpec& spec, int n) {
    // Precedence: flash frames are white, then the solid callback applies, then the remaining
    // frames of a clip with flash frames are black, and only otherwise is the pattern drawn.
    if (spec.flashFrames.contains(n)) {
        image.fill(QColor::fromRgbF(1, 1, 1, 1));
    } else if (spec.solid) {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.fillRect(image.rect(), srgb(spec.solid(n)));
    } else if (!spec.flashFrames.empty()) {
        image.fill(QColor(0, 0, 0, 255));
    } else {
        drawTestPattern(image, spec, n);
        if (spec.detail) addDetail(image, spec, n);
    }
}

}  // namespace

std::string timecode(int frame, int fps) {
    // Minutes, seconds and frame within the second: frame 95 at 30 fps gives "00:03:05  frame 95".
    // fps must be non-zero.
    const int s = frame / fps;
    char text[64];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d  frame %d", s / 60, s % 60, frame - s * fps, frame);
    return text;
}

std::optional<QImage> picture(const VideoSpec& spec, int frame) {
    // At least 1×1; a null image from a failed allocation gives none.
    QImage image(std::max(spec.width, 1), std::max(spec.height, 1), QImage::Format_RGBA8888_Premultiplied);
    if (image.isNull()) return std::nullopt;
    draw(image, spec, frame);
    return image;
}

std::vector<float> sound(const VideoSpec& spec) {
    // Sample count follows the frames: 300 frames at 30 fps give 480000 samples.
    const auto count = static_cast<std::int64_t>(static_cast<double>(spec.frames) / spec.fps * sampleRate);
    std::vector<float> samples(static_cast<std::size_t>(std::max<std::int64_t>(count, 0)), 0.0f);
    // The tone is written only when a frequency is set and the clip is not silent apart from its
    // beeps.
    if (spec.toneHz && count > 0 && !spec.silentExceptBeeps) {
        for (std::int64_t i = 0; i < count; ++i) {
            const double phase = 2 * std::numbers::pi * *spec.toneHz * static_cast<double>(i) / sampleRate;
            samples[static_cast<std::size_t>(i)] = spec.toneLevel * std::sin(static_cast<float>(phase));
        }
    }
    for (int f : spec.beepFrames) {
        // Each beep is one frame long at 1 kHz and 0.8, overwriting the tone and cut at the end.
        // Example: frame 15 at 30 fps starts at sample 24000 and lasts 1600.
        const auto start = static_cast<std::int64_t>(std::round(static_cast<double>(f) / spec.fps * sampleRate));
        const auto length = static_cast<std::int64_t>(sampleRate / spec.fps);
        const std::int64_t end = std::min(start + length, count);
        for (std::int64_t j = 0; start + j < end; ++j) {
            const double phase = 2 * std::numbers::pi * 1000.0 * static_cast<double>(j) / sampleRate;
            samples[static_cast<std::size_t>(start + j)] = 0.8f * std::sin(static_cast<float>(phase));
        }
    }
    return samples;
}

std::vector<float> music(double bpm, double seconds) {
    // A quiet pad of 220 and 330 Hz, scaled by 0.05.
    const auto n = static_cast<std::int64_t>(seconds * sampleRate);
    std::vector<float> samples(static_cast<std::size_t>(std::max<std::int64_t>(n, 0)), 0.0f);
    for (std::int64_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        const double pad = std::sin(2 * std::numbers::pi * 220 * t) + 0.6 * std::sin(2 * std::numbers::pi * 330 * t);
        samples[static_cast<std::size_t>(i)] = static_cast<float>(pad) * 0.05f;
    }
    if (seconds > 0) {
        // A kick every 60/bpm seconds, each 5760 samples (0.12 s) long, cut at the end and added
        // onto the pad.
        for (double b = 0; b < seconds; b += 60 / bpm) {
            const auto start = static_cast<std::int64_t>(b * sampleRate);
            const std::int64_t length = std::min<std::int64_t>(n - start, 5760);
            for (std::int64_t k = 0; k < length; ++k) {
                const double tau = static_cast<double>(k) / sampleRate;
                // A decaying sine whose frequency term falls from 150 towards 60.
                const double kick = 0.9 * std::exp(-30 * tau) *
                                    std::sin(2 * std::numbers::pi * tau * (60 + 90 * std::exp(-40 * tau)));
                samples[static_cast<std::size_t>(start + k)] += static_cast<float>(kick);
            }
        }
    }
    return samples;
}

fs::path movie(const VideoSpec& spec, const fs::path& url, bool audio) {
    std::error_code ignored;
    // Any existing file is removed first; errors from the removal are ignored.
    fs::remove(url, ignored);
    std::string extension = url.extension().string();
    // The extension is compared in lower case, so ".MOV" also chooses QuickTime.
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return std::tolower(c); });
    const bool quickTime = extension == ".mov";
    const std::string fileName = url.filename().string();

    media::MediaWriter writer(url.string(), quickTime ? media::ContainerFormat::mov : media::ContainerFormat::mp4);
    media::VideoWriterSettings video;
    video.codec = spec.codec;
    video.width = spec.width;
    video.height = spec.height;
    video.frameDuration = media::MediaTime(1, spec.fps);
    // Rate, key-frame and reordering settings are set only for H.264 and HEVC; other codecs keep
    // the writer's defaults.
    if (spec.codec == media::VideoCodec::h264 || spec.codec == media::VideoCodec::hevc) {
        video.bitRate = spec.bitrate;
        // Detail makes the picture cost the rate (held to it over every
        // second, as a camera holds it); the bare pattern gets padding to weigh it.
        video.constantBitRate = !spec.detail;
        video.capBitRate = spec.detail;
        // With no interval given, a key frame comes every fps frames, once a second.
        video.keyFrameInterval = spec.keyFrameInterval > 0 ? spec.keyFrameInterval : spec.fps;
        video.allowFrameReordering = spec.allowFrameReordering;
    }
    writer.addVideoInput(video);
    if (audio) {
        media::AudioWriterSettings settings;
        settings.channels = 1;
        // Mono; PCM16 inside .mov, AAC otherwise.
        settings.codec = quickTime ? media::AudioCodec::pcm16 : media::AudioCodec::aac;
        settings.bitRate = 128000;
        writer.addAudioInput(settings);
    }
    try {
        writer.start();
    } catch (const media::MediaError& error) {
        // A MediaError with an empty message is replaced by an unreadable error naming the file;
        // other errors pass through unchanged.
        if (std::string(error.what()).empty()) throw MediaError(MediaError::Code::unreadable, fileName);
        throw;
    }

    const std::vector<float> samples = audio ? sound(spec) : std::vector<float>();
    std::size_t written = 0;
    // Pictures are drawn one frame ahead of the encoder, straight into pooled buffers.
    media::PixelBufferPool pool(std::max(spec.width, 1), std::max(spec.height, 1), media::PixelFormat::rgba8, 4);
    int drawn = 0;
    ReadAhead<media::PixelBuffer> pictures("tavo.orvanel.synthetic", 2, [&]() -> std::optional<media::PixelBuffer> {
        // The producer stops after spec.frames; drawn counts the frames it has made so far.
        if (drawn >= spec.frames) return std::nullopt;
        media::PixelBuffer buffer = pool.make();
        // The QImage draws straight into the buffer's memory, with its row stride.
        QImage canvas(buffer.data(), buffer.width, buffer.height, buffer.bytesPerRow, QImage::Format_RGBA8888_Premultiplied);
        draw(canvas, spec, drawn++);
        return buffer;
    });
    for (int frame = 0; frame < spec.frames; ++frame) {
        std::optional<media::PixelBuffer> buffer = pictures.next();
        // A missing picture ends the loop early; the remaining audio is still written below.
        if (!buffer) break;
        writer.appendVideo(*buffer, media::MediaTime(frame, spec.fps));
        // The sound of this frame, in chunks, so the file stays interleaved.
        const auto until = std::min(samples.size(), static_cast<std::size_t>(
                                                        static_cast<double>(frame + 1) / spec.fps * sampleRate));
        // Audio is written up to the end of this frame: at 30 fps, frame 0 reaches sample 1600,
        // written in one chunk.
        while (written < until) {
            const std::size_t count = std::min(soundChunk, until - written);
            writer.appendAudio(std::span<const float>(samples).subspan(written, count));
            written += count;
        }
    }
    // Writes whatever remains past the last frame's boundary, such as samples left after an early
    // break.
    while (written < samples.size()) {
        const std::size_t count = std::min(soundChunk, samples.size() - written);
        writer.appendAudio(std::span<const float>(samples).subspan(written, count));
        written += count;
    }
    writer.finish();
    return url;
}

VideoSpec measurementClip4K(int i) {
    // A ten-second 4K clip at 30 fps with a 440 Hz tone at 0.25, detail on and 45 Mbit/s H.264.
    // Clip 1 uses hue 0.6 and the others 0.1, so their textures get different seeds.
    VideoSpec spec;
    spec.width = 3840;
    spec.height = 2160;
    spec.fps = 30;
    spec.frames = 300;
    spec.label = "4K " + std::to_string(i);
    spec.hue = i == 1 ? 0.6 : 0.1;
    spec.toneHz = 440;
    spec.toneLevel = 0.25f;
    spec.codec = media::VideoCodec::h264;
    spec.bitrate = 45'000'000;
    spec.detail = true;
    return spec;
}

fs::path keptMovie(const VideoSpec& spec, const fs::path& path, bool audio) {
    // An existing file is reused as it is, without checking its contents.
    if (fs::exists(path)) return path;
    fs::path part = path;
    // clip.mp4 becomes clip.part.mp4, keeping the extension so movie picks the same container.
    part.replace_filename(path.stem().string() + ".part" + path.extension().string());
    movie(spec, part, audio);
    // The rename happens only after movie returns, so an interrupted write leaves only the .part
    // file.
    fs::rename(part, path);
    return path;
}

}  // namespace orv::Synthetic

/*
 * Makes one proxy movie per media item. make takes a per-proxy lock and returns an existing proxy
 * at once. Otherwise it opens the source, sizes the picture with cappedEvenSize and sets up a
 * writer on a working file. A ReadAhead thread decodes and converts frames while runPumps, on an
 * async task, feeds picture and sound to the writer, and the calling thread polls that task to
 * report progress. Only after the pumps end without failure or cancel is the writer finished and
 * the working file moved over the proxy's name.
 */
#include "engine/delivery/ProxyMaker.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <future>
#include <limits>
#include <memory>

#include "engine/delivery/DeliveryLog.h"
#include "engine/delivery/MediaProbe.h"
#include "engine/delivery/ReadAhead.h"
#include "engine/delivery/WorkingFile.h"
#include "engine/delivery/WriterPumps.h"
#include "model/AppFolders.h"
#include "model/OwnedFile.h"
#include "platform/media/AudioReader.h"
#include "platform/media/MediaError.h"
#include "platform/media/MediaWriter.h"
#include "platform/media/VideoReader.h"

namespace orv::ProxyMaker {

namespace fs = std::filesystem;

std::string proxyPath(const MediaItem& item) {
    // The id, not the file name, names the proxy, so two items of one file each get their own.
    return (AppFolders::sub("Proxies") / (item.id.text() + "-proxy.mov")).string();
}

namespace {

constexpr auto pollInterval = std::chrono::milliseconds(250);
constexpr std::size_t framesAhead = 4;

// The frame duration the writer counts in: the track's shortest frame, else
// its nominal rate, else 1/30 s.
media::MediaTime frameDurationOf(const media::AssetTrack& track) {
    // An invalid or zero minimum duration falls through to the nominal rate: 25 fps gives 1/25 s,
    // counted in a 90000 timescale.
    if (track.minFrameDuration.isNumeric() && track.minFrameDuration > media::MediaTime::zero())
        return track.minFrameDuration;
    if (track.nominalFrameRate > 0) return media::MediaTime::fromSeconds(1.0 / track.nominalFrameRate, 90000);
    return media::MediaTime(1, 30);
}

}  // namespace

std::string make(const MediaItem& item, const std::function<void(double)>& progress) {
    const fs::path proxy = proxyPath(item);
    // Held for the whole job: a second job for the same item waits here, then the exists check
    // returns what the first one wrote.
    const WorkingFileLock jobLock(proxy);
    if (fs::exists(proxy)) return proxy.string();
    // Reached only when no proxy exists, so a finished proxy is returned without touching the
    // folder.
    OwnedFiles::removeLeftovers(proxy.parent_path());  // what killed jobs left

    std::shared_ptr<const media::MediaAsset> asset;
    try {
        asset = media::MediaAsset::open(item.path);
    } catch (const media::MediaError& error) {
        qCWarning(lcDelivery) << "proxy:" << error.what();
        throw MediaError(MediaError::Code::unreadable, item.name);
    }
    const media::AssetTrack* picture = asset->firstTrack(media::MediaType::video);
    if (!picture) throw MediaError(MediaError::Code::unreadable, item.name);
    const EvenSize size = cappedEvenSize(picture->naturalWidth, picture->naturalHeight);
    // A picture whose capped even size is under 2 pixels on a side is refused as unreadable.
    if (size.width < 2 || size.height < 2) throw MediaError(MediaError::Code::unreadable, item.name);

    media::VideoReaderOptions readerOptions;
    readerOptions.trackID = picture->trackID;
    readerOptions.outputWidth = size.width;
    readerOptions.outputHeight = size.height;
    std::unique_ptr<media::VideoReader> video;
    std::unique_ptr<media::AudioReader> sound;
    try {
        video = std::make_unique<media::VideoReader>(item.path, readerOptions);
        // A sound reader is made only when the source has a sound track; otherwise the writer gets
        // no audio input and the pumps get no sound.
        if (asset->firstTrack(media::MediaType::audio)) sound = std::make_unique<media::AudioReader>(item.path);
    } catch (const media::MediaError& error) {
        qCWarning(lcDelivery) << "proxy:" << error.what();
        throw MediaError(MediaError::Code::unreadable, item.name);
    }

    OwnedFile working = OwnedFile::workingFor(proxy);  // goes with a failure
    media::MediaWriter writer(working.path().string(), media::ContainerFormat::mov);
    media::VideoWriterSettings settings;
    settings.codec = media::VideoCodec::h264;
    settings.width = size.width;
    settings.height = size.height;
    settings.frameDuration = frameDurationOf(*picture);
    settings.bitRate = videoBitRate;
    // One key frame per second: 1/30 s gives 30, 1001/30000 s gives lround(29.97) = 30, and a
    // frame longer than 2 s gives 0, raised to 1.
    settings.keyFrameInterval = std::max(1, static_cast<int>(std::lround(1.0 / settings.frameDuration.seconds())));
    // The pixels keep the stored orientation; copying the transform lets the proxy play the same
    // way up as its source.
    settings.transform = picture->preferredTransform;
    writer.addVideoInput(settings);
    if (sound) {
        media::AudioWriterSettings audio;
        audio.codec = media::AudioCodec::aac;
        audio.bitRate = audioBitRate;
        writer.addAudioInput(audio);
    }
    writer.start();

    // Decoding and scaling run ahead of the encoder. Frames whose time does not
    // advance on the writer's frame grid (uneven sources) are passed over.
    const double totalSeconds = std::max(asset->duration().seconds(), 0.001);
    // Atomic because the pump thread stores it while the calling thread reads it for progress.
    std::atomic<double> writtenSeconds = 0;
    // Used only by the read-ahead thread, so it needs no lock.
    std::int64_t lastTick = std::numeric_limits<std::int64_t>::min();
    std::shared_ptr<media::VideoConverter> converter = writer.videoConverter();
    ReadAhead<PumpPicture> frames("tavo.orvanel.proxy.read", framesAhead, [&]() -> std::optional<PumpPicture> {
        while (std::optional<media::VideoFrame> frame = video->nextFrame()) {
            if (!frame->presentationTime.isNumeric()) continue;
            const std::int64_t index = frameGridIndex(frame->presentationTime, settings.frameDuration);
            if (index <= lastTick) continue;
            lastTick = index;
            // Conversion to the writer's format happens here on the read-ahead thread, overlapping
            // encoding.
            return PumpPicture{frame->presentationTime, converter->convert(frame->buffer), {}};
        }
        return std::nullopt;
    });
    CancelFlag cancelled;
    PumpSources sources;
    sources.nextPicture = [&] { return frames.next(); };
    sources.appended = [&](const media::MediaTime& t) {
        writtenSeconds = t.seconds();
        return true;
    };
    if (sound) {
        sources.soundFrames = sound->durationFrames();
        sources.readSound = [&](std::int64_t, std::int64_t count, float* out) {
            std::int64_t got = 0;
            while (got < count) {
                // Interleaved stereo, so frame `got` starts at float 2 × got; a read of zero or
                // less ends the loop.
                const std::int64_t n = sound->read(out + 2 * got, count - got);
                if (n <= 0) break;
                got += n;
            }
            // A short source is padded with silence: asked for 1024 frames with 600 left, the last
            // 424 frames become zeros.
            std::fill(out + 2 * got, out + 2 * count, 0.0f);
        };
    }
    auto pumps = std::async(std::launch::async, [&] { return runPumps(writer, cancelled, sources); });
    while (pumps.wait_for(pollInterval) != std::future_status::ready)
        if (progress) progress(std::min(writtenSeconds.load() / totalSeconds, 1.0));
    const PumpOutcome outcome = pumps.get();

    // A reading failure is reported first, with the producer's own text, or the unreadable text
    // when that is empty.
    if (outcome.readingFailure) {
        writer.cancel();
        throw media::MediaError(media::MediaError::Code::decode,
                                outcome.readingFailure->empty() ? MediaError::message(MediaError::Code::unreadable, item.name)
                                                                : *outcome.readingFailure);
    }
    // When the job is cancelled or the sound failed, the writer's own error is preferred; without
    // one the file is reported as unreadable. In both cases the working file goes with `working`.
    if (cancelled.isSet() || outcome.soundFailed) {
        const std::string message = writer.errorMessage();
        writer.cancel();
        if (!message.empty()) throw media::MediaError(media::MediaError::Code::write, message);
        throw MediaError(MediaError::Code::unreadable, item.name);
    }
    writer.finish();
    std::error_code ignored;
    // Clears whatever is at the proxy's name before the move; a missing file is not an error.
    fs::remove(proxy, ignored);
    working.moveOver(proxy);
    return proxy.string();
}

}  // namespace orv::ProxyMaker

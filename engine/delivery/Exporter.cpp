#include "engine/delivery/Exporter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/CompositionBuilder.h"
#include "engine/delivery/ComposedFrames.h"
#include "engine/delivery/DeliveryLog.h"
#include "engine/delivery/ExportSupport.h"
#include "engine/delivery/ExporterMix.h"
#include "engine/delivery/ReadAhead.h"
#include "engine/delivery/UnfinishedFiles.h"
#include "engine/delivery/WriterPumps.h"
#include "platform/media/CompositionAudioReader.h"
#include "platform/media/MediaError.h"

namespace orv::Exporter {

namespace fs = std::filesystem;

std::int64_t wholeFrameRate(const FrameRate& rate) {
    if (rate.num <= 0 || rate.den <= 0) return 1;
    return std::max<std::int64_t>(1, std::llround(static_cast<double>(rate.num) / static_cast<double>(rate.den)));
}

media::VideoWriterSettings videoSettings(VideoCodec codec, int width, int height, std::int64_t bitrate,
                                         const FrameRate& rate) {
    media::VideoWriterSettings settings;
    settings.codec = writerCodec(codec);
    settings.width = width;
    settings.height = height;
    settings.frameDuration = media::MediaTime(rate.den, static_cast<std::int32_t>(rate.num));
    if (!isProRes(codec)) {
        settings.bitRate = bitrate;
        settings.keyFrameInterval = static_cast<int>(std::min<std::int64_t>(2 * wholeFrameRate(rate), 1 << 20));
    }
    return settings;
}

namespace {

constexpr std::size_t convertedAhead = 8;

int pixels(std::int64_t size) {
    return size > 0 && size <= std::numeric_limits<int>::max() ? static_cast<int>(size) : 0;
}

// The composition with the mix file laid along its time line as one more
// sound track: the track's id and length in 48 kHz frames, or 0 and 0 when
// the file has no sound track.
struct SoundTrack {
    int trackID = 0;
    std::int64_t frames = 0;
};

SoundTrack addMix(media::Composition& composition, const fs::path& mixFile, const media::MediaTime& end) {
    try {
        const auto asset = media::MediaAsset::open(mixFile.string());
        const media::AssetTrack* track = asset->firstTrack(media::MediaType::audio);
        if (!track) return {};
        media::CompositionTrack& sound = composition.addTrack(media::MediaType::audio);
        const media::MediaTime duration = media::minimum(track->timeRange.duration, end);
        try {
            sound.insertTimeRange({track->timeRange.start, duration}, mixFile.string(), *track, media::MediaTime::zero());
        } catch (const media::MediaError& error) {
            // The track stays empty: a movie without sound samples.
            qCWarning(lcDelivery) << "export: the sound mix is not placed; the movie has no sound:" << error.what();
        }
        return {sound.trackID(), sound.end().convertScale(48000).value};
    } catch (const media::MediaError& error) {
        qCWarning(lcDelivery) << "export: the sound mix cannot be opened; the movie has no sound:" << error.what();
        return {};
    }
}

}  // namespace

void exportSequence(const Project& project, const OrvSequence& sequence, const ExportPreset& preset, const fs::path& to,
                    std::optional<bool> burnCaptions, std::optional<Reframe> reframe, const Progress& progress) {
    const std::int64_t frameCount = sequence.duration();
    if (frameCount < 1) throw ExportError::empty();
    // An earlier file at the destination stays until the finished one is
    // renamed over it: a re-export that fails, is cancelled or is killed
    // leaves the user's previous file as it was.

    const SoundBlocks mix = sequenceMix(sequence, project);
    if (preset.audioOnly) {
        writeAudio(mix, to, *preset.audioOnly, progress);
        if (progress) progress(1.0);
        return;
    }
    if (!preset.codec) throw ExportError::cannotStart("no video format");
    const VideoCodec codec = *preset.codec;
    const std::int64_t width = preset.width.value_or(sequence.width);
    const std::int64_t height = preset.height.value_or(sequence.height);

    BuildOptions options;
    options.useProxies = false;
    options.size = Size{static_cast<double>(width), static_cast<double>(height)};
    options.reframe = reframe.value_or(preset.reframe);
    options.burnCaptions = burnCaptions;
    options.audio = false;
    options.stillsMustDraw = true;  // a picture lost mid-way fails the export as a movie does
    CompositionBuild build;
    std::optional<media::MediaTime> end = compositionTime(frameCount, sequence.rate);
    try {
        if (!end) throw CompositionBuildError("the sequence's frame rate or length cannot be exported");
        build = CompositionBuilder::build(project, sequence, options);
    } catch (const CompositionBuildError& error) {
        throw ExportError::cannotStart(error.what());
    }
    const double totalSeconds = end->seconds();

    // The mix goes through a sound file of its own into the composition, so
    // that one reader serves pictures and sound side by side.
    const std::unique_ptr<OwnedFile> mixFile = writeMixFile(mix, mixFilePrefix);

    auto composition = std::make_shared<media::Composition>(*build.composition);
    const SoundTrack sound = addMix(*composition, mixFile->path(), *end);

    const bool quickTime = isProRes(codec);
    const media::VideoWriterSettings settings =
        videoSettings(codec, pixels(width), pixels(height), preset.bitrate, sequence.rate);
    if (!media::MediaWriter::canEncode(settings.codec, settings.width, settings.height))
        throw ExportError::cannotStart(std::string(text(codec)) + " at " + std::to_string(width) + "×" +
                                       std::to_string(height) + " is not available on this computer");
    // Written under a working name beside the destination and moved into
    // place once complete; a failure or cancel below removes it.
    UnfinishedFile working = workingFileFor(to);
    media::MediaWriter writer(working.path().string(), quickTime ? media::ContainerFormat::mov : media::ContainerFormat::mp4);
    std::optional<ComposedFrames> frames;
    std::optional<media::CompositionAudioReader> soundReader;
    try {
        // Composed straight into the encoder's own format where it has one.
        frames.emplace(composition, build.videoComposition, media::MediaTimeRange{media::MediaTime::zero(), *end},
                       media::MediaWriter::pictureFormat(settings.codec));
        if (sound.trackID) soundReader.emplace(composition, sound.trackID);
    } catch (const std::exception& error) {
        throw ExportError::cannotStart(describe(error.what(), "reader"));
    }
    try {
        writer.addVideoInput(settings);
        if (sound.trackID) {
            media::AudioWriterSettings audio;
            audio.codec = quickTime ? media::AudioCodec::pcm24 : media::AudioCodec::aac;
            audio.bitRate = aacBitRate;
            writer.addAudioInput(audio);
        }
        writer.start();
    } catch (const media::MediaError& error) {
        throw ExportError::cannotStart(working.shownAsDestination(describe(writer.errorMessage(), error.what(), "writer")));
    }

    // Conversion for the encoder runs on a thread of its own, so the encoder
    // is left alone on the video pump's thread. Converted frames (the
    // smallest form of a finished picture) are banked a few ahead, so a
    // stretch that is slow to compose draws on what easy stretches made.
    std::shared_ptr<media::VideoConverter> converter = writer.videoConverter();
    ReadAhead<PumpPicture> pictures("tavo.orvanel.export.convert", convertedAhead, [&]() -> std::optional<PumpPicture> {
        std::optional<media::ComposedFrame> frame = frames->next();
        if (!frame) return std::nullopt;
        return PumpPicture{frame->time, converter->convert(frame->buffer), {}};
    });
    CancelFlag cancelled;
    PumpSources sources;
    sources.nextPicture = [&] { return pictures.next(); };
    sources.appended = [&](const media::MediaTime& t) {
        return !progress || progress(std::min(t.seconds() / std::max(totalSeconds, 0.001), 0.999));
    };
    if (soundReader) {
        sources.readSound = [&](std::int64_t start, std::int64_t count, float* out) { soundReader->read(start, count, out); };
        sources.soundFrames = sound.frames;
    }
    const PumpOutcome outcome = runPumps(writer, cancelled, sources);

    auto abandon = [&] {
        frames->cancel();
        pictures.stop();
        writer.cancel();
    };
    if (outcome.soundFailed) {
        abandon();
        throw ExportError::failed("audio");
    }
    if (cancelled.isSet()) {
        const bool writerFailed = writer.status() == media::MediaWriter::Status::failed;
        const std::string message = writer.errorMessage();
        abandon();
        if (writerFailed) throw ExportError::failed(working.shownAsDestination(describe(message, "writing")));
        throw ExportError::cancelled();
    }
    if (outcome.readingFailure) {
        abandon();
        throw ExportError::failed(describe(*outcome.readingFailure, "reading"));
    }
    finishAndPlace(writer, working, "writing");
    if (progress) progress(1.0);
}

}  // namespace orv::Exporter

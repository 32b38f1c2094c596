// Exporter::writeAudio: the sound-only deliveries.
#include <algorithm>
#include <optional>
#include <vector>

#include "engine/delivery/ExportSupport.h"
#include "engine/delivery/Exporter.h"
#include "platform/media/AudioReader.h"
#include "platform/media/MediaError.h"
#include "platform/media/MediaWriter.h"

namespace orv::Exporter {

namespace fs = std::filesystem;

namespace {

// Asks `progress` between blocks; false cancels the export.
bool goOn(const Progress& progress, std::int64_t done, std::int64_t total) {
    // With no callback, or once everything is written, the export goes on without asking. The
    // fraction is capped at 0.999, so 9,999 of 10,000 frames reports 0.999, not 1.0.
    if (!progress || done >= total) return true;
    return progress(std::min(static_cast<double>(done) / static_cast<double>(total), 0.999));
}

// The working file goes with the writer's cancel.
[[noreturn]] void cancelExport(media::MediaWriter& writer) {
    // The writer is cancelled first, then the cancelled ExportError is thrown, which RenderQueue
    // turns into a cancelled job.
    writer.cancel();
    throw ExportError::cancelled();
}

void writeWAV(const SoundBlocks& sound, const fs::path& to, const Progress& progress) {
    UnfinishedFile working = workingFileFor(to);
    media::MediaWriter writer(working.path().string(), media::ContainerFormat::wav);
    try {
        media::AudioWriterSettings settings;
        settings.codec = media::AudioCodec::pcm24;
        writer.addAudioInput(settings);
        writer.start();
    } catch (const media::MediaError& error) {
        // Any failure while adding the input or starting becomes cannotStart. Its text is built
        // from the writer's message, the exception's text and the name "audio writer".
        throw ExportError::cannotStart(
            working.shownAsDestination(describe(writer.errorMessage(), error.what(), "audio writer")));
    }
    // The sound's blocks are gathered into blocks of 8192 frames from the
    // start, whatever size they come in.
    const std::int64_t frames = sound.frames;
    // Samples are interleaved stereo, two floats per frame, so a block holds 16,384 floats.
    std::vector<float> block(static_cast<std::size_t>(2 * audioBlockFrames));
    std::int64_t written = 0, gathered = 0;
    bool failed = false, cancelled = false;
    // Writes the gathered frames, empties the block and asks about progress. It returns false
    // after a writer failure or a cancel, and the play callback then returns that false.
    auto append = [&]() -> bool {
        try {
            writer.appendAudio(std::span<const float>(block.data(), static_cast<std::size_t>(2 * gathered)));
        } catch (const media::MediaError&) {
            failed = true;  // the writer has failed; finishing reports it
            return false;
        }
        written += gathered;
        gathered = 0;
        if (!goOn(progress, written, frames)) cancelled = true;
        return !cancelled;
    };
    sound.play([&](std::span<const float> samples) {
        // Only whole frames are copied: from a span of 5 floats, 4 are taken and the odd last one
        // is dropped.
        for (std::size_t at = 0; at + 1 < samples.size();) {
            const std::size_t room = static_cast<std::size_t>(2 * (audioBlockFrames - gathered));
            // Example: with 8,000 frames gathered and a span of 1,000 floats, 384 floats fill the
            // block, which is appended. The remaining 616 floats start a fresh block.
            const std::size_t count = std::min(room, samples.size() / 2 * 2 - at);
            std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(at), count,
                        block.begin() + static_cast<std::ptrdiff_t>(2 * gathered));
            gathered += static_cast<std::int64_t>(count / 2);
            at += count;
            if (gathered == audioBlockFrames && !append()) return false;
        }
        return true;
    });
    // A final partial block is written only when nothing has failed or been cancelled.
    if (!cancelled && !failed && gathered > 0) append();
    // A cancel takes precedence. A writer failure is reported by finishAndPlace when it finishes
    // the writer.
    if (cancelled) cancelExport(writer);
    finishAndPlace(writer, working, "audio");
}

void writeM4A(const SoundBlocks& sound, const fs::path& to, const Progress& progress) {
    // The mix is first written out whole, then read back block by block for the AAC writer.
    const std::unique_ptr<OwnedFile> caf = writeMixFile(sound, m4aFilePrefix);

    // The AAC encoder reads the whole CAF back, from its first frame to its last.
    const std::int64_t frames = sound.frames;
    std::optional<media::AudioReader> reader;
    UnfinishedFile working = workingFileFor(to);
    media::MediaWriter writer(working.path().string(), media::ContainerFormat::m4a);
    try {
        reader.emplace(caf->path().string());
        media::AudioWriterSettings settings;
        settings.codec = media::AudioCodec::aac;
        settings.bitRate = aacBitRate;
        writer.addAudioInput(settings);
        writer.start();
    } catch (const media::MediaError& error) {
        throw ExportError::cannotStart(
            working.shownAsDestination(describe(writer.errorMessage(), error.what(), "AAC encoder")));
    }
    std::vector<float> block(static_cast<std::size_t>(2 * audioBlockFrames));
    for (std::int64_t start = 0; start < frames;) {
        // Each read asks for at most one block, 8,192 frames, and never past the sound's length.
        const std::int64_t wanted = std::min(frames - start, audioBlockFrames);
        std::int64_t got = 0;
        try {
            got = reader->read(block.data(), wanted);
            if (got > 0) writer.appendAudio(std::span<const float>(block.data(), static_cast<std::size_t>(2 * got)));
        } catch (const media::MediaError& error) {
            const std::string message = describe(writer.errorMessage(), error.what(), "AAC");
            writer.cancel();
            // A read or append error cancels the writer and fails the export. The message is built
            // from the writer's message, the exception's text and the name "AAC".
            throw ExportError::failed(working.shownAsDestination(message));
        }
        if (got <= 0) break;  // the file ended early: the writer's result decides
        start += got;
        // Progress is asked after every block, using the frames actually read so far.
        if (!goOn(progress, start, frames)) cancelExport(writer);
    }
    finishAndPlace(writer, working, "AAC");
}

}  // namespace

void writeAudio(const SoundBlocks& sound, const fs::path& to, AudioOnlyFormat format, const Progress& progress) {
    // Any format other than m4a is written as 24-bit WAV.
    if (format == AudioOnlyFormat::m4a) writeM4A(sound, to, progress);
    else writeWAV(sound, to, progress);
}

void writeAudio(std::span<const float> mix, const fs::path& to, AudioOnlyFormat format, const Progress& progress) {
    // A mix held whole in memory is wrapped as SoundBlocks and takes the same path as block-wise
    // sound.
    writeAudio(SoundBlocks::of(mix), to, format, progress);
}

}  // namespace orv::Exporter

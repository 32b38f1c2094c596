/*
 * Feeds one movie writer from two threads that share a Pace. runPumps starts the audio thread when
 * there is sound and a reader, starts the video thread, and joins both. The video loop reports
 * each picture's time as a count of 48 kHz sound frames, and the audio loop waits until its
 * position is less than that count plus the lead. The video side always calls finish when it
 * stops, which releases the audio side; a reading failure also tells the audio side to stop.
 */
#include "engine/delivery/WriterPumps.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <thread>
#include <vector>

#include "engine/SerialQueue.h"

namespace orv {

namespace {

constexpr std::int64_t soundBlockFrames = 8192;
constexpr std::int64_t soundLeadFrames = 24000;  // 0.5 s at 48 kHz

// How far the pictures have got, for pacing the sound.
struct Pace {
    std::mutex lock;
    std::condition_variable changed;
    std::int64_t pictureFrames = 0;  // sound frames covered by the pictures appended so far
    bool picturesDone = false;
    bool abandon = false;  // reading failed: the sound need not go on

    // max keeps the mark from going down when a picture's time is earlier than one before it.
    void advance(std::int64_t frames) {
        {
            const std::lock_guard guard(lock);
            pictureFrames = std::max(pictureFrames, frames);
        }
        changed.notify_all();
    }
    void finish(bool failed) {
        {
            const std::lock_guard guard(lock);
            picturesDone = true;
            // abandon is set only on a reading failure. After a normal end or a cancel the audio
            // side goes on, unpaced, until it sees the cancelled flag or runs out of sound.
            abandon = failed;
        }
        changed.notify_all();
    }
};

void videoPump(media::MediaWriter& writer, CancelFlag& cancelled, const PumpSources& sources, Pace& pace,
               PumpOutcome& outcome) {
    nameThisThread("tavo.orvanel.export.video");
    bool failed = false;
    for (;;) {
        if (cancelled.isSet()) break;
        std::optional<PumpPicture> picture;
        try {
            picture = sources.nextPicture();
        } catch (const std::exception& error) {
            // what() may be empty; the optional being set is what marks the failure.
            outcome.readingFailure = error.what();
            failed = true;
            break;
        } catch (...) {
            outcome.readingFailure = std::string();
            failed = true;
            break;
        }
        if (!picture) break;
        try {
            if (!picture->converted.empty()) writer.appendVideo(picture->converted, picture->time);
            else writer.appendVideo(picture->buffer, picture->time);
        } catch (...) {
            // A refused append sets the cancelled flag, and the audio side stops at its next check
            // of that flag.
            cancelled.set();
            break;
        }
        const double seconds = picture->time.seconds();
        // The test is false only for NaN, which leaves the mark where it was. A picture at 2.0 s
        // moves it to 96000.
        if (seconds == seconds) pace.advance(static_cast<std::int64_t>(seconds * 48000.0));
        if (sources.appended && !sources.appended(picture->time)) cancelled.set();
    }
    // Reached on every exit from the loop, so the audio thread is never left waiting.
    pace.finish(failed);
}

void audioPump(media::MediaWriter& writer, CancelFlag& cancelled, const PumpSources& sources, Pace& pace,
               PumpOutcome& outcome) {
    nameThisThread("tavo.orvanel.export.audio");
    std::vector<float> block(static_cast<std::size_t>(2 * soundBlockFrames));
    for (std::int64_t position = 0; position < sources.soundFrames;) {
        if (cancelled.isSet()) return;
        {
            std::unique_lock guard(pace.lock);
            pace.changed.wait(guard, [&] {
                // With pictures up to 1 s (48000 frames), a block may start at any position below
                // 72000.
                return pace.picturesDone || position < pace.pictureFrames + soundLeadFrames;
            });
            if (pace.abandon) return;
        }
        if (cancelled.isSet()) return;
        // The last block is shorter: with 10000 frames the blocks are 8192 and 1808.
        const std::int64_t count = std::min(soundBlockFrames, sources.soundFrames - position);
        try {
            sources.readSound(position, count, block.data());
            writer.appendAudio(std::span<const float>(block.data(), static_cast<std::size_t>(2 * count)));
        } catch (...) {
            outcome.soundFailed = true;
            return;
        }
        position += count;
    }
}

}  // namespace

PumpOutcome runPumps(media::MediaWriter& writer, CancelFlag& cancelled, const PumpSources& sources) {
    PumpOutcome outcome;
    // The sound thread writes its own outcome, so the two threads never write the same object; it
    // is merged after both joins.
    PumpOutcome soundOutcome;
    Pace pace;
    // The two threads stand for the dispatch group: joining both is waiting on it.
    std::thread sound;
    if (sources.soundFrames > 0 && sources.readSound)
        sound = std::thread([&] { audioPump(writer, cancelled, sources, pace, soundOutcome); });
    std::thread video([&] { videoPump(writer, cancelled, sources, pace, outcome); });
    // pace and the outcomes live on this stack frame, so both threads are joined before the
    // function returns.
    video.join();
    if (sound.joinable()) sound.join();
    outcome.soundFailed = soundOutcome.soundFailed;
    return outcome;
}

}  // namespace orv

/*
 * Renders a span of one sound track into a zeroed stereo buffer. It walks every segment,
 * intersects it with the requested frames and copies from an AudioReader for that segment's file.
 * Readers sit in a two-entry most-recently-used list keyed by path. A file that fails to open
 * stays listed with a null reader and is logged once. For stretched segments, a contiguous source
 * span is read into scratch, and for each output frame the source frame at or below its scaled
 * position is picked.
 */
#include "platform/media/CompositionAudioReader.h"

#include <algorithm>
#include <list>
#include <utility>
#include <vector>

#include "platform/media/AudioDecode.h"
#include "platform/media/AudioReader.h"
#include "platform/media/MediaError.h"
#include "platform/media/MediaLog.h"

namespace orv::media {

namespace {

// Two files stay open, enough to cut back and forth between two sources without reopening either.
constexpr std::size_t readersKept = 2;

std::int64_t frameOf(const MediaTime& t) { return t.convertScale(soundSampleRate).value; }

}  // namespace

struct CompositionAudioReader::State {
    // Holding the composition keeps `track`, a pointer into it, valid for the reader's lifetime.
    std::shared_ptr<const Composition> composition;
    const CompositionTrack* track = nullptr;
    struct Entry {
        std::string path;
        std::unique_ptr<AudioReader> reader;  // null when the file cannot be read
        bool failureLogged = false;           // one log line per file, not one per read
    };
    std::list<Entry> readers;  // most recently used first
    std::vector<float> scratch;

    // A file that cannot be read plays as silence; the reason goes to the log once.
    static void logFailure(Entry& entry, const MediaError& error) {
        // exchange returns the previous flag, so only the first failure of an entry is logged.
        if (std::exchange(entry.failureLogged, true)) return;
        qCWarning(orv::lcMedia) << "A sound source cannot be read; it plays as silence:" << error.what();
    }

    Entry& readerFor(const std::string& path) {
        for (auto it = readers.begin(); it != readers.end(); ++it) {
            if (it->path == path) {
                // splice moves the hit to the front without copying it, keeping the list most
                // recently used first.
                readers.splice(readers.begin(), readers, it);
                return readers.front();
            }
        }
        // A file that fails to open is still listed with a null reader, so it is not reopened on
        // each read while it stays in the list.
        Entry entry{path, nullptr};
        try {
            entry.reader = std::make_unique<AudioReader>(path);
        } catch (const MediaError& error) {
            logFailure(entry, error);
        }
        readers.push_front(std::move(entry));
        // Drops the least recently used entry; the new one at the front is never the one removed.
        if (readers.size() > readersKept) readers.pop_back();
        return readers.front();
    }

    // Reads count source frames from `from` into out; silence where the file gives none.
    void readSource(Entry& entry, std::int64_t from, std::int64_t count, float* out) {
        // Zeroed first, so a file that ends early or fails part-way leaves silence in the rest.
        std::fill(out, out + 2 * count, 0.0f);
        AudioReader* reader = entry.reader.get();
        if (!reader || count <= 0) return;
        try {
            // Seeks only when a read does not continue where the previous one ended.
            if (reader->position() != from) reader->seek(from);
            std::int64_t done = 0;
            while (done < count) {
                const std::int64_t got = reader->read(out + 2 * done, count - done);
                if (got == 0) break;
                done += got;
            }
        } catch (const MediaError& error) {
            // damaged sound plays as silence from here
            logFailure(entry, error);
        }
    }
};

CompositionAudioReader::CompositionAudioReader(std::shared_ptr<const Composition> composition, int trackID)
    : state_(std::make_unique<State>()) {
    state_->composition = std::move(composition);
    state_->track = state_->composition->track(trackID);
    if (!state_->track || state_->track->mediaType() != MediaType::audio)
        throw MediaError(MediaError::Code::noTrack, "The composition has no sound track " + std::to_string(trackID) + ".");
}

CompositionAudioReader::~CompositionAudioReader() = default;

void CompositionAudioReader::read(std::int64_t startFrame, std::int64_t count, float* out) {
    State& s = *state_;
    // A negative count writes nothing, and its end frame lies before the start, so no segment
    // overlaps it.
    std::fill(out, out + 2 * std::max<std::int64_t>(count, 0), 0.0f);
    const std::int64_t endFrame = startFrame + count;
    for (const CompositionSegment& segment : s.track->segments()) {
        if (segment.isEmpty()) continue;
        const std::int64_t segmentStart = frameOf(segment.target.start);
        const std::int64_t segmentEnd = frameOf(segment.target.end());
        const std::int64_t from = std::max(segmentStart, startFrame);
        const std::int64_t to = std::min(segmentEnd, endFrame);
        if (from >= to) continue;
        State::Entry& reader = s.readerFor(segment.path);
        const std::int64_t sourceStart = frameOf(segment.source.start);
        float* target = out + 2 * (from - startFrame);
        if (segment.source.duration == segment.target.duration) {
            s.readSource(reader, sourceStart + (from - segmentStart), to - from, target);
            continue;
        }
        // Stretched: nearest source sample for every output frame.
        const double ratio = segment.source.duration.seconds() / segment.target.duration.seconds();
        const auto sourceFrame = [&](std::int64_t f) {
            // f - segmentStart is never negative, so the cast floors. Example: ratio 0.5 over
            // output frames 0 to 3 gives source frames 0, 0, 1, 1; ratio 2 gives 0, 2, 4, 6, taken
            // from one read of seven frames.
            return sourceStart + static_cast<std::int64_t>(static_cast<double>(f - segmentStart) * ratio);
        };
        const std::int64_t first = sourceFrame(from);
        const std::int64_t last = sourceFrame(to - 1);
        s.scratch.resize(static_cast<std::size_t>(2 * (last - first + 1)));
        s.readSource(reader, first, last - first + 1, s.scratch.data());
        for (std::int64_t f = from; f < to; ++f) {
            const std::int64_t index = sourceFrame(f) - first;
            target[2 * (f - from)] = s.scratch[2 * index];
            target[2 * (f - from) + 1] = s.scratch[2 * index + 1];
        }
    }
}

}  // namespace orv::media

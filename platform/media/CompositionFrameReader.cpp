/*
 * Produces composed video frames from a composition. For each time it fetches the source frame of
 * every track the covering instruction needs and hands them to the video composition's compositor.
 * Each track has its own two-entry most-recently-used list of VideoReaders keyed by file and file
 * track. When several tracks are needed they are fetched in parallel, one task per track.
 * nextFrame walks the set time range in frame-duration steps counted by index, and setTimeRange
 * restarts it. Source failures become empty buffers logged once per file, while compositor errors
 * and cancellation become MediaError.
 */
#include "platform/media/CompositionFrameReader.h"

#include <tbb/parallel_for.h>

#include <algorithm>
#include <atomic>
#include <list>
#include <utility>
#include <vector>

#include "platform/media/MediaError.h"
#include "platform/media/MediaLog.h"
#include "platform/media/VideoReader.h"

namespace orv::media {

namespace {

// Set on every error result that frameAt builds.
constexpr const char* errorDomain = "orv.media";
// Readers kept per composition track: the file playing now and the one before
// it, so that cutting back and forth between two files does not reopen them.
constexpr std::size_t readersPerTrack = 2;

struct FileReader {
    std::string path;
    int trackID = 0;
    std::unique_ptr<VideoReader> reader;  // null when the file cannot be read
    bool failureLogged = false;           // one log line per file, not one per frame
};

// Playback shows a source that cannot be read as missing and goes on; the
// reason goes to the log once per file.
void logFailure(FileReader& entry, const MediaError& error) {
    if (std::exchange(entry.failureLogged, true)) return;
    qCWarning(orv::lcMedia) << "A source frame cannot be read; it is shown as missing:" << error.what();
}

struct TrackReaders {
    std::list<FileReader> readers;  // most recently used first

    FileReader& readerFor(const std::string& path, int trackID) {
        for (auto it = readers.begin(); it != readers.end(); ++it) {
            // Entries match on both file and file track, so two tracks of one file get separate
            // readers.
            if (it->path == path && it->trackID == trackID) {
                readers.splice(readers.begin(), readers, it);
                return readers.front();
            }
        }
        FileReader entry{path, trackID, nullptr};
        try {
            VideoReaderOptions options;
            options.trackID = trackID;
            entry.reader = std::make_unique<VideoReader>(path, options);
        } catch (const MediaError& error) {
            // Remembered as unreadable: that track shows nothing, without retrying every frame.
            logFailure(entry, error);
        }
        readers.push_front(std::move(entry));
        // Evicts the least recently used entry; the one just pushed is at the front and stays.
        if (readers.size() > readersPerTrack) readers.pop_back();
        return readers.front();
    }
};

}  // namespace

struct CompositionFrameReader::State {
    std::shared_ptr<const Composition> composition;
    std::shared_ptr<const VideoComposition> videoComposition;
    std::shared_ptr<RenderContext> renderContext;
    // Keyed by composition track id, so each track has its own readers even when tracks share a
    // file.
    std::map<int, TrackReaders> trackReaders;
    MediaTimeRange range;
    std::int64_t nextIndex = 0;
    // Set by cancel() and by a cancelled compositor result; cleared only by setTimeRange.
    std::atomic<bool> cancelled = false;

    PixelBuffer sourceFrame(int trackID, TrackReaders& readers, const MediaTime& t) {
        const CompositionTrack* track = composition->track(trackID);
        // An empty buffer stands for a missing or non-video track, a time in an empty segment or
        // outside the track, an unreadable file, or no frame at that time.
        if (!track || track->mediaType() != MediaType::video) return {};
        std::optional<SourcePosition> position = track->sourcePosition(t);
        if (!position) return {};
        FileReader& entry = readers.readerFor(position->path, position->trackID);
        if (!entry.reader) return {};
        try {
            std::optional<VideoFrame> frame = entry.reader->frameAt(position->time);
            return frame ? frame->buffer : PixelBuffer{};
        } catch (const MediaError& error) {
            logFailure(entry, error);
            return {};  // a damaged file shows nothing here; the frame still completes
        }
    }

    std::map<int, PixelBuffer> sourceFrames(const MediaTime& t, std::vector<int> trackIDs) {
        // Duplicate ids are removed so that no two parallel tasks share one TrackReaders.
        std::sort(trackIDs.begin(), trackIDs.end());
        trackIDs.erase(std::unique(trackIDs.begin(), trackIDs.end()), trackIDs.end());
        std::vector<PixelBuffer> frames(trackIDs.size());
        std::vector<TrackReaders*> readers;  // found before going parallel: each track's readers serve one thread
        // operator[] may insert into the map, which parallel tasks must not do, so all lookups
        // happen here first.
        for (int id : trackIDs) readers.push_back(&trackReaders[id]);
        if (trackIDs.size() > 1) {
            // Each task writes only its own slot of frames, and the result map is built after all
            // tasks finish.
            tbb::parallel_for(std::size_t{0}, trackIDs.size(),
                              [&](std::size_t i) { frames[i] = sourceFrame(trackIDs[i], *readers[i], t); });
        } else if (trackIDs.size() == 1) {
            frames[0] = sourceFrame(trackIDs[0], *readers[0], t);
        }
        std::map<int, PixelBuffer> result;
        for (std::size_t i = 0; i < trackIDs.size(); ++i) result.emplace(trackIDs[i], std::move(frames[i]));
        return result;
    }
};

CompositionFrameReader::CompositionFrameReader(std::shared_ptr<const Composition> composition,
                                               std::shared_ptr<const VideoComposition> videoComposition)
    : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.composition = std::move(composition);
    s.videoComposition = std::move(videoComposition);
    // One render context serves the reader's whole lifetime; it is sized and tagged from the video
    // composition and passed to the compositor once.
    s.renderContext = std::make_shared<RenderContext>(s.videoComposition->renderWidth, s.videoComposition->renderHeight,
                                                      s.videoComposition->colorTags);
    if (s.videoComposition->compositor) s.videoComposition->compositor->renderContextChanged(*s.renderContext);
    // By default the whole composition is read.
    s.range = {MediaTime::zero(), s.composition->duration()};
}

CompositionFrameReader::~CompositionFrameReader() = default;

void CompositionFrameReader::setTimeRange(const MediaTimeRange& range) {
    state_->range = range;
    // Restarts at the new range's first frame and clears an earlier cancellation.
    state_->nextIndex = 0;
    state_->cancelled = false;
}

const MediaTimeRange& CompositionFrameReader::timeRange() const { return state_->range; }

std::map<int, PixelBuffer> CompositionFrameReader::sourceFramesAt(const MediaTime& t, const std::vector<int>& trackIDs) {
    return state_->sourceFrames(t, trackIDs);
}

CompositionResult CompositionFrameReader::frameAt(const MediaTime& t) {
    State& s = *state_;
    // Setup failures are returned as error results, not thrown; nextFrame turns them into
    // MediaError.
    CompositionResult failure;
    failure.status = CompositionResult::Status::error;
    failure.errorDomain = errorDomain;
    const auto& compositor = s.videoComposition->compositor;
    if (!compositor) {
        failure.errorMessage = "The video composition has no compositor.";
        return failure;
    }
    std::shared_ptr<const VideoCompositionInstruction> instruction = s.videoComposition->instructionAt(t);
    if (!instruction) {
        failure.errorMessage = "No instruction covers the time " + t.description() + ".";
        return failure;
    }
    auto request = std::make_shared<CompositionRequest>(t, instruction, s.sourceFrames(t, instruction->requiredSourceTrackIDs),
                                                        s.renderContext);
    compositor->startRequest(request);
    // Whatever status the compositor gives the request, frame, cancelled or error, is returned
    // unchanged.
    return request->wait();
}

std::optional<ComposedFrame> CompositionFrameReader::nextFrame() {
    State& s = *state_;
    if (s.cancelled) throw MediaError(MediaError::Code::cancelled, "Reading the composition was cancelled.");
    const MediaTime& step = s.videoComposition->frameDuration;
    if (!step.isNumeric() || step <= MediaTime::zero())
        throw MediaError(MediaError::Code::unsupported, "The video composition has no frame duration.");
    // Each time is computed afresh from the index rather than by summing steps. Example: start 0,
    // step 1/30 s and index 3 give 0.1 s. The range end is exclusive.
    const MediaTime t = s.range.start + step.multiplied(s.nextIndex);
    if (t >= s.range.end()) return std::nullopt;
    CompositionResult result = frameAt(t);
    switch (result.status) {
        // The index advances only on success, so after an error the next call tries the same time
        // again.
        case CompositionResult::Status::frame: ++s.nextIndex; return ComposedFrame{std::move(result.frame), t};
        case CompositionResult::Status::cancelled:
            // A cancelled result sticks: later calls throw until setTimeRange is called.
            s.cancelled = true;
            throw MediaError(MediaError::Code::cancelled, "Reading the composition was cancelled.");
        case CompositionResult::Status::error: break;
    }
    throw MediaError(MediaError::Code::decode, result.errorMessage.empty() ? "The frame could not be composed." : result.errorMessage);
}

void CompositionFrameReader::cancel() {
    state_->cancelled = true;
    // Also asks the compositor to drop the requests it has not finished.
    if (state_->videoComposition->compositor) state_->videoComposition->compositor->cancelAllPendingVideoCompositionRequests();
}

}  // namespace orv::media

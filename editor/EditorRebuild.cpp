// The playback build: requests are debounced on the main thread, built one at
// a time on the build thread from value snapshots, and only the newest
// request's build is installed in the program player. A large sequence shows
// the frames around the playhead first, while its whole build runs on.
#include <exception>
#include <optional>
#include <utility>

#include "editor/EditorLog.h"
#include "editor/EditorModel.h"
#include "editor/WorkQueue.h"
#include "model/Numeric.h"

namespace orv {

namespace {

struct BuildRequest {
    Project project;
    OrvSequence sequence;
    BuildOptions options;
    std::int64_t generation = 0;
    std::stop_token stop;  // requested when a newer request or the controller's end makes it moot
    std::optional<FrameWindow> quickRegion;  // frames to show first, before the whole build
};

// Sequences whose whole build leaves the Program viewer black for a while:
// many clips to place, or sound to mix into stems (rendered afresh by the
// first build of each run, for the sequence's whole length).
constexpr std::size_t quickPictureClips = 2000;
// The quick picture covers this much on either side of the playhead.
constexpr double quickPictureSeconds = 10;

bool wantsQuickPicture(const OrvSequence& seq) {
    if (seq.rate.num < 1 || seq.rate.den < 1) return false;  // the build refuses it anyway
    std::size_t clips = 0;
    bool sound = false;
    for (const TrackRef& ref : seq.trackRefs()) {
        const std::size_t count = seq.track(ref)->clips.size();
        clips += count;
        sound = sound || (ref.kind == TrackKind::audio && count > 0);
    }
    return clips > quickPictureClips || sound;
}

}  // namespace

void EditorModel::scheduleRebuild(double delaySeconds) {
    builds_.rebuildWork.reset();
    const std::int64_t generation = ++builds_.generation;
    // An older build could never be installed now: stop it where it is.
    builds_.stop.request_stop();
    builds_.stop = std::stop_source();

    auto request = std::make_shared<BuildRequest>();
    request->project = doc_.project;
    request->sequence = doc_.project.active();
    request->options.useProxies = timeline_.useProxies;  // output size, reframe and captions as the sequence has them; sound on
    request->generation = generation;
    request->stop = builds_.stop.get_token();
    const bool quickPicture = builds_.wholeBuildSequenceID != request->sequence.id && wantsQuickPicture(request->sequence);

    builds_.rebuildWork = scheduler_->singleShot(delaySeconds, guarded([request, quickPicture](EditorModel& model) {
        if (quickPicture) {
            // Around the playhead as it is when the build starts.
            const auto reach = static_cast<std::int64_t>(quickPictureSeconds * request->sequence.rate.fps());
            request->quickRegion =
                FrameWindow{subtractSaturating(model.timeline_.playhead, reach), addSaturating(model.timeline_.playhead, reach + 1)};
        }
        // The build thread sees only the snapshot, the builder and the way back.
        model.builds_.queue->async([request, builder = model.builder_, scheduler = model.scheduler_,
                                  self = QPointer<EditorModel>(&model)] {
            const BuildCancelCheck cancelled = [stop = request->stop] { return stop.stop_requested(); };
            // Builds with `options` and hands the result to the main thread; false when there is none.
            const auto buildAndInstall = [&](const BuildOptions& options, bool whole) {
                std::shared_ptr<const CompositionBuild> build;
                try {
                    build = std::make_shared<const CompositionBuild>(
                        builder(request->project, request->sequence, options, cancelled));
                } catch (const CompositionBuildCancelled&) {
                    return false;  // a newer request or the controller going away stopped it
                } catch (const std::exception& error) {
                    // A rate or length the time base cannot express: nothing to play.
                    qCWarning(lcEditor) << "build: nothing to play:" << error.what();
                    return false;
                }
                scheduler->post([self, build = std::move(build), generation = request->generation, whole]() mutable {
                    if (self) self->install(std::move(build), generation, whole);
                });
                return true;
            };
            if (request->quickRegion) {
                BuildOptions quick = request->options;
                quick.audio = false;
                quick.region = request->quickRegion;
                if (!buildAndInstall(quick, false)) return;
            }
            buildAndInstall(request->options, true);
        });
    }));
}

void EditorModel::install(std::shared_ptr<const CompositionBuild> build, std::int64_t generation, bool whole) {
    if (generation != builds_.generation) return;  // a newer request installs its own build
    builds_.wholeBuildSequenceID.reset();
    if (whole) builds_.wholeBuildSequenceID = doc_.project.active().id;
    const float rate = playback_.player->rate();
    if (whole) sayMissingSound(build->soundProblem);
    builds_.installed = std::move(build);

    auto item = media::PlayerItem::make(builds_.installed->composition, builds_.installed->videoComposition);
    // The mix follows the sequence as it is now, so level changes made during the build are heard.
    applyAudioMix(*item);
    item->addOutput(playback_.videoOutput);
    playback_.player->replaceCurrentItem(std::move(item));
    seekProgram(timeline_.playhead);
    if (rate != 0) playback_.player->setRate(rate);
}

void EditorModel::sayMissingSound(const std::optional<std::string>& problem) {
    // Said once: the builds after it fail the same way until the sound can be prepared again.
    if (!problem) {
        builds_.soundProblemSaid = false;
        return;
    }
    if (std::exchange(builds_.soundProblemSaid, true)) return;
    qCWarning(lcEditor) << "build: sound could not be prepared:" << problem->c_str();
    setStatus("Sound could not be prepared: " + *problem);
}

void EditorModel::applyAudioMix(media::PlayerItem& item) const {
    media::AudioMix mix;
    for (const AudioMixInput& input : builds_.installed->makeAudioMix(doc_.project.active()).inputParameters)
        mix.volumeByTrackID[input.trackID] = input.volume;
    item.setAudioMix(std::move(mix));
}

}  // namespace orv

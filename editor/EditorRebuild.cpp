// The playback build: requests are debounced on the main thread, built one at
// a time on the build thread from value snapshots, and only the newest
// request's build is installed in the program player.
#include <exception>
#include <utility>

#include "editor/EditorModel.h"
#include "editor/WorkQueue.h"

namespace orv {

namespace {

struct BuildRequest {
    Project project;
    OrvSequence sequence;
    BuildOptions options;
    std::int64_t generation = 0;
};

}  // namespace

void EditorModel::scheduleRebuild(double delaySeconds) {
    rebuildWork_.reset();
    const std::int64_t generation = ++buildGeneration_;

    auto request = std::make_shared<BuildRequest>();
    request->project = project_;
    request->sequence = project_.active();
    request->options.useProxies = useProxies_;  // output size, reframe and captions as the sequence has them; sound on
    request->generation = generation;

    rebuildWork_ = scheduler_->singleShot(delaySeconds, guarded([request](EditorModel& model) {
        // The build thread sees only the snapshot, the builder and the way back.
        model.buildQueue_->async([request, builder = model.builder_, scheduler = model.scheduler_,
                                  self = QPointer<EditorModel>(&model)] {
            std::shared_ptr<const CompositionBuild> build;
            try {
                build = std::make_shared<const CompositionBuild>(
                    builder(request->project, request->sequence, request->options));
            } catch (const std::exception&) {
                // A rate or length the time base cannot express: nothing to play.
                return;
            }
            const std::int64_t generation = request->generation;
            scheduler->post([self, build = std::move(build), generation]() mutable {
                if (self) self->install(std::move(build), generation);
            });
        });
    }));
}

void EditorModel::install(std::shared_ptr<const CompositionBuild> build, std::int64_t generation) {
    if (generation != buildGeneration_) return;  // a newer request installs its own build
    const float rate = player_->rate();
    build_ = std::move(build);

    auto item = media::PlayerItem::make(build_->composition, build_->videoComposition);
    // The mix follows the sequence as it is now, so level changes made during the build are heard.
    applyAudioMix(*item);
    item->addOutput(videoOutput_);
    player_->replaceCurrentItem(std::move(item));
    seekProgram(playhead_);
    if (rate != 0) player_->setRate(rate);
}

void EditorModel::applyAudioMix(media::PlayerItem& item) const {
    media::AudioMix mix;
    for (const AudioMixInput& input : build_->makeAudioMix(project_.active()).inputParameters)
        mix.volumeByTrackID[input.trackID] = input.volume;
    item.setAudioMix(std::move(mix));
}

}  // namespace orv

/*
 * Forwards the delivery panel's actions to the shared choices, the render queue and the editor
 * model. Its only state of its own is the id of the sequence whose burn-in setting it last
 * adopted.
 */
#include "views/panels/DeliverBindings.h"

#include "editor/EditorModel.h"
#include "engine/delivery/RenderQueue.h"

namespace orv {

void DeliverBindings::choose(const ExportPreset& preset) { choices_.choose(preset); }
void DeliverBindings::setReframe(Reframe reframe) { choices_.reframe = reframe; }
void DeliverBindings::setBurn(bool on) { choices_.burn = on; }

bool DeliverBindings::followActiveSequence() {
    const OrvSequence& seq = m_.project().active();
    // For the same sequence, the user's own burn-in choice is left untouched.
    if (followed_ == seq.id) return false;
    followed_ = seq.id;
    choices_.burn = seq.captionStyle.burnIn;
    return true;
}

void DeliverBindings::queueExport(bool startNow) {
    // Copies: the save panel runs a nested event loop in which the panel may change.
    const DeliverChoices now = choices_;
    // The model gets the preset, burn-in and reframe as they stand in the copy taken above.
    m_.queueExport(now.preset, now.burn, now.reframe, startNow);
}

void DeliverBindings::addToQueue() { queueExport(false); }
void DeliverBindings::exportNow() { queueExport(true); }

void DeliverBindings::start() {
    // A second Start while rendering does nothing.
    if (!queue_.running()) queue_.start();
}

bool DeliverBindings::running() const { return queue_.running(); }

QString DeliverBindings::startTitle() const {
    return queue_.running() ? QStringLiteral("Rendering…") : QStringLiteral("Start");
}

void DeliverBindings::clearFinished() { queue_.clearFinished(); }

void DeliverBindings::cancel(RenderJob& job) { queue_.cancel(job); }

// The job's url goes to the model's host, which opens the file manager on it.
void DeliverBindings::reveal(const RenderJob& job) { m_.host().revealInFileManager(job.url); }

}  // namespace orv

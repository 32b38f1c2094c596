// Level meters while the program plays, read from the installed build's stem
// peaks, and the scopes of the program frame in the COLOR workspace.
#include <utility>

#include "editor/EditorModel.h"
#include "engine/FrameRenderer.h"
#include "engine/RenderContext.h"

namespace orv {

void EditorModel::startMeters() {
    meterTimer_ = scheduler_->repeating(Meters::intervalSeconds, guarded([](EditorModel& model) { model.updateMeters(); }));
}

void EditorModel::updateMeters() {
    if (!build_) return;
    MeterReading reading = Meters::read(project_.active(), build_->stems, player_->currentTime().seconds());
    setMeters(std::move(reading.tracks));
    setMasterMeter(reading.master);
}

void EditorModel::updateScopes() {
    if (workspace_ != Workspace::color) return;
    const auto item = player_->currentItem();
    if (!item) return;
    std::optional<media::PixelBuffer> buffer = videoOutput_->copyPixelBufferForItemTime(item->currentTime());
    if (!buffer || buffer->empty()) {
        if (!lastScopeBuffer_) {
            scheduler_->after(ScopePicture::retryDelaySeconds, guarded([](EditorModel& model) {
                if (!model.scopes_) model.retryScopes();
            }));
            return;
        }
        buffer = lastScopeBuffer_;
    }
    lastScopeBuffer_ = buffer;

    const image::Image frame = FrameRenderer::picture(*buffer);
    const int width = ScopePicture::width;
    const int height = ScopePicture::height(buffer->width, buffer->height);
    const image::Image scaled = frame.transformed(image::Affine::scale(
        static_cast<double>(width) / buffer->width, static_cast<double>(height) / buffer->height));
    const std::vector<std::uint8_t> rgba = FrameRenderer::context().readRGBA(scaled, width, height);
    setScopes(ScopeData::measure(rgba, width, height, ScopePicture::columns));
}

void EditorModel::retryScopes() {
    ++scopeRetries_;
    if (scopeRetries_ >= ScopePicture::retryLimit) return;
    seekProgram(playhead_);
    scheduler_->after(ScopePicture::retryDelaySeconds, guarded([](EditorModel& model) { model.updateScopes(); }));
}

}  // namespace orv

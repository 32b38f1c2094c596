// Level meters while the program plays, read from the installed build's stem
// peaks, and the scopes of the program frame in the COLOR workspace.
#include <utility>

#include "editor/EditorModel.h"
#include "engine/FrameRenderer.h"
#include "engine/RenderContext.h"

namespace orv {

void EditorModel::startMeters() {
    // Calls updateMeters every Meters::intervalSeconds. Through guarded, a tick after the
    // controller is gone does nothing.
    levels_.meterTimer = scheduler_->repeating(Meters::intervalSeconds, guarded([](EditorModel& model) { model.updateMeters(); }));
}

void EditorModel::updateMeters() {
    // Without an installed build there are no stems to read, so the meters keep their last values.
    if (!builds_.installed) return;
    MeterReading reading = Meters::read(doc_.project.active(), builds_.installed->stems, playback_.player->currentTime().seconds());
    setMeters(std::move(reading.tracks));
    setMasterMeter(reading.master);
}

void EditorModel::updateScopes() {
    if (timeline_.workspace != Workspace::color) return;
    const auto item = playback_.player->currentItem();
    if (!item) return;
    std::optional<media::PixelBuffer> buffer = playback_.videoOutput->copyPixelBufferForItemTime(item->currentTime());
    // With no usable frame, the last good buffer is reused. If none has ever been seen, a retry is
    // scheduled and runs only while no scopes exist.
    if (!buffer || buffer->empty()) {
        if (!levels_.lastScopeBuffer) {
            scheduler_->after(ScopePicture::retryDelaySeconds, guarded([](EditorModel& model) {
                if (!model.levels_.scopes) model.retryScopes();
            }));
            return;
        }
        buffer = levels_.lastScopeBuffer;
    }
    // Stored so that later refreshes which find no frame can measure this one instead.
    levels_.lastScopeBuffer = buffer;

    const image::Image frame = FrameRenderer::picture(*buffer);
    const int width = ScopePicture::width;
    // The height comes from the buffer's proportions at a fixed width; the scale factors then map
    // the buffer onto exactly width × height.
    const int height = ScopePicture::height(buffer->width, buffer->height);
    const image::Image scaled = frame.transformed(image::Affine::scale(
        static_cast<double>(width) / buffer->width, static_cast<double>(height) / buffer->height));
    const std::vector<std::uint8_t> rgba = FrameRenderer::context().readRGBA(scaled, width, height);
    setScopes(ScopeData::measure(rgba, width, height, ScopePicture::columns));
}

void EditorModel::retryScopes() {
    ++levels_.scopeRetries;
    // Retries stop at retryLimit, and the count is never reset. Each retry seeks the program to
    // the playhead again so the output may produce a frame, then refreshes.
    if (levels_.scopeRetries >= ScopePicture::retryLimit) return;
    seekProgram(timeline_.playhead);
    scheduler_->after(ScopePicture::retryDelaySeconds, guarded([](EditorModel& model) { model.updateScopes(); }));
}

}  // namespace orv

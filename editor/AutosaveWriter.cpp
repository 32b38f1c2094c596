/*
 * Gates autosave writes through one mutex-guarded State. write claims the single slot and numbers
 * the request. The queued task compares its number with dropped before calling Autosave::write.
 * settle raises dropped to the last issued number and blocks until running is false. The task
 * holds State by shared_ptr, so it still has valid state even if it outlives the writer.
 */
#include "editor/AutosaveWriter.h"

#include <utility>

#include "model/Autosave.h"

namespace orv {

AutosaveWriter::AutosaveWriter(std::shared_ptr<WorkQueue> queue) : queue_(std::move(queue)) {}

bool AutosaveWriter::write(Project project, std::optional<std::string> originalPath, Done done) {
    std::uint64_t ticket = 0;
    {
        std::lock_guard guard(state_->lock);
        if (state_->queued || state_->running) return false;
        state_->queued = true;
        ticket = ++state_->issued;
    }
    queue_->async([state = state_, ticket, project = std::move(project), originalPath = std::move(originalPath),
                   done = std::move(done)] {
        {
            std::lock_guard guard(state->lock);
            if (ticket <= state->dropped) return;  // settled before it started
            state->queued = false;
            state->running = true;
        }
        const std::optional<ProjectFileError> error = Autosave::write(project, originalPath);
        {
            std::lock_guard guard(state->lock);
            state->running = false;
        }
        // Called after running is cleared, so a settle waiting on idle wakes and sees the write
        // finished.
        state->idle.notify_all();
        if (done) done(error);
    });
    return true;
}

void AutosaveWriter::settle() {
    std::unique_lock guard(state_->lock);
    state_->dropped = state_->issued;
    state_->queued = false;
    state_->idle.wait(guard, [this] { return !state_->running; });
}

}  // namespace orv

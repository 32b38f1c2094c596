#pragma once
// AutosaveWriter: the open project's recovery copy written off the main
// thread. The controller hands it a copy of the project (cheap: the project
// shares its lists) every autosave tick; encoding, writing and syncing run
// on the writer's queue. One write at a time: a tick that comes while the last
// write is still queued or running is skipped (the project stays unsaved, so
// the next tick writes the newer value).
//
// Thread: the main thread calls it; `done` runs on the queue's thread.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "editor/WorkQueue.h"
#include "model/Project.h"
#include "model/ProjectFileError.h"

namespace orv {

class AutosaveWriter {
public:
    using Done = std::function<void(const std::optional<ProjectFileError>& error)>;

    // `queue` runs the writes (a serial queue of the writer's own in the application).
    explicit AutosaveWriter(std::shared_ptr<WorkQueue> queue);
    AutosaveWriter(const AutosaveWriter&) = delete;
    AutosaveWriter& operator=(const AutosaveWriter&) = delete;

    // Queues the project's record (Autosave::write) and gives true; false,
    // doing nothing, while the last write is still queued or running. `done`
    // gets the write's error, if any, on the queue's thread.
    bool write(Project project, std::optional<std::string> originalPath, Done done);
    // Drops a write not started yet and waits for one under way, so the
    // caller may then discard or replace the record (save, quit, recovery).
    void settle();

private:
    struct State {
        std::mutex lock;
        std::condition_variable idle;
        bool queued = false;   // a write waits in the queue
        bool running = false;  // a write is under way
        std::uint64_t dropped = 0;  // writes queued before this count are skipped
        std::uint64_t issued = 0;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
    std::shared_ptr<WorkQueue> queue_;
};

}  // namespace orv

#pragma once
// A compositor for tests and benchmarks: draws each request with `draw` on a
// worker thread of its own, in order, as the engine's compositor does.
// hold(true) keeps requests queued; cancelling finishes the queued ones as
// cancelled; destruction draws what is still queued, then joins.
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/media/VideoComposition.h"

namespace orv::media {

class QueuedTestCompositor : public VideoCompositor {
public:
    using Draw = std::function<void(CompositionRequest&)>;
    explicit QueuedTestCompositor(Draw draw) : draw_(std::move(draw)), worker_([this] { run(); }) {}
    ~QueuedTestCompositor() override {
        {
            std::lock_guard guard(lock_);
            stopping_ = true;
            held_ = false;
        }
        wake_.notify_all();
        worker_.join();
    }
    void startRequest(std::shared_ptr<CompositionRequest> request) override {
        {
            std::lock_guard guard(lock_);
            queue_.push_back(std::move(request));
        }
        wake_.notify_all();
    }
    void cancelAllPendingVideoCompositionRequests() override {
        std::lock_guard guard(lock_);
        for (auto& request : queue_) request->finishCancelledRequest();
        queue_.clear();
    }
    void hold(bool held) {
        {
            std::lock_guard guard(lock_);
            held_ = held;
        }
        wake_.notify_all();
    }

private:
    void run() {
        std::unique_lock guard(lock_);
        while (true) {
            wake_.wait(guard, [&] { return stopping_ || (!held_ && !queue_.empty()); });
            if (queue_.empty()) return;
            auto request = queue_.front();
            queue_.pop_front();
            guard.unlock();
            draw_(*request);
            guard.lock();
        }
    }

    Draw draw_;
    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<CompositionRequest>> queue_;
    bool held_ = false;
    bool stopping_ = false;
    std::thread worker_;
};

// A new output buffer holding the frame of the instruction's first track, or black.
inline PixelBuffer copyOfFirstTrack(CompositionRequest& request) {
    PixelBuffer out = request.renderContext().newPixelBuffer();
    std::fill(out.data(), out.data() + out.byteCount(), 0);
    const auto& ids = request.instruction()->requiredSourceTrackIDs;
    if (!ids.empty())
        if (auto source = request.sourceFrameByTrackID(ids.front()))
            for (int y = 0; y < out.height; ++y) std::copy_n(source->row(y), 4 * out.width, out.row(y));
    return out;
}

}  // namespace orv::media

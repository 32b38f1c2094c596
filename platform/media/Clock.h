#pragma once
// Host time for players and video outputs: a monotonic count of nanoseconds.
// The system clock reads std::chrono::steady_clock; tests inject a manual
// clock and move it by hand, so playback advances only when they say so.
// Thread: every clock may be read and moved from any thread.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

namespace orv::media {

class HostClock {
public:
    virtual ~HostClock() = default;
    // Nanoseconds since an arbitrary fixed origin; never decreases.
    virtual std::int64_t nanoseconds() const = 0;
    // The process-wide steady clock.
    static std::shared_ptr<HostClock> system();
};

class SystemHostClock final : public HostClock {
public:
    std::int64_t nanoseconds() const override {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
};

inline std::shared_ptr<HostClock> HostClock::system() {
    static const std::shared_ptr<HostClock> clock = std::make_shared<SystemHostClock>();
    return clock;
}

// A clock that moves only when told to. Moving it backwards is refused (kept).
class ManualHostClock final : public HostClock {
public:
    explicit ManualHostClock(std::int64_t startNanoseconds = 0) : nanoseconds_(startNanoseconds) {}
    std::int64_t nanoseconds() const override { return nanoseconds_.load(); }
    void set(std::int64_t nanoseconds) {
        std::int64_t current = nanoseconds_.load();
        while (nanoseconds > current && !nanoseconds_.compare_exchange_weak(current, nanoseconds)) {
        }
    }
    void advance(std::int64_t nanoseconds) {
        if (nanoseconds > 0) nanoseconds_.fetch_add(nanoseconds);
    }

private:
    std::atomic<std::int64_t> nanoseconds_;
};

}  // namespace orv::media

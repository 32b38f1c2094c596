#pragma once
// A sound device the test drives, for sound outputs and players: its opening
// waits until the test lets it through (a slow sound server), it says it has
// played as much as the test sets, and it pulls sound only when the test
// asks. The test keeps the control; the output owns the device it makes.
// Thread-safe: the output opens, samples and destroys the device on its own
// thread while the test pulls on its.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/media/SoundDevice.h"

class FakeSoundDevice {
public:
    FakeSoundDevice() : shared_(std::make_shared<Shared>()) {}
    // Lets an opening that waits go on, so no output is left opening at the end.
    ~FakeSoundDevice() { letOpen(); }

    // The next opening waits until letOpen().
    void holdOpening() {
        std::lock_guard guard(shared_->stateLock);
        shared_->mayOpen = false;
    }
    void letOpen() {
        {
            std::lock_guard guard(shared_->stateLock);
            shared_->mayOpen = true;
        }
        shared_->changed.notify_all();
    }
    // What start() answers: empty to run.
    void failStartWith(std::string message) {
        std::lock_guard guard(shared_->stateLock);
        shared_->startError = std::move(message);
    }
    // Nanoseconds heard so far (0: not playing yet); nothing: the device failed.
    void setPlayed(std::optional<std::int64_t> nanoseconds) {
        std::lock_guard guard(shared_->stateLock);
        shared_->played = nanoseconds;
    }
    bool started() const {
        std::lock_guard guard(shared_->pullLock);
        return static_cast<bool>(shared_->pull);
    }
    // Pulls `frames` stereo frames as the device would; empty when the device does not run.
    std::vector<float> pull(std::int64_t frames) {
        std::lock_guard guard(shared_->pullLock);
        if (!shared_->pull) return {};
        std::vector<float> out(static_cast<std::size_t>(2 * frames), -2.0f);
        shared_->pull(out.data(), frames);
        return out;
    }

    orv::media::SoundDeviceFactory factory() const {
        return [shared = shared_] { return std::make_unique<Device>(shared); };
    }

private:
    struct Shared {
        mutable std::mutex stateLock;
        std::condition_variable changed;
        bool mayOpen = true;
        std::string startError;
        std::optional<std::int64_t> played = 0;
        mutable std::mutex pullLock;  // held while pulling: the device goes only between pulls
        orv::media::SoundDevice::Pull pull;
    };

    class Device final : public orv::media::SoundDevice {
    public:
        explicit Device(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
        ~Device() override {
            std::lock_guard guard(shared_->pullLock);
            shared_->pull = nullptr;
        }
        std::string start(Pull pull) override {
            std::string error;
            {
                std::unique_lock guard(shared_->stateLock);
                shared_->changed.wait(guard, [&] { return shared_->mayOpen; });
                error = shared_->startError;
            }
            if (error.empty()) {
                std::lock_guard guard(shared_->pullLock);
                shared_->pull = std::move(pull);
            }
            return error;
        }
        std::optional<std::int64_t> playedNanoseconds() override {
            std::lock_guard guard(shared_->stateLock);
            return shared_->played;
        }

    private:
        std::shared_ptr<Shared> shared_;
    };

    std::shared_ptr<Shared> shared_;
};

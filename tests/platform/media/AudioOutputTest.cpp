#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "platform/media/AudioOutput.h"
#include "platform/media/Clock.h"
#include "tests/TestApplication.h"
#include "tests/platform/media/FakeSoundDevice.h"
#include "tests/platform/media/WaitUntil.h"

using namespace orv::media;
using namespace std::chrono_literals;

namespace {

constexpr std::int64_t second = 1'000'000'000;
constexpr std::int64_t millisecond = 1'000'000;

struct AudioOutputTest : ::testing::Test {
    AudioOutputTest() { orv::testing::makeTestApplication<QCoreApplication>("platform_media_tests"); }

    std::shared_ptr<ManualHostClock> clock = std::make_shared<ManualHostClock>(5 * second);
    FakeSoundDevice device;
    // What the output asked to render: the first frame of the last block, and how many blocks.
    std::atomic<std::int64_t> lastFirstFrame = -1;
    std::atomic<int> renders = 0;

    AudioOutput::Render render() {
        return [this](std::int64_t first, float* out, std::int64_t frames) {
            lastFirstFrame = first;
            ++renders;
            std::fill(out, out + 2 * frames, 0.25f);
        };
    }
};

}  // namespace

TEST_F(AudioOutputTest, OpensInTheBackgroundAndTheDeviceClockTakesOverWithoutAJump) {
    device.holdOpening();
    AudioOutput output(clock, render(), device.factory());
    // The constructor returned while the device is still opening: silent, on the host clock.
    EXPECT_EQ(output.status(), AudioOutput::Status::opening);
    EXPECT_TRUE(output.errorMessage().empty());
    EXPECT_EQ(output.clockNanosecondsAtHost(7 * second), 7 * second);

    device.letOpen();
    ASSERT_TRUE(waitUntil([&] { return output.status() == AudioOutput::Status::open; }));
    // Open but not playing yet: the device gets silence and the clock is still the host clock.
    const std::vector<float> silence = device.pull(480);
    ASSERT_EQ(silence.size(), 960u);
    EXPECT_EQ(*std::max_element(silence.begin(), silence.end()), 0.0f);
    EXPECT_EQ(*std::min_element(silence.begin(), silence.end()), 0.0f);
    EXPECT_EQ(renders, 0);
    EXPECT_EQ(output.clockNanosecondsAtHost(5 * second + 3), 5 * second + 3);

    // At host 6 s the device says it has played 10 ms: the clock goes on from 6 s.
    clock->set(6 * second);
    device.setPlayed(10 * millisecond);
    device.pull(480);
    EXPECT_EQ(output.clockNanosecondsAtHost(6 * second), 6 * second);
    // From then on blocks are rendered, numbered so that frame k sounds at
    // clock time k / 48000 s: the 960 frames handed out so far sound until
    // device time 20 ms, which is clock time 6.01 s.
    const int rendered = renders;
    const std::vector<float> sound = device.pull(480);
    EXPECT_EQ(renders, rendered + 1);
    EXPECT_EQ(sound[0], 0.25f);
    EXPECT_EQ(lastFirstFrame, (6 * second + 10 * millisecond) * 48000 / second);
    EXPECT_EQ(output.framesRendered(), 3 * 480);

    // The device plays on 100 ms while the host clock moves 100 ms: the clock follows.
    clock->set(6 * second + 100 * millisecond);
    device.setPlayed(110 * millisecond);
    device.pull(480);
    EXPECT_EQ(output.clockNanosecondsAtHost(6 * second + 100 * millisecond), 6 * second + 100 * millisecond);
}

TEST_F(AudioOutputTest, AFailedDeviceLeavesTheClockRunningFromWhereItStood) {
    AudioOutput output(clock, render(), device.factory());
    ASSERT_TRUE(waitUntil([&] { return output.status() == AudioOutput::Status::open; }));
    device.setPlayed(second);  // the device's own count is far from the host clock's
    device.pull(480);
    const std::int64_t atSwitch = output.clockNanosecondsAtHost(clock->nanoseconds());
    EXPECT_EQ(atSwitch, 5 * second);
    // The device plays half as fast as the host clock runs: the clock slows
    // down towards it (never backwards), then the device fails.
    clock->advance(100 * millisecond);
    device.setPlayed(second + 50 * millisecond);
    device.pull(480);
    const std::int64_t beforeFailure = output.clockNanosecondsAtHost(clock->nanoseconds());
    EXPECT_GE(beforeFailure, atSwitch);
    device.setPlayed(std::nullopt);
    device.pull(480);
    EXPECT_EQ(output.clockNanosecondsAtHost(clock->nanoseconds()), beforeFailure);
    EXPECT_EQ(output.clockNanosecondsAtHost(clock->nanoseconds() + second), beforeFailure + second);
}

TEST_F(AudioOutputTest, WithoutADeviceItFailsSaysWhyAndKeepsTheHostClock) {
    struct Case {
        const char* name;
        SoundDeviceFactory factory;
        const char* message;
    };
    FakeSoundDevice refusing;
    refusing.failStartWith("The sound output could not be opened.");
    const std::vector<Case> cases = {
        {"no device", [] { return std::unique_ptr<SoundDevice>(); }, "No sound output device."},
        {"start fails", refusing.factory(), "The sound output could not be opened."},
        {"the server throws", []() -> std::unique_ptr<SoundDevice> { throw std::runtime_error("Connection refused"); },
         "Connection refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioOutput output(clock, render(), c.factory);
        ASSERT_TRUE(waitUntil([&] { return output.status() != AudioOutput::Status::opening; }));
        EXPECT_EQ(output.status(), AudioOutput::Status::failed);
        EXPECT_EQ(output.errorMessage(), c.message);
        EXPECT_EQ(output.clockNanosecondsAtHost(9 * second), 9 * second);
    }
    EXPECT_EQ(renders, 0);
}

// Voice-over takes recorded from a fake input device that plays a WAV file.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <cmath>
#include <cstring>
#include <fstream>
#include <future>
#include <optional>
#include <thread>

#include "engine/AudioCache.h"
#include "engine/GuiTestSupport.h"
#include "engine/SoundTestSupport.h"
#include "engine/VoiceOverRecorder.h"
#include "tests/FailingWrites.h"
#include "platform/media/AudioDecode.h"
#include "platform/media/AudioReader.h"

namespace orv {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Plays a 16-bit PCM WAV file as an input device: buffers of the asked size on
// a thread of its own, as fast as the tap takes them. Buffers listed in
// `brokenBuffers` are first delivered once with half a frame too many bytes;
// while the buffer `fullDiskAt` is written, no file can grow.
class WavInput final : public SoundInput {
public:
    // Feeds a WAV file's PCM data to a voice-over recorder through a fake sound input, then checks
    // the takes the recorder writes. WavInput reads the header's channel count and rate and the
    // data after it. On start it runs a thread that hands the tap given by the recorder one buffer
    // after another; the shared Script decides which buffers first arrive malformed, during which
    // buffer writes fail, whether start throws, and a promise reports when delivery ended. The
    // fixture writes tone WAVs into a temporary folder and builds recorders whose input factory
    // reads a script through a pointer, so each start can use a new script. The tests cover take
    // names, format, length, exact content, failed starts, failed writes and main-thread
    // notification.
    struct Script {
        std::string wavPath;
        std::vector<int> brokenBuffers;
        // The buffer index starts at 0, so -1 matches no buffer.
        int fullDiskAt = -1;
        bool failsToStart = false;
        std::promise<void> played;  // set once every buffer was delivered
    };

    // Assumes the standard 44-byte WAV header layout: channels is 2 bytes at offset 22, the rate
    // is 4 bytes at offset 24, and samples start at byte 44. The sample format is always int16,
    // whatever the header says.
    explicit WavInput(std::shared_ptr<Script> script) : script_(std::move(script)) {
        std::ifstream in(script_->wavPath, std::ios::binary);
        std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
        std::uint16_t channels = 0;
        std::uint32_t rate = 0;
        std::memcpy(&channels, bytes.data() + 22, 2);
        std::memcpy(&rate, bytes.data() + 24, 4);
        format_ = media::PCMFormat{static_cast<int>(rate), channels, media::SampleFormat::int16};
        data_.resize(bytes.size() - 44);
        std::memcpy(data_.data(), bytes.data() + 44, data_.size());
    }
    // stop() joins the thread, so the thread never outlives data_ and format_, which it reads.
    ~WavInput() override { stop(); }

    media::PCMFormat format() const override { return format_; }

    void start(std::int64_t framesPerBuffer, Tap tap) override {
        // Throws before any thread exists, so a failed start leaves nothing to join.
        if (script_->failsToStart) throw SoundInputError("The sound input could not be started.");
        thread_ = std::thread([this, framesPerBuffer, tap = std::move(tap)] {
            const auto bufferBytes = static_cast<std::size_t>(framesPerBuffer * format_.bytesPerFrame());
            int index = 0;
            // The loop ends at the end of the data or once stop() sets stopping_. The last buffer
            // may be shorter than bufferBytes.
            for (std::size_t at = 0; at < data_.size() && !stopping_; at += bufferBytes, ++index) {
                const std::size_t size = std::min(bufferBytes, data_.size() - at);
                const auto buffer = std::span<const std::byte>(data_).subspan(at, size);
                if (std::find(script_->brokenBuffers.begin(), script_->brokenBuffers.end(), index) !=
                    script_->brokenBuffers.end()) {
                    // The copy has one extra byte but claims the same frame count, so its byte
                    // size does not match its frames. It is sent before the real buffer, so the
                    // tap receives both.
                    std::vector<std::byte> broken(buffer.begin(), buffer.end());
                    broken.push_back(std::byte{0});
                    tap(SoundBuffer{broken, static_cast<std::int64_t>(size) / format_.bytesPerFrame()});
                }
                // The limit lives only for this iteration, so it is in force while this one buffer
                // is tapped and lifted before the next.
                std::optional<orv::testing::WriteLimit> full;
                if (index == script_->fullDiskAt) full.emplace(1);
                tap(SoundBuffer{buffer, static_cast<std::int64_t>(size) / format_.bytesPerFrame()});
            }
            // Reached whether the data ran out or stop() cut the loop short, so a ready `played`
            // means this thread will tap nothing more.
            script_->played.set_value();
        });
    }

    void stop() override {
        // Set before joining, so the thread checks the atomic flag and leaves its loop at the next
        // buffer.
        stopping_ = true;
        if (thread_.joinable()) thread_.join();
    }

private:
    std::shared_ptr<Script> script_;
    media::PCMFormat format_;
    std::vector<std::byte> data_;
    std::thread thread_;
    std::atomic<bool> stopping_ = false;
};

class VoiceOverRecorderTest : public soundtest::TempSupportFolder {
protected:
    // The recorder asks this clock for a take's name. Tests advance it to give later takes a
    // different time.
    QDateTime clock = QDateTime(QDate(2025, 3, 14), QTime(9, 5, 7));

    // A mono 16-bit WAV of a tone at `rate`.
    std::string makeWav(const std::string& name, int rate, int frames) {
        // The tone's amplitude is 0.4, well inside full scale. value() throws if wavData produced
        // nothing.
        std::vector<float> mono(static_cast<std::size_t>(frames));
        for (int i = 0; i < frames; ++i) mono[static_cast<std::size_t>(i)] = static_cast<float>(0.4 * std::sin(i * 0.05));
        const std::vector<std::uint8_t> bytes = AudioCache::wavData(mono, rate).value();
        const std::string path = (folder / name).string();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                     static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    // Each take needs a fresh script because its promise can be fulfilled only once.
    std::shared_ptr<WavInput::Script> script(const std::string& wavPath) {
        auto s = std::make_shared<WavInput::Script>();
        s->wavPath = wavPath;
        return s;
    }

    // The factory captures the pointer, not the script, so assigning *current before a start makes
    // the next input play the new script. The pointed-to variable must outlive the recorder.
    VoiceOverRecorder recorderFor(std::shared_ptr<WavInput::Script>* current) {
        return VoiceOverRecorder([current] { return std::make_unique<WavInput>(*current); }, [this] { return clock; });
    }

    fs::path voiceOvers() const { return folder / "support" / "Voice-overs"; }

    // Returns no names when the folder was never created, and the names are sorted so comparisons
    // do not depend on directory order.
    std::vector<std::string> takeNames() const {
        std::vector<std::string> names;
        if (fs::exists(voiceOvers()))
            for (const auto& entry : fs::directory_iterator(voiceOvers())) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Records the whole WAV as one take; gives the take's path.
    fs::path recordAll(VoiceOverRecorder& recorder, std::shared_ptr<WavInput::Script> s) {
        // The future is taken before start because the input thread may fulfil the promise as soon
        // as recording begins.
        std::future<void> played = s->played.get_future();
        recorder.start();
        EXPECT_TRUE(recorder.isRecording());
        EXPECT_EQ(played.wait_for(60s), std::future_status::ready);
        return recorder.stop().value();
    }
};

TEST_F(VoiceOverRecorderTest, RecordsATakeOfTheInputsLengthInItsOwnFormat) {
    const std::string wav = makeWav("mic.wav", 44100, 66150);  // 1.5 s, mono, 44.1 kHz
    auto current = script(wav);
    VoiceOverRecorder recorder = recorderFor(&current);
    const fs::path take = recordAll(recorder, current);
    EXPECT_EQ(take, voiceOvers() / "Voice-over 2025-03-14 at 09.05.07.caf");
    EXPECT_FALSE(recorder.isRecording());

    media::AudioReader reader(take.string());
    EXPECT_EQ(reader.sourceSampleRate(), 44100);
    EXPECT_EQ(reader.sourceChannels(), 1);
    // 66150 frames at 44100 Hz is 1.5 s. The reader reports the source rate as 44100, but its
    // duration in frames as 1.5 × 48000.
    EXPECT_EQ(reader.durationFrames(), 72000);  // 1.5 s at 48 kHz
    const media::DecodedAudio recorded = media::decodeAudio(take.string());
    const media::DecodedAudio original = media::decodeAudio(wav);
    ASSERT_EQ(recorded.frames, original.frames);
    // The decoded samples must match the source exactly, so recording loses nothing.
    for (std::size_t i = 0; i < recorded.samples.size(); ++i) ASSERT_EQ(recorded.samples[i], original.samples[i]) << i;
}

TEST_F(VoiceOverRecorderTest, TakesStartedInTheSameSecondNeverShareAFile) {
    std::shared_ptr<WavInput::Script> current;
    VoiceOverRecorder recorder = recorderFor(&current);
    std::vector<fs::path> takes;
    for (int i = 0; i < 3; ++i) {
        // All three takes start at the same clock second, with lengths of 9000, 18000 and 27000
        // frames.
        current = script(makeWav("mic" + std::to_string(i) + ".wav", 48000, 9000 * (i + 1)));
        takes.push_back(recordAll(recorder, current));
    }
    // The unsuffixed name sorts last because a space sorts before a full stop.
    EXPECT_EQ(takeNames(), (std::vector<std::string>{"Voice-over 2025-03-14 at 09.05.07 2.caf",
                                                     "Voice-over 2025-03-14 at 09.05.07 3.caf",
                                                     "Voice-over 2025-03-14 at 09.05.07.caf"}));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(media::decodeAudio(takes[static_cast<std::size_t>(i)].string()).frames, 9000 * (i + 1));
}

TEST_F(VoiceOverRecorderTest, StopGivesTheLastTake) {
    auto current = script(makeWav("mic.wav", 48000, 4800));
    VoiceOverRecorder recorder = recorderFor(&current);
    // Before any take there is nothing to return.
    EXPECT_EQ(recorder.stop(), std::nullopt);
    const fs::path take = recordAll(recorder, current);
    EXPECT_EQ(recorder.stop(), take);
    EXPECT_EQ(recorder.url(), take);
}

TEST_F(VoiceOverRecorderTest, AFailedStartChangesNothingAndLeavesNoFile) {
    auto current = script(makeWav("mic.wav", 48000, 4800));
    VoiceOverRecorder recorder = recorderFor(&current);
    const fs::path first = recordAll(recorder, current);
    // Moved a minute so that a new take would not share the first take's name.
    clock = clock.addSecs(60);

    // A factory that returns no input makes start throw VoiceOverError with a message meant for
    // the user.
    VoiceOverRecorder noDevice([] { return std::unique_ptr<SoundInput>(); }, [this] { return clock; });
    try {
        noDevice.start();
        ADD_FAILURE() << "started without an input";
    } catch (const VoiceOverError& error) {
        EXPECT_STREQ(error.what(), "No sound input device was found. Connect a microphone and try again.");
    }
    EXPECT_FALSE(noDevice.isRecording());
    EXPECT_EQ(noDevice.stop(), std::nullopt);

    current = script(makeWav("mic2.wav", 48000, 4800));
    // The input's SoundInputError text reaches the caller as a VoiceOverError.
    current->failsToStart = true;
    try {
        recorder.start();
        ADD_FAILURE() << "started on an input that does not start";
    } catch (const VoiceOverError& error) {
        EXPECT_STREQ(error.what(), "The sound input could not be started.");
    }
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_EQ(recorder.url(), first);  // as it was
    EXPECT_EQ(takeNames(), std::vector<std::string>{first.filename().string()});  // the new take's file is gone
}

TEST_F(VoiceOverRecorderTest, ATakeKeepsRecordingWhenABufferCannotBeWritten) {
    auto current = script(makeWav("mic.wav", 48000, 5 * 4096));
    // Buffers 0 and 2 each arrive once malformed before their real copy. The take must still hold
    // all 5 × 4096 frames, so only the malformed copies are dropped.
    current->brokenBuffers = {0, 2};
    VoiceOverRecorder recorder = recorderFor(&current);
    const fs::path take = recordAll(recorder, current);
    EXPECT_EQ(media::decodeAudio(take.string()).frames, 5 * 4096);  // the broken copies lost, the rest kept
}

// The disk fills up during the third buffer: the take stops there, its file
// holds the sound of the two buffers before it from the start (in sync with
// the picture, nothing after a gap), and the caller is told once, on the main
// thread, after the take has stopped.
TEST_F(VoiceOverRecorderTest, AFailedWriteStopsTheTakeWhereTheSoundWasLastWritten) {
    // The failure message is delivered on the main thread, which needs a Qt application and an
    // event loop.
    guitest::ensureGuiApplication();
    const std::string wav = makeWav("mic.wav", 48000, 5 * 4096);
    auto current = script(wav);
    current->fullDiskAt = 2;
    VoiceOverRecorder recorder = recorderFor(&current);
    std::vector<std::string> told;
    std::future<void> played = current->played.get_future();
    recorder.start([&](const std::string& message) {
        EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
        EXPECT_FALSE(recorder.isRecording());
        told.push_back(message);
    });
    ASSERT_EQ(played.wait_for(60s), std::future_status::ready);
    // The message is queued to the main thread, so events are pumped for up to about 5 s (500 × 10
    // ms) until it arrives.
    for (int i = 0; i < 500 && told.empty(); ++i) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("could not be written"), std::string::npos) << told[0];
    EXPECT_FALSE(recorder.isRecording());

    const media::DecodedAudio recorded = media::decodeAudio(recorder.url()->string());
    const media::DecodedAudio original = media::decodeAudio(wav);
    // The failure during buffer 2 leaves buffers 0 and 1, which is 2 × 4096 frames.
    ASSERT_EQ(recorded.frames, 2 * 4096);
    for (std::size_t i = 0; i < recorded.samples.size(); ++i) ASSERT_EQ(recorded.samples[i], original.samples[i]) << i;
}

TEST_F(VoiceOverRecorderTest, StartingAgainEndsTheRunningTake) {
    auto current = script(makeWav("mic.wav", 48000, 4800));
    VoiceOverRecorder recorder = recorderFor(&current);
    std::future<void> played = current->played.get_future();
    recorder.start();
    ASSERT_EQ(played.wait_for(60s), std::future_status::ready);
    const fs::path first = recorder.url().value();
    // Moved a second so the second take gets a different name from the first.
    clock = clock.addSecs(1);
    current = script(makeWav("mic2.wav", 48000, 9600));
    played = current->played.get_future();
    // Starting while a take is running ends that take. The first file then decodes to all 4800
    // frames, and url() switches to the new take.
    recorder.start();
    ASSERT_EQ(played.wait_for(60s), std::future_status::ready);
    EXPECT_NE(recorder.url(), first);
    EXPECT_EQ(media::decodeAudio(first.string()).frames, 4800);  // closed and complete
    EXPECT_EQ(media::decodeAudio(recorder.stop()->string()).frames, 9600);
}

TEST_F(VoiceOverRecorderTest, TheDefaultDeviceOrAClearError) {
    guitest::ensureGuiApplication();
    std::vector<bool> answers;
    // The answer is queued to the main loop rather than given during the call, and it equals
    // whether a sound input exists.
    VoiceOverRecorder::requestAccess([&](bool granted) {
        EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
        answers.push_back(granted);
    });
    EXPECT_TRUE(answers.empty());  // answered from the main loop
    QCoreApplication::processEvents();
    EXPECT_EQ(answers, std::vector<bool>{soundInputExists()});
    if (soundInputExists()) GTEST_SKIP() << "this machine has a sound input";
    // A default-constructed recorder uses the machine's default input. Without one, start throws
    // and no take file is created.
    VoiceOverRecorder recorder;
    EXPECT_THROW(recorder.start(), VoiceOverError);
    EXPECT_TRUE(takeNames().empty());
}

}  // namespace
}  // namespace orv

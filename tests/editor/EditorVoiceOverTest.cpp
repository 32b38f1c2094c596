// Voice-over through the controller with a fake input device: the take
// recorded from the playhead while the program plays, imported and placed on
// the "VO" track (made when missing, reused when present), replacing what
// lay there, one undo step, a locked track, no input, and quitting mid-take.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <optional>
#include <thread>

#include "engine/VoiceOverRecorder.h"
#include "tests/FailingWrites.h"
#include "tests/editor/DriverTestSupport.h"

using namespace orv;
using namespace orv::testing;
namespace fs = std::filesystem;

namespace {

// An input device that delivers `seconds` of a 48 kHz mono float tone on a
// thread of its own, then nothing until stopped. While buffer `fullDiskAt`
// is written, no file can grow.
class ToneInput final : public SoundInput {
public:
    ToneInput(double seconds, std::shared_ptr<std::atomic<bool>> delivered, int fullDiskAt)
        : frames_(static_cast<std::int64_t>(seconds * 48000)), delivered_(std::move(delivered)), fullDiskAt_(fullDiskAt) {}
    ~ToneInput() override { stop(); }

    media::PCMFormat format() const override { return media::PCMFormat{48000, 1, media::SampleFormat::float32}; }
    void start(std::int64_t framesPerBuffer, Tap tap) override {
        thread_ = std::thread([this, framesPerBuffer, tap = std::move(tap)] {
            std::vector<float> buffer(static_cast<std::size_t>(framesPerBuffer));
            for (std::int64_t at = 0; at < frames_ && !stopping_; at += framesPerBuffer) {
                const std::int64_t count = std::min(framesPerBuffer, frames_ - at);
                for (std::int64_t i = 0; i < count; ++i)
                    buffer[static_cast<std::size_t>(i)] = 0.3f * static_cast<float>(std::sin(0.06 * static_cast<double>(at + i)));
                std::optional<WriteLimit> full;
                if (at / framesPerBuffer == fullDiskAt_) full.emplace(1);
                tap(SoundBuffer{std::as_bytes(std::span<const float>(buffer.data(), static_cast<std::size_t>(count))), count});
            }
            *delivered_ = true;
        });
    }
    void stop() override {
        stopping_ = true;
        if (thread_.joinable()) thread_.join();
    }

private:
    std::int64_t frames_;
    std::shared_ptr<std::atomic<bool>> delivered_;
    int fullDiskAt_ = -1;
    std::thread thread_;
    std::atomic<bool> stopping_ = false;
};

class EditorVoiceOver : public DriverTest {
protected:
    void SetUp() override {
        DriverTest::SetUp();
        recorder = std::make_shared<VoiceOverRecorder>(
            [this]() -> std::unique_ptr<SoundInput> {
                if (!inputExists) return nullptr;
                *delivered = false;
                return std::make_unique<ToneInput>(takeSeconds, delivered, fullDiskAt);
            },
            [this] { return QDateTime(QDate(2025, 3, 14), QTime(9, 5, seconds++)); });
    }

    // Records one take from `frame` and lets its import finish.
    void record(std::int64_t frame) {
        model->setPlayheadValue(frame);
        model->toggleVoiceOver();
        ASSERT_TRUE(model->voiceOverActive());
        ASSERT_TRUE(waitUntil([&] { return delivered->load(); }));
        model->toggleVoiceOver();
        runJobs();
    }
    std::optional<Track> voTrack() const {
        for (const Track& track : model->seq().audio)
            if (track.name == "VO") return track;
        return std::nullopt;
    }

    bool inputExists = true;
    double takeSeconds = 1.0;
    int fullDiskAt = -1;  // the buffer (of VoiceOverRecorder::tapFrames) that cannot be written
    int seconds = 0;
    std::shared_ptr<std::atomic<bool>> delivered = std::make_shared<std::atomic<bool>>(false);
};

TEST_F(EditorVoiceOver, ATakeLandsOnANewVOTrackWhereRecordingBegan) {
    makeBuilt(projectWithClip(300));
    const std::size_t audioTracks = model->seq().audio.size();
    model->setPlayheadValue(120);
    model->toggleVoiceOver();
    EXPECT_TRUE(model->voiceOverActive());
    EXPECT_EQ(model->playRate(), 1.0f);
    EXPECT_EQ(model->status(), "Recording voice-over… press the button again to stop");
    ASSERT_TRUE(waitUntil([&] { return delivered->load(); }));

    model->toggleVoiceOver();
    EXPECT_FALSE(model->voiceOverActive());
    EXPECT_EQ(model->playRate(), 0.0f);
    EXPECT_EQ(model->busy(), "Importing 1 file…");
    runJobs();

    ASSERT_EQ(model->project().media.size(), 1u);
    const MediaItem& take = model->project().media[0];
    EXPECT_EQ(take.name, "Voice-over 2025-03-14 at 09.05.00");
    EXPECT_EQ(fs::path(take.path).parent_path(), AppFolders::sub("Voice-overs"));
    ASSERT_EQ(model->seq().audio.size(), audioTracks + 1);
    const Track vo = model->seq().audio.back();
    EXPECT_EQ(vo.name, "VO");
    ASSERT_EQ(vo.clips.size(), 1u);
    const Clip& clip = vo.clips[0];
    EXPECT_EQ(clip.start, 120);
    EXPECT_EQ(clip.duration, 30);  // one second at 30 fps
    EXPECT_EQ(clip.sourceLimit, 30);
    EXPECT_EQ(clip.sourceIn, 0);
    EXPECT_EQ(*clip.source.mediaID(), take.id);
    EXPECT_EQ(clip.name, take.name);
    EXPECT_EQ(model->history().undo.back().name, "Record Voice-Over");

    // Undo takes the clip and the track away in one step; the take stays in the bin.
    model->undo();
    EXPECT_EQ(model->seq().audio.size(), audioTracks);
    EXPECT_EQ(model->project().media.size(), 1u);
}

TEST_F(EditorVoiceOver, ALaterTakeReusesTheTrackAndReplacesWhatLiesUnderIt) {
    makeBuilt(projectWithClip(300));
    record(30);
    ASSERT_TRUE(voTrack());
    const std::size_t audioTracks = model->seq().audio.size();
    const Project before = model->project();
    takeSeconds = 0.5;
    record(45);  // over the second half of the first take
    EXPECT_EQ(model->seq().audio.size(), audioTracks);
    const Track vo = *voTrack();
    ASSERT_EQ(vo.clips.size(), 2u);
    EXPECT_EQ(vo.clips[0].start, 30);
    EXPECT_EQ(vo.clips[0].duration, 15);  // cut where the new take begins
    EXPECT_EQ(vo.clips[1].start, 45);
    EXPECT_EQ(vo.clips[1].duration, 15);
    // Other tracks are untouched.
    EXPECT_EQ(model->seq().video, before.active().video);
    EXPECT_EQ(model->seq().audio[0], before.active().audio[0]);
}

TEST_F(EditorVoiceOver, OnlyATrackNamedExactlyVOCountsAndALockedOneTakesNothing) {
    Project project = projectWithClip(300);
    project.sequences[0].audio[1].name = "vo";
    project.sequences[0].audio[2].name = "VO";
    project.sequences[0].audio[2].locked = true;
    makeBuilt(project);
    record(10);
    EXPECT_EQ(model->project().media.size(), 1u);  // in the bin
    EXPECT_TRUE(model->seq().audio[1].clips.empty());
    EXPECT_TRUE(model->seq().audio[2].clips.empty());
    EXPECT_EQ(model->history().undo.back().name, "Import 1 item");  // no placement step
}

TEST_F(EditorVoiceOver, FromTheLastFrameTheProgramStartsOverButTheTakeKeepsItsFrame) {
    makeBuilt(projectWithClip(100));
    record(99);
    ASSERT_TRUE(voTrack());
    EXPECT_EQ(voTrack()->clips[0].start, 99);
}

TEST_F(EditorVoiceOver, WithoutAnInputNothingRecords) {
    inputExists = false;
    makeBuilt();
    model->toggleVoiceOver();
    EXPECT_FALSE(model->voiceOverActive());
    EXPECT_EQ(alertTitle(), "Could not record");
    EXPECT_EQ(model->alert()->message, VoiceOverRecorder::noInputMessage);
    EXPECT_EQ(model->playRate(), 0.0f);
}

// The disk fills up mid-take: recording stops by itself, the sound written
// until then is placed where recording began (never shortened by a gap, so
// in sync with the picture), and "Could not record" says why.
TEST_F(EditorVoiceOver, ATakeThatCannotBeWrittenStopsPlacesWhatWasRecordedAndSaysSo) {
    makeBuilt(projectWithClip(300));
    fullDiskAt = 5;  // 5 × 4096 frames are kept: 0.4267 s
    model->setPlayheadValue(60);
    model->toggleVoiceOver();
    ASSERT_TRUE(waitUntil([&] { return !model->voiceOverActive(); }));
    EXPECT_EQ(alertTitle(), "Could not record");
    EXPECT_NE(model->alert()->message.find("could not be written"), std::string::npos) << model->alert()->message;
    EXPECT_EQ(model->playRate(), 0.0f);
    runJobs();

    ASSERT_EQ(model->project().media.size(), 1u);
    EXPECT_NEAR(model->project().media[0].duration, 5.0 * VoiceOverRecorder::tapFrames / 48000, 1e-3);
    ASSERT_TRUE(voTrack());
    ASSERT_EQ(voTrack()->clips.size(), 1u);
    EXPECT_EQ(voTrack()->clips[0].start, 60);
    EXPECT_EQ(voTrack()->clips[0].duration, 12);  // 0.4267 s at 30 fps
    EXPECT_EQ(model->history().undo.back().name, "Record Voice-Over");
}

TEST_F(EditorVoiceOver, QuittingMidTakeClosesTheFileWithoutPlacingIt) {
    makeBuilt();
    model->toggleVoiceOver();
    ASSERT_TRUE(waitUntil([&] { return delivered->load(); }));
    EXPECT_TRUE(model->shouldQuit());
    EXPECT_FALSE(recorder->isRecording());
    ASSERT_TRUE(recorder->url());
    EXPECT_GT(fs::file_size(*recorder->url()), 0u);
    runJobs();
    EXPECT_TRUE(model->project().media.empty());
}

}  // namespace

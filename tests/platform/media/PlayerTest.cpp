#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <optional>
#include <thread>

#include "platform/media/Asset.h"
#include "platform/media/AudioOutput.h"
#include "platform/media/AudioFileWriter.h"
#include "platform/media/Clock.h"
#include "platform/media/Composition.h"
#include "platform/media/Player.h"
#include "platform/media/PlayerItem.h"
#include "platform/media/PlayerItemCore.h"
#include "platform/media/VideoComposition.h"
#include "tests/platform/media/FakeSoundDevice.h"
#include "tests/platform/media/MediaTestSupport.h"
#include "tests/platform/media/QueuedTestCompositor.h"
#include "tests/TestApplication.h"

using namespace orv::media;
using namespace std::chrono_literals;

namespace {

QCoreApplication& application() {
    orv::testing::makeTestApplication<QCoreApplication>("platform_media_tests");
    return *QCoreApplication::instance();
}

// Turns the main event loop until `done` holds; false after 20 s (a hang, not a timing check).
template <class Predicate>
bool pumpUntil(Predicate done) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

void pumpFor(std::chrono::milliseconds duration) {
    const auto end = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(1ms);
    }
}

// Copies the source frame of the instruction's first track into a new output
// buffer on a thread of its own, optionally sleeping first (a slow compositor).
class CopyCompositor final : public QueuedTestCompositor {
public:
    explicit CopyCompositor(std::chrono::milliseconds delay = 0ms)
        : CopyCompositor(delay, std::make_shared<std::atomic<int>>(0)) {}
    int composed() const { return *composed_; }

private:
    CopyCompositor(std::chrono::milliseconds delay, std::shared_ptr<std::atomic<int>> composed)
        : QueuedTestCompositor([delay, composed](CompositionRequest& request) {
              if (delay > 0ms) std::this_thread::sleep_for(delay);
              PixelBuffer out = copyOfFirstTrack(request);
              ++*composed;
              request.finishWithComposedVideoFrame(out);
          }),
          composed_(std::move(composed)) {}

    std::shared_ptr<std::atomic<int>> composed_;
};

// Two numbered movies made once: 40 frames at 1/30 s and 30 frames at 1001/30000 s.
struct Movies {
    Movies() {
        NumberedMovie movie;
        movie.frames = 40;
        movie.keyFrameInterval = 10;
        at30 = dir.file("at30.mp4");
        writeNumberedMovie(at30, movie);
        movie.frames = 30;
        movie.frameDuration = MediaTime(1001, 30000);
        atNTSC = dir.file("at2997.mp4");
        writeNumberedMovie(atNTSC, movie);
    }
    TempDir dir;
    std::string at30;
    std::string atNTSC;
};

const Movies& movies() {
    static const Movies shared;
    return shared;
}

// A composition showing `frames` frames of the movie from source frame `from`, one frame every `step`.
struct Timeline {
    std::shared_ptr<Composition> composition;
    std::shared_ptr<VideoComposition> video;
    std::shared_ptr<CopyCompositor> compositor;
};

Timeline timeline(const std::string& path, MediaTime step, int from, int frames, std::chrono::milliseconds delay = 0ms) {
    Timeline t;
    t.composition = std::make_shared<Composition>();
    const AssetTrack track = *MediaAsset::open(path)->firstTrack(MediaType::video);
    t.composition->addTrack(MediaType::video)
        .insertTimeRange({step.multiplied(from), step.multiplied(frames)}, path, track, MediaTime::zero());
    t.compositor = std::make_shared<CopyCompositor>(delay);
    t.video = std::make_shared<VideoComposition>();
    t.video->frameDuration = step;
    t.video->renderWidth = 64;
    t.video->renderHeight = 36;
    t.video->compositor = t.compositor;
    t.video->instructions.push_back(std::make_shared<VideoCompositionInstruction>(
        MediaTimeRange{MediaTime::zero(), step.multiplied(frames)}, std::vector<int>{1}));
    return t;
}

constexpr std::int64_t second = 1'000'000'000;

// Host nanoseconds at which frame k of a 1/30 s grid has just begun.
std::int64_t frameStart30(std::int64_t k) { return (k * second + 29) / 30; }

bool seekAndWait(Player& player, const MediaTime& t) {
    bool done = false, finished = false;
    player.seek(t, [&](bool f) {
        done = true;
        finished = f;
    });
    return pumpUntil([&] { return done; }) && finished;
}

// A player on a manual clock playing one item into one video output.
struct PlayerTest : ::testing::Test {
    PlayerTest() { application(); }

    std::shared_ptr<ManualHostClock> clock = std::make_shared<ManualHostClock>(5 * second);
    std::shared_ptr<PlayerItem> item;
    std::shared_ptr<PlayerItemVideoOutput> output = std::make_shared<PlayerItemVideoOutput>();
    std::unique_ptr<Player> player;

    PlayerOptions silentOptions() const {
        PlayerOptions options;
        options.hostClock = clock;
        options.silent = true;
        return options;
    }
    // A new player (silent unless told otherwise) playing `playing`, its pictures going to `output`.
    void install(std::shared_ptr<PlayerItem> playing, std::optional<PlayerOptions> options = std::nullopt) {
        player.reset();
        item = std::move(playing);
        item->addOutput(output);
        player = std::make_unique<Player>(options ? *options : silentOptions());
        player->replaceCurrentItem(item);
    }
    void install(const Timeline& t, std::optional<PlayerOptions> options = std::nullopt) {
        install(PlayerItem::make(t.composition, t.video), std::move(options));
    }
    bool seekTo(const MediaTime& t) { return seekAndWait(*player, t); }
    // Waits until the picture for `frameTime` is composed, lets the clock reach
    // `hostNanoseconds`, and takes the picture shown then: the number it
    // shows; -1 when there is none, -2 when it was never composed.
    int shownWhenDue(const MediaTime& frameTime, std::int64_t hostNanoseconds) {
        if (!pumpUntil([&] { return output->hasNewPixelBufferForItemTime(frameTime); })) return -2;
        clock->set(hostNanoseconds);
        std::optional<PixelBuffer> picture = output->copyPixelBufferForItemTime(output->itemTimeForHostTime(output->currentHostTime()));
        return picture ? frameNumber(*picture) : -1;
    }
};

}  // namespace

TEST_F(PlayerTest, ExactSeekLandsOnTheFrame) {
    struct Case {
        const char* movie;
        MediaTime step;
        MediaTime target;
        int expectedFrame;
        MediaTime expectedTime;  // where the player then stands
    };
    const MediaTime ntsc(1001, 30000);
    const std::vector<Case> cases = {
        {"30", MediaTime(1, 30), MediaTime(17, 30), 17, MediaTime(17, 30)},
        {"30", MediaTime(1, 30), MediaTime(3, 30), 3, MediaTime(3, 30)},  // backwards
        {"30", MediaTime(1, 30), MediaTime(39, 30), 39, MediaTime(39, 30)},
        {"30", MediaTime(1, 30), MediaTime(21, 60), 10, MediaTime(21, 60)},  // inside frame 10
        {"30", MediaTime(1, 30), MediaTime(0, 1), 0, MediaTime(0, 1)},
        {"30", MediaTime(1, 30), MediaTime(50, 1), 39, MediaTime(40, 30)},  // past the end: the last frame
        {"30", MediaTime(1, 30), MediaTime(-3, 1), 0, MediaTime(0, 1)},
        {"ntsc", ntsc, MediaTime(1001, 30000), 1, MediaTime(1001, 30000)},
        {"ntsc", ntsc, MediaTime(1001 * 29, 30000), 29, MediaTime(1001 * 29, 30000)},
        {"ntsc", ntsc, MediaTime(1001 * 12 - 1, 30000), 11, MediaTime(1001 * 12 - 1, 30000)},  // just before frame 12
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.description());
        const bool is30 = std::string(c.movie) == "30";
        install(timeline(is30 ? movies().at30 : movies().atNTSC, c.step, 0, is30 ? 40 : 30));
        ASSERT_TRUE(seekTo(c.target));
        EXPECT_EQ(player->currentTime(), c.expectedTime);
        EXPECT_EQ(item->status(), PlayerItemStatus::readyToPlay);
        const MediaTime shown = output->itemTimeForHostTime(output->currentHostTime());
        EXPECT_EQ(shown, c.expectedTime);
        ASSERT_TRUE(output->hasNewPixelBufferForItemTime(shown));
        MediaTime displayTime;
        std::optional<PixelBuffer> frame = output->copyPixelBufferForItemTime(shown, &displayTime);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frameNumber(*frame), c.expectedFrame);
        EXPECT_EQ(displayTime, c.step.multiplied(c.expectedFrame));
        // Each picture is handed out once.
        EXPECT_FALSE(output->hasNewPixelBufferForItemTime(shown));
        EXPECT_FALSE(output->copyPixelBufferForItemTime(shown));
    }
}

TEST_F(PlayerTest, ALaterSeekReplacesAnEarlierOne) {
    install(timeline(movies().at30, MediaTime(1, 30), 0, 40));
    std::vector<std::pair<int, bool>> completions;
    for (int frame : {30, 5, 22}) player->seek(MediaTime(frame, 30), [&, frame](bool f) { completions.emplace_back(frame, f); });
    ASSERT_TRUE(pumpUntil([&] { return completions.size() == 3; }));
    // Seeks finish in order; only the last one lands (earlier ones may have finished before they were replaced).
    EXPECT_EQ(completions.back(), std::make_pair(22, true));
    EXPECT_EQ(completions[0].first, 30);
    EXPECT_EQ(completions[1].first, 5);
    auto frame = output->copyPixelBufferForItemTime(player->currentTime());
    ASSERT_TRUE(frame);
    EXPECT_EQ(frameNumber(*frame), 22);
    // Seeking again to the same frame hands its picture out again.
    ASSERT_TRUE(seekTo(MediaTime(22, 30)));
    frame = output->copyPixelBufferForItemTime(player->currentTime());
    ASSERT_TRUE(frame);
    EXPECT_EQ(frameNumber(*frame), 22);
}

TEST_F(PlayerTest, FramesAreDeliveredInOrderAtTheirTimes) {
    install(timeline(movies().at30, MediaTime(1, 30), 0, 40));
    ASSERT_TRUE(seekTo(MediaTime::zero()));
    auto first = output->copyPixelBufferForItemTime(MediaTime::zero());
    ASSERT_TRUE(first);
    EXPECT_EQ(frameNumber(*first), 0);

    const std::int64_t start = clock->nanoseconds();
    player->play();
    EXPECT_EQ(player->rate(), 1.0f);
    for (int k = 1; k < 40; ++k) {
        SCOPED_TRACE(k);
        // Wait (in real time) until frame k is composed, then let its time come.
        ASSERT_TRUE(pumpUntil([&] { return output->hasNewPixelBufferForItemTime(MediaTime(k, 30)); }));
        clock->set(start + frameStart30(k));
        const MediaTime now = output->itemTimeForHostTime(output->currentHostTime());
        ASSERT_TRUE(now.isNumeric());
        EXPECT_GE(now, MediaTime(k, 30));
        EXPECT_LT(now, MediaTime(k + 1, 30));
        MediaTime displayTime;
        auto frame = output->copyPixelBufferForItemTime(now, &displayTime);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frameNumber(*frame), k);
        EXPECT_EQ(displayTime, MediaTime(k, 30));
    }
    EXPECT_EQ(item->droppedVideoFrameCount(), 0);
}

TEST_F(PlayerTest, CutsBetweenSegmentsAndInstructionsPlayInOrder) {
    // Track 1: source frames 0 ... 19, then 25 ... 39 (a jump in the file). Track 2
    // from frame 10: source frames 5 ... 14. The instructions show track 1, then
    // track 2 for frames 10 ... 19, then track 1 again.
    const std::string& path = movies().at30;
    const AssetTrack track = *MediaAsset::open(path)->firstTrack(MediaType::video);
    auto composition = std::make_shared<Composition>();
    CompositionTrack& one = composition->addTrack(MediaType::video);
    one.insertTimeRange({MediaTime::zero(), MediaTime(20, 30)}, path, track, MediaTime::zero());
    one.insertTimeRange({MediaTime(25, 30), MediaTime(15, 30)}, path, track, MediaTime(20, 30));
    composition->addTrack(MediaType::video).insertTimeRange({MediaTime(5, 30), MediaTime(10, 30)}, path, track, MediaTime(10, 30));
    auto compositor = std::make_shared<CopyCompositor>();
    auto video = std::make_shared<VideoComposition>();
    video->renderWidth = 64;
    video->renderHeight = 36;
    video->compositor = compositor;
    video->instructions = {
        std::make_shared<VideoCompositionInstruction>(MediaTimeRange{MediaTime::zero(), MediaTime(10, 30)}, std::vector<int>{1}),
        std::make_shared<VideoCompositionInstruction>(MediaTimeRange{MediaTime(10, 30), MediaTime(10, 30)}, std::vector<int>{2}),
        std::make_shared<VideoCompositionInstruction>(MediaTimeRange{MediaTime(20, 30), MediaTime(15, 30)}, std::vector<int>{1}),
    };
    std::vector<int> expected;
    for (int f = 0; f < 10; ++f) expected.push_back(f);
    for (int f = 5; f < 15; ++f) expected.push_back(f);
    for (int f = 25; f < 40; ++f) expected.push_back(f);

    install(PlayerItem::make(composition, video));
    ASSERT_TRUE(seekTo(MediaTime::zero()));
    const std::int64_t start = clock->nanoseconds();
    player->play();
    std::vector<int> shown;
    for (int k = 0; k < 35; ++k) shown.push_back(shownWhenDue(MediaTime(k, 30), start + frameStart30(k)));
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(item->droppedVideoFrameCount(), 0);
    // Seeking back before a cut and playing over it again gives the same pictures.
    ASSERT_TRUE(seekTo(MediaTime(18, 30)));
    const std::int64_t again = clock->nanoseconds();
    for (int k = 18; k < 23; ++k) EXPECT_EQ(shownWhenDue(MediaTime(k, 30), again + frameStart30(k - 18)), expected[k]) << k;
}

TEST_F(PlayerTest, FastForwardComposesEveryStepthFrame) {
    install(timeline(movies().at30, MediaTime(1, 30), 0, 40));
    ASSERT_TRUE(seekTo(MediaTime(2, 30)));
    ASSERT_TRUE(output->copyPixelBufferForItemTime(MediaTime(2, 30)));
    // Paused, the next frame is composed too; take it so that only fast-forward frames are new.
    ASSERT_TRUE(pumpUntil([&] { return output->hasNewPixelBufferForItemTime(MediaTime(3, 30)); }));
    ASSERT_TRUE(output->copyPixelBufferForItemTime(MediaTime(3, 30)));
    const std::int64_t start = clock->nanoseconds();
    player->setRate(4);
    EXPECT_EQ(player->rate(), 4.0f);
    std::vector<int> shown;
    // 4k frames of item time at rate 4 are k frame intervals of the clock.
    for (int k = 1; k <= 8; ++k) shown.push_back(shownWhenDue(MediaTime(2 + 4 * k, 30), start + frameStart30(k)));
    EXPECT_EQ(shown, (std::vector<int>{6, 10, 14, 18, 22, 26, 30, 34}));
    EXPECT_EQ(item->droppedVideoFrameCount(), 0);
}

TEST_F(PlayerTest, SlowCompositorDropsFramesAndCountsThem) {
    // 40 ms of real time per picture: it cannot keep up when the clock leaps 20 frames.
    install(timeline(movies().at30, MediaTime(1, 30), 0, 40, 40ms));
    ASSERT_TRUE(seekTo(MediaTime::zero()));
    ASSERT_TRUE(output->copyPixelBufferForItemTime(MediaTime::zero()));
    const std::int64_t start = clock->nanoseconds();
    player->play();
    clock->set(start + frameStart30(20));
    EXPECT_EQ(player->currentTime() >= MediaTime(20, 30), true);
    // Frames 0 ... 19 had their turn; at most the few composed before the leap were in time.
    const std::int64_t dropped = item->droppedVideoFrameCount();
    EXPECT_GE(dropped, 14);
    EXPECT_LE(dropped, 19);
    // What shows meanwhile is the newest picture there is, late.
    if (auto late = output->copyPixelBufferForItemTime(MediaTime(20, 30))) {
        EXPECT_LT(frameNumber(*late), 20);
    }
    // The pipeline starts again at the frame now due and catches up when given time.
    ASSERT_TRUE(pumpUntil([&] {
        MediaTime displayTime;
        auto frame = output->copyPixelBufferForItemTime(MediaTime(20, 30), &displayTime);
        return frame && displayTime == MediaTime(20, 30);
    }));
    for (int k = 21; k < 26; ++k) EXPECT_EQ(shownWhenDue(MediaTime(k, 30), start + frameStart30(k)), k);
    EXPECT_EQ(item->droppedVideoFrameCount(), dropped);
}

// A compositor that draws only when let through, counting the requests it was given.
class GatedCompositor final : public QueuedTestCompositor {
public:
    GatedCompositor() : QueuedTestCompositor([this](CompositionRequest& request) { draw(request); }) {}
    void startRequest(std::shared_ptr<CompositionRequest> request) override {
        ++started_;
        QueuedTestCompositor::startRequest(std::move(request));
    }
    int started() const { return started_; }
    void close() {
        std::lock_guard guard(lock_);
        open_ = false;
    }
    void open() {
        {
            std::lock_guard guard(lock_);
            open_ = true;
        }
        changed_.notify_all();
    }
    ~GatedCompositor() override { open(); }

private:
    void draw(CompositionRequest& request) {
        {
            std::unique_lock guard(lock_);
            changed_.wait(guard, [this] { return open_; });
        }
        request.finishWithComposedVideoFrame(copyOfFirstTrack(request));
    }
    std::atomic<int> started_{0};
    std::mutex lock_;
    std::condition_variable changed_;
    bool open_ = true;
};

TEST_F(PlayerTest, OnlyPicturesReadyByTheirDueTimeCountAsShown) {
    Timeline t = timeline(movies().at30, MediaTime(1, 30), 0, 40);
    auto compositor = std::make_shared<GatedCompositor>();
    t.video->compositor = compositor;
    install(t);
    ASSERT_TRUE(seekTo(MediaTime::zero()));
    ASSERT_TRUE(output->copyPixelBufferForItemTime(MediaTime::zero()));
    // Paused, frame 1 is composed too (taken, so that only later pictures are
    // new); then frames 2, 3 and 4 wait at the compositor.
    ASSERT_TRUE(pumpUntil([&] { return output->hasNewPixelBufferForItemTime(MediaTime(1, 30)); }));
    ASSERT_TRUE(output->copyPixelBufferForItemTime(MediaTime(1, 30)));
    ASSERT_EQ(compositor->started(), 2);
    compositor->close();
    const std::int64_t start = clock->nanoseconds();
    player->play();
    ASSERT_TRUE(pumpUntil([&] { return compositor->started() >= 5; }));
    // They finish a third of the way into frame 3: frame 2's interval has
    // ended, frame 3 is late, frame 4 is in time.
    clock->set(start + frameStart30(3) + second / 90);
    compositor->open();
    // Frame 1 was handed out and frame 2 is not there to hand out: a new picture up to frame 3 is frame 3.
    ASSERT_TRUE(pumpUntil([&] { return output->hasNewPixelBufferForItemTime(MediaTime(3, 30)); }));
    if (auto shown = output->copyPixelBufferForItemTime(MediaTime(2, 30)))
        EXPECT_NE(frameNumber(*shown), 2) << "a picture finished after its interval is never handed out";
    auto late = output->copyPixelBufferForItemTime(MediaTime(3, 30));
    ASSERT_TRUE(late);
    EXPECT_EQ(frameNumber(*late), 3) << "a late picture still shows for what is left of its interval";
    ASSERT_TRUE(pumpUntil([&] { return output->hasNewPixelBufferForItemTime(MediaTime(4, 30)); }));

    clock->set(start + frameStart30(5));
    EXPECT_GE(player->currentTime(), MediaTime(5, 30));
    // Frames 0 ... 4 have had their turn: 0, 1 and 4 in time, 3 late, 2 never.
    EXPECT_EQ(item->onTimeVideoFrameCount(), 3);
    EXPECT_EQ(item->lateVideoFrameCount(), 1);
    EXPECT_EQ(item->droppedVideoFrameCount(), 2);
}

// Copies the first track's frame, taking 50 ms of the test's clock for each picture.
class SlowOnTheClockCompositor final : public QueuedTestCompositor {
public:
    explicit SlowOnTheClockCompositor(std::shared_ptr<ManualHostClock> clock)
        : QueuedTestCompositor([this, clock](CompositionRequest& request) {
              clock->advance(50'000'000);
              ++composed_;
              request.finishWithComposedVideoFrame(copyOfFirstTrack(request));
          }) {}
    int composed() const { return composed_; }

private:
    std::atomic<int> composed_{0};
};

TEST_F(PlayerTest, WhenBehindItSkipsToFramesThatCanStillBeInTime) {
    // 50 ms a picture against 33 ms a frame: at most two frames in three can
    // be shown. Starting each at the frame due now would make every one late.
    Timeline t = timeline(movies().at30, MediaTime(1, 30), 0, 40);
    auto compositor = std::make_shared<SlowOnTheClockCompositor>(clock);
    t.video->compositor = compositor;
    install(t);
    ASSERT_TRUE(seekTo(MediaTime::zero()));
    const std::int64_t start = clock->nanoseconds();
    player->play();
    // The clock moves only while pictures are drawn: 24 pictures take 1.2 s, 36 frames.
    ASSERT_TRUE(pumpUntil([&] { return compositor->composed() >= 24; }));
    const MediaTime now = player->currentTime();
    const std::int64_t accounted = item->onTimeVideoFrameCount() + item->droppedVideoFrameCount();
    EXPECT_GE(clock->nanoseconds() - start, 1'000'000'000 / 2);
    EXPECT_GE(accounted, 20) << now.description();
    // About three frames in five are in time (two in three at best); few are late.
    EXPECT_GE(item->onTimeVideoFrameCount() * 5, accounted * 2);
    EXPECT_LE(item->lateVideoFrameCount() * 4, accounted);
}

TEST_F(PlayerTest, RateZeroShowsAStillFrame) {
    install(timeline(movies().at30, MediaTime(1, 30), 0, 40));
    EXPECT_EQ(player->rate(), 0.0f);
    ASSERT_TRUE(seekTo(MediaTime(12, 30)));
    auto frame = output->copyPixelBufferForItemTime(player->currentTime());
    ASSERT_TRUE(frame);
    EXPECT_EQ(frameNumber(*frame), 12);
    clock->advance(3 * second);
    pumpFor(30ms);
    EXPECT_EQ(player->currentTime(), MediaTime(12, 30));
    EXPECT_EQ(output->itemTimeForHostTime(output->currentHostTime()), MediaTime(12, 30));
    EXPECT_FALSE(output->hasNewPixelBufferForItemTime(player->currentTime()));

    // Pausing while playing freezes the time where it stands.
    const std::int64_t start = clock->nanoseconds();
    player->play();
    for (int k : {13, 14}) EXPECT_EQ(shownWhenDue(MediaTime(k, 30), start + frameStart30(k - 12) + 1000), k);
    player->pause();
    const MediaTime paused = player->currentTime();
    EXPECT_GE(paused, MediaTime(14, 30));
    EXPECT_LT(paused, MediaTime(15, 30));
    clock->advance(second);
    EXPECT_EQ(player->currentTime(), paused);
    EXPECT_FALSE(output->copyPixelBufferForItemTime(paused));  // frame 14 was handed out already
    EXPECT_EQ(item->droppedVideoFrameCount(), 0);
    // Negative rates cannot play: the player stays paused.
    player->setRate(-1);
    EXPECT_EQ(player->rate(), 0.0f);
    EXPECT_FALSE(item->canPlayReverse());
}

TEST_F(PlayerTest, PlaysToTheEndAndStopsThere) {
    install(timeline(movies().at30, MediaTime(1, 30), 0, 40));
    std::vector<MediaTime> times;
    player->addPeriodicTimeObserver(MediaTime(1, 60), [&](const MediaTime& time) { times.push_back(time); });
    ASSERT_TRUE(seekTo(MediaTime(38, 30)));
    player->play();
    ASSERT_TRUE(pumpUntil([&] { return item->status() == PlayerItemStatus::readyToPlay; }));
    clock->advance(2 * second);
    ASSERT_TRUE(pumpUntil([&] { return !times.empty() && times.back() == MediaTime(40, 30) && player->rate() == 0; }));
    EXPECT_EQ(player->currentTime(), item->duration());
    clock->advance(second);
    EXPECT_EQ(player->currentTime(), item->duration());
}

TEST_F(PlayerTest, ANewItemReplacesTheOldOneCleanly) {
    Timeline b = timeline(movies().at30, MediaTime(1, 30), 20, 20);  // shows source frames 20 ... 39
    install(timeline(movies().at30, MediaTime(1, 30), 0, 40, 40ms));
    std::shared_ptr<PlayerItem> firstItem = std::move(item);
    ASSERT_TRUE(seekTo(MediaTime(4, 30)));
    const std::int64_t start = clock->nanoseconds();
    player->play();
    ASSERT_TRUE(pumpUntil([&] { return output->hasNewPixelBufferForItemTime(MediaTime(7, 30)); }));
    clock->set(start + frameStart30(3));
    bool abandoned = false, abandonedFinished = true;
    player->seek(MediaTime(35, 30), [&](bool f) {
        abandoned = true;
        abandonedFinished = f;
    });

    // The controller's install: note the rate, replace, seek, play on at that rate.
    const float rate = player->rate();
    auto secondItem = PlayerItem::make(b.composition, b.video);
    secondItem->addOutput(output);
    player->replaceCurrentItem(secondItem);
    EXPECT_EQ(player->currentItem(), secondItem);
    ASSERT_TRUE(seekTo(MediaTime(2, 30)));
    player->setRate(rate);
    EXPECT_EQ(player->rate(), 1.0f);
    ASSERT_TRUE(pumpUntil([&] { return abandoned; }));
    EXPECT_FALSE(abandonedFinished);
    auto frame = output->copyPixelBufferForItemTime(player->currentTime());
    ASSERT_TRUE(frame);
    EXPECT_EQ(frameNumber(*frame), 22);

    // The old item stands still where it was and can go away while the new one plays.
    const MediaTime left = firstItem->currentTime();
    clock->advance(second / 2);
    EXPECT_EQ(firstItem->currentTime(), left);
    EXPECT_EQ(firstItem->status(), PlayerItemStatus::readyToPlay);
    std::weak_ptr<PlayerItem> gone = firstItem;
    firstItem.reset();
    EXPECT_TRUE(gone.expired());
    EXPECT_GT(player->currentTime(), MediaTime(2, 30));

    // An item can be current in one player only; a player may play nothing.
    Player other(silentOptions());
    EXPECT_THROW(other.replaceCurrentItem(secondItem), std::invalid_argument);
    player->replaceCurrentItem(nullptr);
    EXPECT_EQ(player->currentTime(), MediaTime::zero());
    EXPECT_FALSE(output->itemTimeForHostTime(output->currentHostTime()).isValid());
    other.replaceCurrentItem(secondItem);
    EXPECT_EQ(other.currentItem(), secondItem);
}

TEST_F(PlayerTest, PeriodicObserversRunOnTheMainThread) {
    install(timeline(movies().at30, MediaTime(1, 30), 0, 40));
    struct Call {
        MediaTime time;
        bool onMainThread = false;
    };
    std::vector<Call> at60, at30;
    auto record = [](std::vector<Call>& calls) {
        return [&calls](const MediaTime& time) {
            calls.push_back({time, QThread::currentThread() == QCoreApplication::instance()->thread()});
        };
    };
    const int token60 = player->addPeriodicTimeObserver(MediaTime(1, 60), record(at60));
    player->addPeriodicTimeObserver(MediaTime(1, 30), record(at30));

    ASSERT_TRUE(seekTo(MediaTime(6, 30)));
    ASSERT_TRUE(pumpUntil([&] { return !at60.empty() && at60.back().time == MediaTime(6, 30); }));
    player->play();
    for (int k = 1; k <= 10; ++k) {
        clock->advance(second / 30);
        const std::size_t before = at60.size();
        ASSERT_TRUE(pumpUntil([&] { return at60.size() > before; }));
    }
    ASSERT_TRUE(pumpUntil([&] { return !at30.empty() && at30.back().time > MediaTime(6, 30); }));
    for (const auto* calls : {&at60, &at30}) {
        for (std::size_t i = 0; i < calls->size(); ++i) {
            EXPECT_TRUE((*calls)[i].onMainThread);
            if (i > 0) {
                EXPECT_GE((*calls)[i].time, (*calls)[i - 1].time);
            }
        }
    }
    // Removed observers are not called again; paused players do not call them periodically.
    player->removeTimeObserver(token60);
    const std::size_t removedAt = at60.size();
    player->pause();
    pumpFor(30ms);
    const std::size_t pausedAt = at30.size();
    clock->advance(second);
    pumpFor(60ms);
    EXPECT_EQ(at60.size(), removedAt);
    EXPECT_EQ(at30.size(), pausedAt);
}

TEST_F(PlayerTest, WithoutAPlayingSoundDeviceThePlayerPlaysByTheHostClock) {
    FakeSoundDevice opening, refusing;
    opening.holdOpening();
    refusing.failStartWith("The sound output could not be opened.");
    struct Case {
        const char* name;
        bool silent;
        SoundDeviceFactory device;
        const char* error;  // what the player says once the device's opening ended
    };
    const std::vector<Case> cases = {
        {"silent", true, {}, ""},
        {"no device", false, [] { return std::unique_ptr<SoundDevice>(); }, "No sound output device."},
        {"the device cannot start", false, refusing.factory(), "The sound output could not be opened."},
        {"the device is still opening", false, opening.factory(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerOptions options = silentOptions();
        options.silent = c.silent;
        options.soundDevice = c.device;
        install(timeline(movies().at30, MediaTime(1, 30), 0, 40), options);
        EXPECT_EQ(player->hostClock(), clock);
        ASSERT_TRUE(pumpUntil([&] { return player->soundOutputError() == c.error; }));
        EXPECT_FALSE(player->hasSoundOutput());
        ASSERT_TRUE(seekTo(MediaTime(3, 30)));
        player->play();
        clock->advance(second);
        EXPECT_EQ(player->currentTime(), MediaTime(33, 30));
    }
    opening.letOpen();
}

TEST_F(PlayerTest, PlaysSilentlyUntilTheSoundDevicePlaysThenByItsClockWithoutAJump) {
    FakeSoundDevice device;
    device.holdOpening();
    PlayerOptions options = silentOptions();
    options.silent = false;
    options.soundDevice = device.factory();
    // The player is made, and plays, while its device is still opening.
    install(timeline(movies().at30, MediaTime(1, 30), 0, 40), options);
    EXPECT_FALSE(player->hasSoundOutput());
    ASSERT_TRUE(seekTo(MediaTime::zero()));
    player->play();
    clock->advance(second / 2);
    EXPECT_EQ(player->currentTime(), MediaTime(15, 30));

    device.letOpen();
    ASSERT_TRUE(pumpUntil([&] { return player->hasSoundOutput(); }));
    EXPECT_TRUE(player->soundOutputError().empty());
    // The device starts playing: time goes on from where it stood ...
    device.setPlayed(10'000'000);
    device.pull(480);
    EXPECT_EQ(player->currentTime(), MediaTime(15, 30));
    // ... and follows the device from then on: 0.4 s of sound heard while the host clock moved 0.2 s.
    clock->advance(second / 5);
    device.setPlayed(410'000'000);
    device.pull(480);
    EXPECT_EQ(player->currentTime(), MediaTime(27, 30));
}

TEST_F(PlayerTest, TheSystemSoundDeviceOpensInTheBackground) {
    PlayerOptions withSound = silentOptions();
    withSound.silent = false;
    install(timeline(movies().at30, MediaTime(1, 30), 0, 40), withSound);
    ASSERT_TRUE(pumpUntil([&] { return player->hasSoundOutput() || !player->soundOutputError().empty(); }));
    if (player->hasSoundOutput()) GTEST_SKIP() << "a sound server is running here";
    ASSERT_TRUE(seekTo(MediaTime(3, 30)));
    player->play();
    clock->advance(second);
    EXPECT_EQ(player->currentTime(), MediaTime(33, 30));
}

TEST_F(PlayerTest, WithASoundDeviceTheStreamRunsAndClocksPlayback) {
    std::atomic<std::int64_t> rendered = 0;
    std::atomic<bool> contiguous = true;
    AudioOutput output(HostClock::system(), [&](std::int64_t first, float* out, std::int64_t frames) {
        if (rendered != 0 && first != rendered) contiguous = false;
        std::fill(out, out + 2 * frames, 0.0f);
        rendered = first + frames;
    });
    ASSERT_TRUE(pumpUntil([&] { return output.status() != AudioOutput::Status::opening; }));
    if (!output.isOpen()) GTEST_SKIP() << "no sound device: " << output.errorMessage();
    EXPECT_TRUE(output.errorMessage().empty());
    // Once the device plays, it pulls blocks one after another and its clock never runs backwards.
    ASSERT_TRUE(pumpUntil([&] { return rendered > 0; }));
    std::int64_t last = 0;
    const std::int64_t startedAt = output.clockNanosecondsAtHost(HostClock::system()->nanoseconds());
    ASSERT_TRUE(pumpUntil([&] {
        const std::int64_t now = output.clockNanosecondsAtHost(HostClock::system()->nanoseconds());
        EXPECT_GE(now, last);
        last = now;
        return now > startedAt + second / 10;
    }));
    EXPECT_TRUE(contiguous);
    EXPECT_GT(output.framesRendered(), 0);

    Player withSound;
    ASSERT_TRUE(pumpUntil([&] { return withSound.hasSoundOutput(); }));
    Timeline t = timeline(movies().at30, MediaTime(1, 30), 0, 40);
    withSound.replaceCurrentItem(PlayerItem::make(t.composition, t.video));
    ASSERT_TRUE(seekAndWait(withSound, MediaTime::zero()));
    withSound.play();
    ASSERT_TRUE(pumpUntil([&] { return withSound.currentTime() > MediaTime(3, 30); }));
}

TEST_F(PlayerTest, SoundFollowsTimeRateAndMix) {
    // Track 1 ramps (sample i is i / 48000), track 2 holds 0.5; one second each.
    TempDir dir;
    std::vector<float> ramp(2 * 48000), level(2 * 48000, 0.5f);
    for (int i = 0; i < 48000; ++i) ramp[2 * i] = ramp[2 * i + 1] = static_cast<float>(i) / 48000.0f;
    writeCAFFloat(dir.file("ramp.caf"), ramp);
    writeCAFFloat(dir.file("level.caf"), level);
    auto composition = std::make_shared<Composition>();
    for (const char* name : {"ramp.caf", "level.caf"}) {
        const AssetTrack sound = *MediaAsset::open(dir.file(name))->firstTrack(MediaType::audio);
        composition->addTrack(MediaType::audio).insertTimeRange(sound.timeRange, dir.file(name), sound, MediaTime::zero());
    }
    // A device that opens and never plays: the clock stays the host clock and
    // the test pulls the sound itself, as the device would.
    FakeSoundDevice device;
    PlayerOptions options = silentOptions();
    options.silent = false;
    options.soundDevice = device.factory();
    install(PlayerItem::make(composition), options);
    EXPECT_EQ(item->status(), PlayerItemStatus::readyToPlay);

    // Device frame k is heard at host time k / 48000 s. A pull is repeated
    // until the item's sound for it has been read ahead (a pull never waits).
    auto& core = *item->core();
    std::vector<float> out(2 * 480);
    auto render = [&](std::int64_t deviceFrame) {
        ASSERT_TRUE(pumpUntil([&] {
            const std::int64_t underruns = core.soundUnderrunCount();
            core.renderAudio(deviceFrame, out.data(), 480);
            return core.soundUnderrunCount() == underruns;
        }));
    };
    const std::int64_t anchorFrame = clock->nanoseconds() * 48000 / second;
    render(anchorFrame);
    EXPECT_EQ(out[0], 0.0f);  // paused: silence

    item->setAudioMix(AudioMix{{{2, 0.0f}}});
    clock->set(anchorFrame * second / 48000);
    player->play();
    render(anchorFrame + 4800);  // 0.1 s into the item
    EXPECT_NEAR(out[0], 4800 / 48000.0f, 1e-6);
    EXPECT_NEAR(out[2 * 100 + 1], 4900 / 48000.0f, 1e-6);
    render(anchorFrame + 5280);  // the next block joins on
    EXPECT_NEAR(out[0], 5280 / 48000.0f, 1e-6);

    // A new mix is heard from the next block on, without a rebuild.
    item->setAudioMix(AudioMix{{{1, 0.0f}, {2, 2.0f}}});
    render(anchorFrame + 5760);
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    item->setAudioMix(AudioMix{});  // tracks without an entry play at 1
    render(anchorFrame + 6240);
    EXPECT_NEAR(out[0], 0.5f + 6240 / 48000.0f, 1e-6);

    // Twice the speed: the ramp rises twice as fast; four times: silence.
    player->seek(MediaTime(1, 2));
    item->setAudioMix(AudioMix{{{2, 0.0f}}});
    const std::int64_t now = clock->nanoseconds() * 48000 / second;
    player->setRate(2);
    render(now);
    EXPECT_NEAR(out[0], 0.5f, 1e-5);
    EXPECT_NEAR(out[2 * 10], (24000 + 20) / 48000.0f, 1e-5);
    player->setRate(4);
    render(now + 480);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[2 * 479], 0.0f);
}

TEST_F(PlayerTest, ItemsOfFilesAndItemsThatCannotPlay) {
    // A file plays as it is, on its own frame grid.
    install(PlayerItem::make(MediaAsset::open(movies().atNTSC)));
    EXPECT_EQ(item->duration(), MediaTime(1001 * 30, 30000));
    ASSERT_TRUE(seekTo(MediaTime(1001 * 7, 30000)));
    auto frame = output->copyPixelBufferForItemTime(player->currentTime());
    ASSERT_TRUE(frame);
    EXPECT_EQ(frameNumber(*frame), 7);
    EXPECT_EQ(item->status(), PlayerItemStatus::readyToPlay);

    Timeline t = timeline(movies().at30, MediaTime(1, 30), 0, 40);
    struct Case {
        std::shared_ptr<PlayerItem> item;
        const char* message;
    };
    auto noCompositor = std::make_shared<VideoComposition>(*t.video);
    noCompositor->compositor.reset();
    auto noSize = std::make_shared<VideoComposition>(*t.video);
    noSize->renderWidth = 0;
    auto noStep = std::make_shared<VideoComposition>(*t.video);
    noStep->frameDuration = MediaTime::invalid();
    const std::vector<Case> cases = {
        {PlayerItem::make(t.composition, noCompositor), "The video composition has no compositor."},
        {PlayerItem::make(t.composition, noSize), "The video composition has no render size."},
        {PlayerItem::make(t.composition, noStep), "The video composition has no frame duration."},
        {PlayerItem::make(t.composition), "The composition has video tracks but no video composition."},
        {PlayerItem::make(std::shared_ptr<const Composition>{}), "The player item has no composition."},
        {PlayerItem::make(std::shared_ptr<const MediaAsset>{}), "The player item has no file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(c.item->status(), PlayerItemStatus::failed);
        EXPECT_EQ(c.item->errorMessage(), c.message);
        player->replaceCurrentItem(c.item);
        bool done = false, finished = true;
        player->seek(MediaTime(1, 30), [&](bool f) {
            done = true;
            finished = f;
        });
        ASSERT_TRUE(pumpUntil([&] { return done; }));
        EXPECT_FALSE(finished);
        player->play();
        EXPECT_EQ(player->rate(), 0.0f);
        EXPECT_EQ(player->currentTime(), MediaTime::zero());
        player->pause();
    }
}

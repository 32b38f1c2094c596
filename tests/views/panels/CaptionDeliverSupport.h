#pragma once
// Shared pieces of the CAPTIONS and DELIVER panel tests: one QApplication
// (offscreen), settings in a file of each test's own, the controller fixture
// on a manual scheduler, projects with captions, a render queue whose
// exports the test steers, and ways to wait for the queue's thread.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/delivery/RenderQueue.h"
#include "tests/editor/EditorTestSupport.h"
#include "widgets/TAVOSettings.h"
#include "tests/views/panels/PanelTestFixture.h"

namespace orv::capdeliver {

// `count` captions of `length` frames, one every `every` frames from frame 0,
// texts "Line 0", "Line 1", ...
inline SharedList<Caption> captions(int count, std::int64_t length = 30, std::int64_t every = 40) {
    std::vector<Caption> made;
    for (int i = 0; i < count; ++i) {
        Caption c;
        c.start = i * every;
        c.end = c.start + length;
        c.text = "Line " + std::to_string(i);
        made.push_back(c);
    }
    return SharedList<Caption>(std::move(made));
}

// A project whose sequence (at `rate`) lasts `frames` frames and holds `captionList`.
inline Project captionProject(SharedList<Caption> captionList, std::int64_t frames = 100000, FrameRate rate = {30, 1}) {
    Project project = testing::projectWithClip(frames, rate);
    project.active().captions = std::move(captionList);
    return project;
}

// The panel fixture with the captions of the active sequence and a way to wait.
class PanelTest : public panelstest::SettingsPanelTest {
protected:
    const SharedList<Caption>& liveCaptions() const { return model->project().active().captions; }

    // Runs Qt events until `done` holds; false after the guard.
    static bool waitUntil(const std::function<bool()>& done, std::chrono::seconds guard = std::chrono::seconds(120)) {
        const auto deadline = std::chrono::steady_clock::now() + guard;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
};

// A render queue whose exports report `progress` once, then wait until
// released, then finish or fail ("the disk is full"); a cancel request
// ends them as cancelled.
class SteeredQueue {
public:
    std::atomic<double> progress = 0.4267;
    std::atomic<bool> release = false;
    std::atomic<bool> fail = false;
    std::unique_ptr<RenderQueue> queue = std::make_unique<RenderQueue>(
        [this](const RenderJob&, const Exporter::Progress& report) {
            if (!report(progress)) throw ExportError::cancelled();
            while (!release) {
                if (!report(progress)) throw ExportError::cancelled();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            if (fail) throw ExportError::failed("the disk is full");
        });
    ~SteeredQueue() {
        release = true;
        queue.reset();
    }
};

// A job of the sequence of `project` to `file`, not yet queued.
inline RenderJobPtr makeJob(const Project& project, const std::string& file, const char* presetID = "yt1080") {
    const ExportPreset preset = *ExportPreset::withID(presetID);
    return std::make_shared<RenderJob>(project.active().name + " → " + preset.name, preset, "/tmp/" + file, project,
                                       project.active());
}

}  // namespace orv::capdeliver

#pragma once
// Shared pieces of the driver tests (files, import, proxies, export,
// archive, relink, captions, voice-over): a fresh temporary folder per test
// for its files, the test program's own support folder (never the user's)
// without autosave records, small media made at test time, and ways to let
// background work finish.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QImage>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/AudioCache.h"
#include "model/AppFolders.h"
#include "tests/editor/EditorTestSupport.h"
#include "tools/media/Synthetic.h"

namespace orv::testing {

class DriverTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        std::string pattern = (std::filesystem::temp_directory_path() / "orv-drivers-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        // The support folder stays the test program's own (EditorTest): caches
        // of the whole process remember files there. Autosave records start afresh.
        std::filesystem::remove_all(AppFolders::sub("Autosave"));
    }
    void TearDown() override {
        EditorTest::TearDown();
        std::error_code ignored;
        std::filesystem::permissions(dir, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(dir, ignored);
    }

    // Runs the queued jobs (and what they queue) and what they posted back.
    void runJobs() {
        while (jobQueue->size() > 0 || scheduler->runPosted() > 0) jobQueue->runAll();
    }

    // Lets threads of their own (thumbnails, the render queue, the
    // recogniser) finish: runs posted work and Qt events until `done` holds.
    // False after the hang guard.
    bool waitUntil(const std::function<bool()>& done, std::chrono::seconds guard = std::chrono::seconds(120)) {
        const auto deadline = std::chrono::steady_clock::now() + guard;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            QCoreApplication::processEvents();
            runJobs();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    std::filesystem::path file(const std::string& name, const std::string& bytes = "not media") {
        const std::filesystem::path path = dir / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // A small movie with a tone.
    std::filesystem::path movie(const std::string& name, int width = 320, int height = 180, int frames = 15) {
        Synthetic::VideoSpec spec;
        spec.width = width;
        spec.height = height;
        spec.frames = frames;
        const std::filesystem::path path = dir / name;
        std::filesystem::create_directories(path.parent_path());
        return Synthetic::movie(spec, path, true);
    }

    // A mono 16-bit WAV file of a 440 Hz tone.
    std::filesystem::path sound(const std::string& name, double seconds = 0.5) {
        Synthetic::VideoSpec spec;
        spec.frames = static_cast<int>(seconds * spec.fps);
        const auto bytes = AudioCache::wavData(Synthetic::sound(spec), 48000);
        return file(name, std::string(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    }

    // A flat grey PNG picture.
    std::filesystem::path picture(const std::string& name, int width = 64, int height = 48) {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::gray);
        const std::filesystem::path path = dir / name;
        std::filesystem::create_directories(path.parent_path());
        image.save(QString::fromStdString(path.string()), "PNG");
        return path;
    }

    // The alert the controller raised last (its title), or "" for none.
    std::string alertTitle() const { return model->alert() ? model->alert()->title : ""; }

    std::filesystem::path dir;
};

}  // namespace orv::testing

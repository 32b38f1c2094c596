#pragma once
// Shared pieces of the timeline tests: one QApplication (offscreen), settings
// in a temporary file, the controller fixture of the editor tests, a project
// builder, and a panel shown offscreen with pointer helpers in points.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <string>

#include "tests/editor/EditorTestSupport.h"
#include "views/timeline/TimelineMediaCache.h"
#include "views/timeline/TimelinePanel.h"
#include "views/timeline/TimelineState.h"
#include "views/timeline/TracksCanvas.h"
#include "widgets/TAVOSettings.h"
#include "tests/TestApplication.h"

namespace orv::timelinetest {

inline void ensureApplication() {
    orv::testing::makeTestApplication<QApplication>("views_timeline_tests");
}

// Canvas media with nothing cached and nothing asked for.
class NoMedia final : public CanvasMedia {
public:
    const std::vector<QImage>& strip(const MediaItem&, int) override { return none_; }
    const std::vector<float>* peaks(const MediaItem&) override { return nullptr; }
    bool offline(const MediaItem&) override { return false; }

private:
    std::vector<QImage> none_;
};

inline Clip colourClip(std::string name, std::int64_t start, std::int64_t duration, RGBA colour = {0.8, 0.2, 0.2, 1}) {
    Clip c;
    c.name = std::move(name);
    c.source = ClipSource::color(colour);
    c.start = start;
    c.duration = duration;
    return c;
}

// A media clip with room to trim and slip: its source is 1,000 frames long.
inline Clip mediaClip(const MediaItem& item, std::string name, std::int64_t start, std::int64_t duration,
                      std::int64_t sourceIn = 100) {
    Clip c;
    c.name = std::move(name);
    c.source = ClipSource::media(item.id);
    c.start = start;
    c.duration = duration;
    c.sourceIn = sourceIn;
    c.sourceLimit = 1000;
    return c;
}

inline MediaItem movieItem(std::string name = "movie.mov", std::string path = "/nonexistent/movie.mov") {
    MediaItem item;
    item.name = std::move(name);
    item.path = std::move(path);
    item.kind = MediaKind::video;
    item.duration = 1000.0 / 30;
    item.width = 1920;
    item.height = 1080;
    item.hasVideo = true;
    return item;
}

// A sequence with V1, V2, A1, A2 (the default one), at 30 fps.
inline Project emptyProject() {
    Project project = EditorModel::defaultProject();
    OrvSequence seq;
    seq.name = "Main";
    project.sequences = {seq};
    project.activeSequenceID = seq.id;
    return project;
}

// The controller fixture with a panel: settings in a temporary file, the
// panel shown offscreen at 1400 x 400 points.
class PanelTest : public orv::testing::EditorTest {
protected:
    void SetUp() override {
        ensureApplication();
        orv::testing::EditorTest::SetUp();
        ASSERT_TRUE(folder_.isValid());
        TAVOSettings::shared().setStore(
            std::make_unique<QSettings>(folder_.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat));
    }
    void TearDown() override {
        panel.reset();
        orv::testing::EditorTest::TearDown();
    }

    TimelinePanel& showPanel(Project project, bool compact = false) {
        makeBuilt(std::move(project));
        panel = std::make_unique<TimelinePanel>(*model, compact, nullptr, &media);
        panel->resize(1400, 400);
        panel->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
        QCoreApplication::processEvents();
        return *panel;
    }

    TracksCanvas& canvas() { return *panel->canvas(); }
    // A point of the canvas in its own points (zoom 1: pixels).
    static QPoint at(double x, double y) { return QPoint(static_cast<int>(x), static_cast<int>(y)); }
    // The middle of a row of the current geometry.
    double rowMiddle(TrackRef ref) const {
        for (const TLRow& row : panel->timelineGeometry().rows)
            if (row.ref == ref) return row.y + row.h / 2;
        ADD_FAILURE() << "no row";
        return 0;
    }

    // A left-button drag on the canvas from `from` to `to` through one move.
    void dragCanvas(QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = {}) {
        QTest::mousePress(&canvas(), Qt::LeftButton, modifiers, from);
        QTest::mouseMove(&canvas(), QPoint((from.x() + to.x()) / 2, (from.y() + to.y()) / 2));
        QTest::mouseMove(&canvas(), to);
        QTest::mouseRelease(&canvas(), Qt::LeftButton, modifiers, to);
    }
    void clickCanvas(QPoint at, Qt::KeyboardModifiers modifiers = {}) {
        QTest::mouseClick(&canvas(), Qt::LeftButton, modifiers, at);
    }

    std::string undoName() const {
        return model->history().undo.empty() ? std::string() : model->history().undo.back().name;
    }
    std::size_t undoCount() const { return model->history().undo.size(); }

    const OrvSequence& seq() const { return model->project().active(); }
    const Clip& clipOn(TrackRef ref, std::size_t index) const { return seq().track(ref)->clips[index]; }

    NoMedia media;
    std::unique_ptr<TimelinePanel> panel;

private:
    QTemporaryDir folder_;
};

inline constexpr TrackRef V1{TrackKind::video, 0};
inline constexpr TrackRef V2{TrackKind::video, 1};
inline constexpr TrackRef A1{TrackKind::audio, 0};
inline constexpr TrackRef A2{TrackKind::audio, 1};

}  // namespace orv::timelinetest

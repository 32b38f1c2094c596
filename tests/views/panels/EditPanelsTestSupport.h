#pragma once
// Shared pieces of the EDIT panel tests: one QApplication for the program
// (offscreen), the editor fixture on a manual scheduler, and a 1920 × 1080
// project at 30 fps holding a linked movie pair, a title, a colour clip and
// a nested-sequence clip.
#include <gtest/gtest.h>

#include <QApplication>

#include <string>
#include <vector>

#include "editor/EditorModel.h"
#include "tests/editor/ActionTestSupport.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/views/panels/PanelTestFixture.h"

namespace orv::panelstest {

// The undo names, oldest first.
inline std::vector<std::string> undoNames(const EditorModel& m) {
    std::vector<std::string> names;
    for (const UndoStep& step : m.history().undo) names.push_back(step.name);
    return names;
}

// V1: movie 0-100 (linked to its sound on A1), title 100-190; V2: colour 0-60.
struct EditProject {
    Project project = Project::makeNew();
    MediaItem movie = orv::testing::movieItem("Interview.mov", 60);
    Uuid picture, sound, title, color;
};

inline EditProject editProject() {
    EditProject e;
    OrvSequence& s = e.project.active();
    e.project.media.push_back(e.movie);
    const Uuid link = Uuid::make();
    Clip picture = orv::testing::clipOf(e.movie, 0, 100, 0, link);
    Clip sound = orv::testing::clipOf(e.movie, 0, 100, 0, link);
    Clip title;
    title.name = "Title";
    title.source = ClipSource::title(TitleSpec{});
    title.start = 100;
    title.duration = 90;
    Clip color = orv::testing::colorClip(0, 60, "Colour");
    e.picture = picture.id;
    e.sound = sound.id;
    e.title = title.id;
    e.color = color.id;
    s.video[0].clips.push_back(picture);
    s.video[0].clips.push_back(title);
    s.audio[0].clips.push_back(sound);
    s.video[1].clips.push_back(color);
    return e;
}

class PanelTest : public orv::testing::EditorTest {
protected:
    void SetUp() override {
        ensureWidgetApplication();
        EditorTest::SetUp();
    }

    EditorModel& makeEdit() {
        edit = editProject();
        return makeBuilt(edit.project);
    }
    Clip live(const Uuid& id) const { return *model->project().active().clip(id); }
    // Lets the coalescing window of the edit wrapper pass.
    void waitPastCoalescing() { scheduler->advance(1.1); }

    EditProject edit;
};

}  // namespace orv::panelstest

#include <QDir>
#include <QImage>
#include <QWidget>

namespace orv::panelstest {

// Lets pending layouts run: each level of nested layouts posts the next one's request.
inline void settle() {
    for (int pass = 0; pass < 5; ++pass) QCoreApplication::processEvents();
}

// Keeps a grab of `w` as <name>.png when ORV_PANELS_GALLERY names a folder,
// for a person to look at; returns the grab.
inline QImage keepGrab(QWidget& w, const QString& name) {
    settle();
    const QImage image = w.grab().toImage();
    const QString folder = qEnvironmentVariable("ORV_PANELS_GALLERY");
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        image.save(QDir(folder).filePath(name + QStringLiteral(".png")));
    }
    return image;
}

}  // namespace orv::panelstest

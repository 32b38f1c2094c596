#pragma once
// Shared pieces of the panel tests: one QApplication (offscreen), settings
// of each test's own, the editor controller fixture on a manual scheduler,
// a project with linked picture and sound clips, and mouse helpers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QSettings>
#include <QTemporaryDir>

#include <memory>

#include "tests/editor/EditorTestSupport.h"
#include "widgets/TAVOSettings.h"
#include "tests/views/panels/PanelTestFixture.h"

namespace orv::audiocolortest {

using PanelTest = panelstest::SettingsPanelTest;

// V1 holds a 100-frame picture clip "Shot" at 0 linked to a sound clip
// "Shot Sound" on A1; A2 holds "Music" from 50 for 200 frames. 30 fps.
struct SoundProject {
    Project project;
    Uuid picture;
    Uuid sound;
    Uuid music;
};
inline SoundProject soundProject(FrameRate rate = {30, 1}) {
    SoundProject made;
    made.project = EditorModel::defaultProject();
    OrvSequence& s = made.project.active();
    s.rate = rate;
    const Uuid link = Uuid::make();
    Clip picture;
    picture.name = "Shot";
    picture.source = ClipSource::color(RGBA{0.5, 0.5, 0.5, 1});
    picture.duration = 100;
    picture.linkID = link;
    Clip sound = picture;
    sound.id = Uuid::make();
    sound.name = "Shot Sound";
    Clip music;
    music.name = "Music";
    music.start = 50;
    music.duration = 200;
    s.video[0].clips.push_back(picture);
    s.audio[0].clips.push_back(sound);
    s.audio[1].clips.push_back(music);
    made.picture = picture.id;
    made.sound = sound.id;
    made.music = music.id;
    return made;
}

// Sends one mouse event with explicit buttons.
inline void mouse(QWidget* w, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent event(type, at, w->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &event);
}

// A press at `from`, `steps` moves to `to` and a release there.
inline void drag(QWidget* w, QPointF from, QPointF to, int steps = 8) {
    mouse(w, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    for (int i = 1; i <= steps; ++i)
        mouse(w, QEvent::MouseMove, from + (to - from) * i / steps, Qt::NoButton, Qt::LeftButton);
    mouse(w, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

}  // namespace orv::audiocolortest

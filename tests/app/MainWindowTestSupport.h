#pragma once
// The whole main window with every view plugged in, over the controller
// fixture: a small project (a picture clip linked with its sound, music, a
// title) or, when ORV_LAYOUT_PROJECT names one, that project file.
#include <QApplication>
#include <QTest>

#include "editor/EditorModel.h"
#include "engine/AudioCache.h"
#include "shell/ExportBadge.h"
#include "shell/MainWindow.h"
#include "shell/OrvAppDelegate.h"
#include "shell/Workspaces.h"
#include "tests/views/panels/AudioColorTestSupport.h"
#include "views/panels/AudioColorRegistration.h"
#include "views/panels/CaptionsDeliverRegistration.h"
#include "views/panels/EditPanels.h"
#include "views/timeline/TimelineRegistration.h"
#include "views/viewers/RegisterViewers.h"
#include "widgets/GlassPanel.h"
#include "widgets/TAVOSettings.h"

namespace orv::apptest {

class MainWindowTest : public audiocolortest::PanelTest {
protected:
    void SetUp() override {
        audiocolortest::PanelTest::SetUp();
        WorkspaceRegistry::clear();
        registerViewers();
        registerTimeline();
        registerCaptionsAndDeliver();
        registerEditPanels();
        registerAudioAndColorWorkspaces();
        const QString project = qEnvironmentVariable("ORV_LAYOUT_PROJECT");
        if (project.isEmpty()) {
            audiocolortest::SoundProject made = audiocolortest::soundProject();
            made.project.active().name = "Sample Edit";
            Clip title;
            title.name = "Title";
            title.source = ClipSource::title(TitleSpec{});
            title.start = 0;
            title.duration = 60;
            made.project.active().video[1].clips.push_back(title);
            makeBuilt(made.project);
            picture = made.picture;
            sound = made.sound;
            music = made.music;
            titleClip = title.id;
            model->setSelection({made.sound});
        } else {
            makeBuilt(EditorModel::defaultProject());
            model->open(project.toStdString());
            finishBuild(0);
            // The bin draws the sound files' waveforms from the cache: fill it first.
            for (const MediaItem& item : model->project().media)
                if (item.kind == MediaKind::audio) AudioCache::shared().peaks(item);
            // Its first picture and first sound clip stand for the small project's.
            const OrvSequence& seq = model->seq();
            for (const Track& track : seq.video)
                if (picture.isNil() && !track.clips.empty()) picture = track.clips.front().id;
            for (const Track& track : seq.audio)
                if (sound.isNil() && !track.clips.empty()) sound = track.clips.front().id;
            music = sound;
            if (!sound.isNil()) model->setSelection({sound});
        }
        delegate = std::make_unique<OrvAppDelegate>(LaunchPlan{});
        openWindow();
    }
    // A new main window, as the application opens it with the stored zoom.
    void openWindow() {
        window.reset();
        window = std::make_unique<MainWindow>(*model, *delegate, sharedRenderQueue());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override {
        window.reset();
        delegate.reset();
        WorkspaceRegistry::clear();
        TAVOSettings::shared().setZoom(1.0);
        audiocolortest::PanelTest::TearDown();
    }

    // The window with its content (below the menu bar) `content` large.
    void showAt(QSize content) {
        window->resize(content.width(), content.height() + window->menuWidget()->sizeHint().height());
        QApplication::processEvents();
    }

    void keep(const QString& name) {
        QApplication::processEvents();
        const QString folder = qEnvironmentVariable("ORV_PANELS_GALLERY");
        if (!folder.isEmpty()) window->grab().toImage().save(folder + u'/' + name + QStringLiteral(".png"));
    }

    // The panels of the workspace shown now.
    QList<TARoundedPanel*> panels() const {
        QList<TARoundedPanel*> shown;
        for (TARoundedPanel* panel : window->findChildren<TARoundedPanel*>())
            if (panel->isVisible()) shown.append(panel);
        return shown;
    }

    std::unique_ptr<OrvAppDelegate> delegate;
    std::unique_ptr<MainWindow> window;
    Uuid picture, sound, music, titleClip;
};

}  // namespace orv::apptest

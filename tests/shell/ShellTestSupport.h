#pragma once
// The shell's widget tests: one QApplication for the program (offscreen), a
// controller on a manual scheduler with a scripted host (EditorTest), the
// shared settings and the support folder in temporary folders of each test,
// the kit installed as the application installs it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <memory>

#include "model/AppFolders.h"
#include "shell/OrvanelApp.h"
#include "tests/editor/EditorTestSupport.h"
#include "widgets/TAVOSettings.h"
#include "tests/TestApplication.h"

namespace orv::shelltest {

inline void ensureWidgetsApplication() {
    if (auto* app = orv::testing::makeTestApplication<QApplication>("shell_tests")) OrvanelApp::applyLook(*app);
}

class ShellTest : public orv::testing::EditorTest {
protected:
    void SetUp() override {
        ensureWidgetsApplication();
        EditorTest::SetUp();
        ASSERT_TRUE(folder.isValid());
        AppFolders::baseOverride() = std::filesystem::path(folder.filePath(QStringLiteral("Support")).toStdString());
        TAVOSettings::shared().setStore(
            std::make_unique<QSettings>(folder.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat));
        OrvanelApp::installKit();
    }
    void TearDown() override {
        if (EditorModel::shared() == model.get()) EditorModel::setShared(nullptr);
        EditorTest::TearDown();
    }

    // A controller published as the shared one, as the application has it.
    EditorModel& makeShared(Project project = orv::testing::projectWithClip()) {
        EditorModel& m = make(std::move(project));
        EditorModel::setShared(&m);
        return m;
    }

    QTemporaryDir folder;
};

}  // namespace orv::shelltest

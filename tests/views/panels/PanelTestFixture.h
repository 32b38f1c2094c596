#pragma once
// The fixtures every panel test builds on: the test program's QApplication
// (offscreen) and the editor controller fixture with settings in a file of
// each test's own, so no test reads or changes the user's settings.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

#include "tests/TestApplication.h"
#include "tests/editor/EditorTestSupport.h"
#include "widgets/TAVOSettings.h"

namespace orv::panelstest {

inline void ensureWidgetApplication() { orv::testing::makeTestApplication<QApplication>("views_panels_tests"); }

// The controller fixture with a QApplication and settings in a file of the test's own.
class SettingsPanelTest : public orv::testing::EditorTest {
protected:
    void SetUp() override {
        ensureWidgetApplication();
        EditorTest::SetUp();
        ASSERT_TRUE(settingsFolder_.isValid());
        TAVOSettings::shared().setStore(std::make_unique<QSettings>(
            settingsFolder_.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat));
    }

    // The names of the undo steps, oldest first.
    std::vector<std::string> undoNames() const {
        std::vector<std::string> names;
        for (const UndoStep& step : model->history().undo) names.push_back(step.name);
        return names;
    }

private:
    QTemporaryDir settingsFolder_;
};

}  // namespace orv::panelstest

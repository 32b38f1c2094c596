#pragma once
// One QApplication for the whole test program (offscreen unless a platform
// is set), a fixture that points the shared settings at a temporary file,
// and helpers for grabs.
#include "widgets/TAVOSettings.h"
#include "widgets/TAVOTheme.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QSettings>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>

namespace orv::widgetstest {

inline void ensureApplication() {
    static const bool ready = [] {
        if (!QCoreApplication::instance()) {
            if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
            static int argc = 1;
            static char name[] = "widgets_tests";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv);  // lives until the process ends
        }
        return true;
    }();
    (void)ready;
}

// Every test starts with empty settings in a file of its own.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ensureApplication();
        ASSERT_TRUE(folder_.isValid());
        TAVOSettings::shared().setStore(
            std::make_unique<QSettings>(folder_.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat));
        TAVOThemes::clearExtrasForTesting();
    }
    void TearDown() override { TAVOThemes::clearExtrasForTesting(); }

    TAVOSettings& settings() { return TAVOSettings::shared(); }

private:
    QTemporaryDir folder_;
};

inline QImage grabImage(QWidget& w) { return w.grab().toImage().convertToFormat(QImage::Format_ARGB32); }

// How many pixels differ between two images of one size.
inline int differingPixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return a.width() * a.height() + b.width() * b.height();
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) ++count;
    return count;
}

// Saves a grab for a person to look at when ORV_WIDGETS_GALLERY names a folder.
inline void keepForViewing(const QImage& image, const QString& name) {
    const QString folder = qEnvironmentVariable("ORV_WIDGETS_GALLERY");
    if (!folder.isEmpty()) image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

}  // namespace orv::widgetstest

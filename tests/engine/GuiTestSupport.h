#pragma once
// One QGuiApplication for a whole test program (titles and captions need
// fonts; the platform is offscreen under ctest). Safe to call from every
// suite's SetUp: the first call makes the application, later calls find it.
#include <QCoreApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include "tests/TestApplication.h"

namespace orv::guitest {

inline void ensureGuiApplication() {
    static const bool ready = [] {
        orv::testing::makeTestApplication<QGuiApplication>("engine_tests");
        // A known face for stable pixels.
        QFontDatabase::addApplicationFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
        QFontDatabase::addApplicationFont("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
        return true;
    }();
    (void)ready;
}

}  // namespace orv::guitest

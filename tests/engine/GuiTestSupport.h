#pragma once
// One QGuiApplication for a whole test program (titles and captions need
// fonts; the platform is offscreen under ctest). Safe to call from every
// suite's SetUp: the first call makes the application, later calls find it.
#include <QCoreApplication>
#include <QFontDatabase>
#include <QGuiApplication>

namespace orv::guitest {

inline void ensureGuiApplication() {
    static const bool ready = [] {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "engine_tests";
            static char* argv[] = {name, nullptr};
            new QGuiApplication(argc, argv);  // lives until the process ends
        }
        // A known face for stable pixels.
        QFontDatabase::addApplicationFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
        QFontDatabase::addApplicationFont("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
        return true;
    }();
    (void)ready;
}

}  // namespace orv::guitest

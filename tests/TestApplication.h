#pragma once
// The one Qt application object of a test program, made on first use and
// kept until the process ends (objects of static fixtures may outlive main).
// Without a platform named in QT_QPA_PLATFORM, windows go offscreen.
// Main thread only.
#include <QCoreApplication>
#include <QtGlobal>

#include <string>

namespace orv::testing {

// A new App (QCoreApplication, QGuiApplication or QApplication) named
// `programName`; null when the program already has an application object.
template <class App>
App* makeTestApplication(const char* programName) {
    if (QCoreApplication::instance()) return nullptr;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static std::string name = programName;  // Qt keeps argv for the application's life
    static char* argv[] = {name.data(), nullptr};
    return new App(argc, argv);
}

}  // namespace orv::testing

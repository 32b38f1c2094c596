#pragma once
// Runs the orvanel executable (or xvfb-run with it) in a private home, so the
// tool modes never touch the user's folders; gives its status and output lines.
#include "tests/NoSessionBus.h"
#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <filesystem>

namespace orv::modetest {

struct Finished {
    int status = -1;  // -1: did not start, crashed or timed out
    QStringList lines;
    QString errors;
};

inline Finished runOrvanel(const QStringList& arguments, const std::filesystem::path& home, bool underXvfb = false,
                           int timeoutMs = 900'000) {
    const QString h = QString::fromStdString(home.string());
    QDir().mkpath(h + "/.local/share");
    QDir().mkpath(h + "/.config");
    QDir().mkpath(h + "/runtime");
    QFile::setPermissions(h + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", h);
    env.insert("XDG_DATA_HOME", h + "/.local/share");
    env.insert("XDG_CONFIG_HOME", h + "/.config");
    env.insert("XDG_RUNTIME_DIR", h + "/runtime");
    test::withoutSessionBus(env);
    QProcess run;
    if (underXvfb) {
        env.remove("QT_QPA_PLATFORM");
        run.setProgram("xvfb-run");
        run.setArguments(QStringList{"-a", "-s", "-screen 0 1920x1200x24", ORV_EXECUTABLE} + arguments);
    } else {
        run.setProgram(ORV_EXECUTABLE);
        run.setArguments(arguments);
    }
    run.setProcessEnvironment(env);
    run.start();
    Finished finished;
    if (!run.waitForStarted() || !run.waitForFinished(timeoutMs)) {
        // What it printed before it stopped answering says where it hung.
        run.kill();
        run.waitForFinished();
        finished.errors = QStringLiteral("did not finish within %1 s; it printed:\n").arg(timeoutMs / 1000) +
                          QString::fromUtf8(run.readAllStandardError());
        finished.lines = QString::fromUtf8(run.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        return finished;
    }
    finished.errors = QString::fromUtf8(run.readAllStandardError());
    finished.lines = QString::fromUtf8(run.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    finished.status = run.exitStatus() == QProcess::NormalExit ? run.exitCode() : -1;
    return finished;
}

}  // namespace orv::modetest

#pragma once
// The real executable run end to end under Xvfb, as a user on a new machine
// would start it: a home of the test's own (HOME, the XDG data, config and
// runtime folders and a temporary folder, so the support folder starts empty
// and the user's own folders are never touched), no session bus, a 1920 × 1200 screen, and the X
// driver that waits for the window, optionally for a file, optionally holds
// the window open, then closes it as a window manager's close button does.
#include "tests/NoSessionBus.h"
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "model/Project.h"
#include "tools/media/Synthetic.h"

namespace orv::endtoend {

class PrivateHome {
public:
    PrivateHome() {
        home = folder.filePath(QStringLiteral("home"));
        data = home + QStringLiteral("/.local/share");
        config = home + QStringLiteral("/.config");
        runtime = folder.filePath(QStringLiteral("runtime"));
        tmp = folder.filePath(QStringLiteral("tmp"));
        for (const QString& d : {data, config, runtime, tmp}) QDir().mkpath(d);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    bool isValid() const { return folder.isValid(); }
    // A path inside the test's temporary folder (beside the home).
    std::filesystem::path path(const QString& name) const { return folder.filePath(name).toStdString(); }
    // The desktop's recent documents list, written once a project is opened.
    QString recentList() const { return data + QStringLiteral("/recently-used.xbel"); }
    QString supportFolder() const { return data + QStringLiteral("/TAVO Orvanel"); }

    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_DATA_HOME"), data);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        env.insert(QStringLiteral("TMPDIR"), tmp);
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        test::withoutSessionBus(env);
        return env;
    }

    QTemporaryDir folder;
    QString home, data, config, runtime, tmp;
};

// A 320 × 180 movie with sound, one second long, at `file`, and its media item.
inline MediaItem smallMovie(const std::filesystem::path& file) {
    Synthetic::VideoSpec spec;
    spec.width = 320;
    spec.height = 180;
    spec.frames = 30;
    Synthetic::movie(spec, file, true);
    MediaItem item;
    item.name = file.filename().string();
    item.path = file.string();
    item.kind = MediaKind::video;
    item.duration = 1;
    item.width = 320;
    item.height = 180;
    item.hasVideo = item.hasAudio = true;
    return item;
}

struct Run {
    int exitCode = -1;
    QString output;  // the X driver's lines ("shown: …", "ended: 0")
    QString errors;  // the editor's log
};

inline bool xvfbAvailable() { return !QStandardPaths::findExecutable(QStringLiteral("xvfb-run")).isEmpty(); }

// Starts `program` with `arguments` through the X driver; `driverOptions` go
// before "--" (such as "--after FILE", "--gone FILE" and "--hold SECONDS").
inline std::unique_ptr<QProcess> startUnderXvfb(const PrivateHome& home, const QString& program,
                                                const QStringList& arguments, const QStringList& driverOptions,
                                                int seconds = 120) {
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(home.environment());
    process->setProgram(QStringLiteral("xvfb-run"));
    QStringList all{QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1920x1200x24"),
                    QStringLiteral(ORV_XDRIVER), QStringLiteral("TAVO Orvanel"), QString::number(seconds)};
    all << driverOptions << QStringLiteral("--") << program << arguments;
    process->setArguments(all);
    process->start();
    return process;
}

// Waits for a run started by startUnderXvfb to end (killing it after
// `seconds`) and gives what it said.
inline Run finishRun(QProcess& process, int seconds = 120) {
    Run run;
    if (!process.waitForStarted() || !process.waitForFinished((seconds + 60) * 1000)) {
        process.kill();
        process.waitForFinished();
    }
    run.exitCode = process.exitCode();
    run.output = QString::fromUtf8(process.readAllStandardOutput());
    run.errors = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// Runs `program` with `arguments` through the X driver until it ends.
inline Run runUnderXvfb(const PrivateHome& home, const QString& program, const QStringList& arguments,
                        const QStringList& driverOptions, int seconds = 120) {
    const std::unique_ptr<QProcess> process = startUnderXvfb(home, program, arguments, driverOptions, seconds);
    return finishRun(*process, seconds);
}

// The same with the program's arguments as bytes, for file names that are
// not UTF-8 (a QProcess argument is text and cannot carry them).
inline Run runUnderXvfbWithBytes(const PrivateHome& home, const std::string& program,
                                 const std::vector<std::string>& arguments, const QStringList& driverOptions,
                                 int seconds = 120) {
    std::vector<std::string> all{"xvfb-run", "-a", "-s", "-screen 0 1920x1200x24", ORV_XDRIVER, "TAVO Orvanel",
                                 std::to_string(seconds)};
    for (const QString& option : driverOptions) all.push_back(option.toStdString());
    all.push_back("--");
    all.push_back(program);
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : all) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment;
    for (const QString& entry : home.environment().toStringList()) environment.push_back(entry.toStdString());
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);

    const std::string out = home.path(QStringLiteral("xvfb-output.txt")).string();
    const std::string err = home.path(QStringLiteral("xvfb-errors.txt")).string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    Run run;
    int status = 0;
    if (started == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    auto read = [](const std::string& path) {
        QFile file(QString::fromStdString(path));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    run.output = read(out);
    run.errors = read(err);
    return run;
}

}  // namespace orv::endtoend

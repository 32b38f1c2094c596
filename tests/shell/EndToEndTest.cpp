// The real executable under Xvfb: started with a project on its command line
// it shows its window and opens the project; asked to close as a window
// manager's close button does, it quits cleanly and leaves the autosave
// session closed. The user's own folders are never touched.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "model/ProjectFile.h"
#include "tests/shell/ShellTestSupport.h"
#include "tools/media/Synthetic.h"

namespace orv {
namespace {

TEST(EndToEnd, OpensTheProjectShowsTheWindowAndQuitsCleanly) {
    shelltest::ensureWidgetsApplication();
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("xvfb-run")).isEmpty()) << "xvfb-run is missing";

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString home = folder.filePath(QStringLiteral("home"));
    const QString data = home + QStringLiteral("/.local/share");
    const QString runtime = folder.filePath(QStringLiteral("runtime"));
    for (const QString& d : {data, home + QStringLiteral("/.config"), runtime}) ASSERT_TRUE(QDir().mkpath(d));
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // A project with a real movie in it.
    const std::filesystem::path media = folder.filePath(QStringLiteral("Harbour.mp4")).toStdString();
    Synthetic::VideoSpec spec;
    spec.width = 320;
    spec.height = 180;
    spec.frames = 30;
    Synthetic::movie(spec, media, true);
    Project project = Project::makeNew();
    project.name = "Harbour Film";
    MediaItem item;
    item.name = "Harbour.mp4";
    item.path = media.string();
    item.kind = MediaKind::video;
    item.duration = 1;
    item.width = 320;
    item.height = 180;
    item.hasVideo = item.hasAudio = true;
    project.media.push_back(item);
    const std::filesystem::path file = folder.filePath(QStringLiteral("Harbour Film.orvanel")).toStdString();
    ProjectFile::save(project, file);

    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_DATA_HOME"), data);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    run.setProcessEnvironment(env);
    run.setProgram(QStringLiteral("xvfb-run"));
    // The project is opened once the desktop's recent documents list it.
    run.setArguments({QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1920x1200x24"),
                      QStringLiteral(ORV_XDRIVER), QStringLiteral("TAVO Orvanel"), QStringLiteral("120"),
                      QStringLiteral("--after"), data + QStringLiteral("/recently-used.xbel"), QStringLiteral("--"),
                      QStringLiteral(ORV_EXECUTABLE), QString::fromStdString(file.string())});
    run.start();
    ASSERT_TRUE(run.waitForStarted());
    ASSERT_TRUE(run.waitForFinished(180'000));
    const QString output = QString::fromUtf8(run.readAllStandardOutput());
    const QString errors = QString::fromUtf8(run.readAllStandardError());
    EXPECT_EQ(run.exitCode(), 0) << output.toStdString() << errors.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("shown: TAVO Orvanel"))) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("ended: 0"))) << output.toStdString();

    QFile recent(data + QStringLiteral("/recently-used.xbel"));
    ASSERT_TRUE(recent.open(QIODevice::ReadOnly));
    EXPECT_TRUE(recent.readAll().contains(QUrl::fromLocalFile(QString::fromStdString(file.string())).toEncoded()));
    const QString autosave = data + QStringLiteral("/TAVO Orvanel/Autosave");
    EXPECT_FALSE(QFile::exists(autosave + QStringLiteral("/session.lock"))) << "the session was left open";
    EXPECT_TRUE(QDir(autosave).entryList({QStringLiteral("*.autosave")}, QDir::Files).isEmpty());
}

}  // namespace
}  // namespace orv

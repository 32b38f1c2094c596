// The real executable under Xvfb: started with a project on its command line
// it shows its window and opens the project; asked to close as a window
// manager's close button does, it quits cleanly and leaves the autosave
// session closed. The user's own folders are never touched.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QUrl>

#include "model/ProjectFile.h"
#include "tests/shell/EndToEndSupport.h"
#include "tests/shell/ShellTestSupport.h"

namespace orv {
namespace {

TEST(EndToEnd, OpensTheProjectShowsTheWindowAndQuitsCleanly) {
    shelltest::ensureWidgetsApplication();
    ASSERT_TRUE(endtoend::xvfbAvailable()) << "xvfb-run is missing";

    const endtoend::PrivateHome home;
    ASSERT_TRUE(home.isValid());

    // A project with a real movie in it.
    Project project = Project::makeNew();
    project.name = "Harbour Film";
    project.media.push_back(endtoend::smallMovie(home.path(QStringLiteral("Harbour.mp4"))));
    const std::filesystem::path file = home.path(QStringLiteral("Harbour Film.orvanel"));
    ProjectFile::save(project, file);

    // The project is opened once the desktop's recent documents list it.
    const endtoend::Run run = endtoend::runUnderXvfb(home, QStringLiteral(ORV_EXECUTABLE),
                                                     {QString::fromStdString(file.string())},
                                                     {QStringLiteral("--after"), home.recentList()});
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString() << run.errors.toStdString();
    EXPECT_TRUE(run.output.contains(QStringLiteral("shown: TAVO Orvanel"))) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QStringLiteral("ended: 0"))) << run.output.toStdString();

    QFile recent(home.recentList());
    ASSERT_TRUE(recent.open(QIODevice::ReadOnly));
    EXPECT_TRUE(recent.readAll().contains(QUrl::fromLocalFile(QString::fromStdString(file.string())).toEncoded()));
    const QString autosave = home.supportFolder() + QStringLiteral("/Autosave");
    EXPECT_TRUE(QDir(autosave).entryList({QStringLiteral("session*.lock")}, QDir::Files).isEmpty())
        << "the session was left open";
    EXPECT_TRUE(QDir(autosave).entryList({QStringLiteral("*.autosave")}, QDir::Files).isEmpty());
}

}  // namespace
}  // namespace orv

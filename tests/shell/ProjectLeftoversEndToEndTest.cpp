// The real executable under Xvfb, launched on a project beside which a killed
// save left its working file: by the time the project is open that file is
// gone, and what a running save, another machine, another project or a link
// holds beside it is still there.
#include <gtest/gtest.h>

#include <filesystem>

#include "model/Project.h"
#include "model/ProjectFile.h"
#include "tests/model/LeftoversBeside.h"
#include "tests/shell/EndToEndSupport.h"
#include "tests/shell/ShellTestSupport.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

TEST(EndToEnd, OpeningAProjectRemovesWhatAKilledSaveOfItLeft) {
    shelltest::ensureWidgetsApplication();
    ASSERT_TRUE(endtoend::xvfbAvailable()) << "xvfb-run is missing";
    const endtoend::PrivateHome home;
    ASSERT_TRUE(home.isValid());
    const fs::path project = home.path(QStringLiteral("Films")) / "Harbour Film.orvanel";
    const fs::path elsewhere = home.path(QStringLiteral("Elsewhere"));
    fs::create_directories(project.parent_path());
    Project made = Project::makeNew();
    made.name = "Harbour Film";
    ProjectFile::save(made, project);
    const std::vector<test::LeftoverCase> cases = test::plantBeside(project, elsewhere);

    // Closed as soon as the project is open: the recent list names it then.
    const endtoend::Run run =
        endtoend::runUnderXvfb(home, QStringLiteral(ORV_EXECUTABLE), {QString::fromStdString(project.string())},
                               {QStringLiteral("--after"), home.recentList()});
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString() << run.errors.toStdString();
    EXPECT_TRUE(run.output.contains(QStringLiteral("ended: 0"))) << run.output.toStdString();
    EXPECT_TRUE(fs::exists(home.recentList().toStdString())) << "the project was never opened";
    test::expectOnlyTheDeadSaveGone(cases, project, elsewhere, "opened by the editor");
}

}  // namespace
}  // namespace orv

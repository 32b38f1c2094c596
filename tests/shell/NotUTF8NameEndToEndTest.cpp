// The real executable under Xvfb, given a picture whose file name is not
// UTF-8 on its command line (as a file manager passes it): the name reaches
// the import as the system's bytes, so the user reads why it cannot be taken
// ("has a name that is not UTF-8 text"), not that the file could not be opened.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/shell/EndToEndSupport.h"
#include "tests/shell/ShellTestSupport.h"

namespace orv {
namespace {

TEST(EndToEnd, AFileNameThatIsNotUTF8IsRefusedForWhatItIs) {
    shelltest::ensureWidgetsApplication();
    ASSERT_TRUE(endtoend::xvfbAvailable()) << "xvfb-run is missing";
    const endtoend::PrivateHome home;
    ASSERT_TRUE(home.isValid());

    // "Café.png" with the é of Latin-1, a byte that is no UTF-8 text.
    const std::filesystem::path picture = home.path(QStringLiteral("pictures")) / "Caf\xE9.png";
    std::filesystem::create_directories(picture.parent_path());
    std::ofstream(picture, std::ios::binary) << "not read: the name is refused first";
    ASSERT_TRUE(std::filesystem::exists(picture));

    // The alert is closed as it shows, then the window.
    const endtoend::Run run = endtoend::runUnderXvfbWithBytes(
        home, ORV_EXECUTABLE, {picture.string()},
        {QStringLiteral("--dismiss"), QStringLiteral("Some files were not imported")});
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString() << run.errors.toStdString();
    EXPECT_TRUE(run.output.contains(QStringLiteral("shown: Some files were not imported"))) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QStringLiteral("ended: 0"))) << run.output.toStdString();
    EXPECT_TRUE(run.errors.contains(QStringLiteral("\"Caf\uFFFD.png\" has a name that is not UTF-8 text")))
        << run.errors.toStdString();
    EXPECT_FALSE(run.errors.contains(QStringLiteral("could not be opened"))) << run.errors.toStdString();
}

}  // namespace
}  // namespace orv

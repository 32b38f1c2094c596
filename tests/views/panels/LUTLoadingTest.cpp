// LUT loading: the panel, reading and parsing failures, the copy kept in the
// "LUTs" folder (reused only when its bytes are the same), the shared
// library entry and the one undo step "Apply LUT".
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>

#include "engine/LUTLibrary.h"
#include "model/AppFolders.h"
#include "views/panels/ColorGradeBindings.h"
#include "views/panels/LUTLoading.h"

#include "tests/views/panels/AudioColorTestSupport.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using audiocolortest::PanelTest;
using audiocolortest::soundProject;

// A valid 3D table of size 2 (eight rows) and a valid 1D table of size 2. The tests compare copies
// and cache entries against LUT::parse of these texts.
const std::string invert3D =
    "TITLE \"Invert\"\nLUT_3D_SIZE 2\n1 1 1\n0 1 1\n1 0 1\n0 0 1\n1 1 0\n0 1 0\n1 0 0\n0 0 0\n";
const std::string identity1D = "LUT_1D_SIZE 2\n0 0 0\n1 1 1\n";

// Reads the whole file as bytes. A missing file reads as an empty string.
std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class LUTLoadingTest : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        ASSERT_TRUE(folder_.isValid());
        // The support folder points into the temporary directory, so each test starts with its own
        // LUTs folder.
        AppFolders::baseOverride() = fs::path(folder_.filePath(QStringLiteral("Support")).toStdString());
    }

    fs::path write(const std::string& name, const std::string& text) {
        // Each file goes in its own numbered folder under Chosen (Chosen/0, Chosen/1 and so on),
        // so the same name can be written again with other bytes without overwriting the first.
        const fs::path dir = fs::path(folder_.path().toStdString()) / "Chosen" / std::to_string(files_++);
        fs::create_directories(dir);
        const fs::path file = dir / name;
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }
    fs::path luts() const { return AppFolders::sub("LUTs"); }

    // Chooses `file` in the next panel and loads it onto the picture clip.
    void load(EditorModel& m, const Uuid& clip, std::optional<fs::path> file) {
        // The answer is queued before loadLUT asks for it; an empty list is how the test cancels
        // the panel.
        host->openPanelAnswers.push_back(file ? std::vector<fs::path>{*file} : std::vector<fs::path>{});
        LUTLoading::loadLUT(m, clip);
    }

    QTemporaryDir folder_;
    int files_ = 0;
};

TEST_F(LUTLoadingTest, aTableIsCopiedCachedAndAppliedInOneStep) {
    const auto made = soundProject();
    Project project = made.project;
    // The amount starts at 0.3 so that the check below shows loading sets it back to 1.
    project.active().video[0].clips.mut(0).grade.edit().lutAmount = 0.3;
    EditorModel& m = makeBuilt(project);
    load(m, made.picture, write("Film Look.cube", invert3D));

    ASSERT_EQ(host->openPanels.size(), 1u);
    EXPECT_EQ(host->openPanels[0].message, "Choose a .cube LUT (3D or 1D)");
    EXPECT_FALSE(host->openPanels[0].multipleSelection);
    ASSERT_EQ(host->openPanels[0].fileTypes.size(), 1u);
    EXPECT_EQ(host->openPanels[0].fileTypes[0].extensions, std::vector<std::string>{"cube"});

    // The copy keeps the chosen file's name and its exact bytes.
    const fs::path copy = luts() / "Film Look.cube";
    EXPECT_EQ(readAll(copy), invert3D);
    const ColorGrade grade = *m.seq().clip(made.picture)->grade;
    EXPECT_EQ(grade.lutPath, copy.string());
    EXPECT_DOUBLE_EQ(grade.lutAmount, 1);
    EXPECT_EQ(undoNames(), std::vector<std::string>{"Apply LUT"});
    // The library already holds the parsed table under the copy's path.
    const auto cached = LUTLibrary::shared().lut(copy.string());
    ASSERT_TRUE(cached);
    EXPECT_EQ(*cached, LUT::parse(invert3D));

    // Removing keeps the amount; loading again sets it back to 1.
    GradeBinding binding(m, made.picture);
    // Removing the LUT keeps 0.4, and the next load sets 1 again.
    binding.lutAmount().set(0.4);
    binding.removeLUT();
    EXPECT_DOUBLE_EQ(binding.grade().lutAmount, 0.4);
    load(m, made.picture, write("one.cube", identity1D));
    EXPECT_DOUBLE_EQ(binding.grade().lutAmount, 1);
    EXPECT_EQ(binding.grade().lutPath, (luts() / "one.cube").string());
    // Each set, removal and load is its own step.
    EXPECT_EQ(undoNames(), (std::vector<std::string>{"Apply LUT", "LUT Amount", "Remove LUT", "Apply LUT"}));
}

TEST_F(LUTLoadingTest, aSameNamedFileIsReusedOnlyWithTheSameBytes) {
    const auto made = soundProject();
    EditorModel& m = makeBuilt(made.project);
    load(m, made.picture, write("look.cube", invert3D));
    // The same bytes under the same name reuse look.cube rather than making a new copy.
    load(m, made.picture, write("look.cube", invert3D));  // the same table again
    EXPECT_EQ(m.seq().clip(made.picture)->grade->lutPath, (luts() / "look.cube").string());

    // Other bytes under a taken name get the next free numbered name, "look 2.cube".
    load(m, made.picture, write("look.cube", identity1D));  // another table under that name
    const fs::path second = luts() / "look 2.cube";
    EXPECT_EQ(m.seq().clip(made.picture)->grade->lutPath, second.string());
    EXPECT_EQ(readAll(luts() / "look.cube"), invert3D);  // the first copy is untouched
    EXPECT_EQ(readAll(second), identity1D);
    const auto cached = LUTLibrary::shared().lut(second.string());
    ASSERT_TRUE(cached);
    EXPECT_EQ(*cached, LUT::parse(identity1D));

    const std::string third = "LUT_1D_SIZE 3\n0 0 0\n0.5 0.5 0.5\n1 1 1\n";
    // A third table gets "look 3.cube". Loading identity1D once more finds its bytes in "look
    // 2.cube" and reuses that copy.
    load(m, made.picture, write("look.cube", third));
    EXPECT_EQ(m.seq().clip(made.picture)->grade->lutPath, (luts() / "look 3.cube").string());
    load(m, made.picture, write("look.cube", identity1D));
    EXPECT_EQ(m.seq().clip(made.picture)->grade->lutPath, second.string());

    // A file chosen from the folder itself is its own copy.
    load(m, made.picture, luts() / "look 3.cube");
    EXPECT_EQ(m.seq().clip(made.picture)->grade->lutPath, (luts() / "look 3.cube").string());
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(luts())) ++files;
    // Three copies in all, one for each distinct table.
    EXPECT_EQ(files, 3u);
}

TEST_F(LUTLoadingTest, failuresAlertAndChangeNothing) {
    const auto made = soundProject();
    EditorModel& m = makeBuilt(made.project);
    load(m, made.picture, std::nullopt);  // cancelled
    // A cancelled panel raises no alert.
    EXPECT_FALSE(m.alert());

    struct Case {
        std::string name;
        std::string bytes;
        std::string message;
    };
    const Case cases[] = {
        {"size.cube", "LUT_3D_SIZE 1\n0 0 0\n", LUT::ParseError::badSize().what()},
        {"short.cube", "LUT_3D_SIZE 2\n0 0 0\n", LUT::ParseError::badData(1).what()},
        {"latin1.cube", "TITLE \"Caf\xe9\"\nLUT_1D_SIZE 2\n0 0 0\n1 1 1\n", "The file \u201Clatin1.cube\u201D is not UTF-8 text."},
    };
    for (const Case& c : cases) {
        // The alert is cleared before each case, so each check sees only that case's alert.
        m.setAlert(std::nullopt);
        load(m, made.picture, write(c.name, c.bytes));
        ASSERT_TRUE(m.alert()) << c.name;
        EXPECT_EQ(m.alert()->title, "Could not load the LUT");
        EXPECT_EQ(m.alert()->message, c.message) << c.name;
    }
    m.setAlert(std::nullopt);
    // A path that does not exist gets a message saying the file could not be found.
    load(m, made.picture, fs::path(folder_.path().toStdString()) / "missing.cube");
    ASSERT_TRUE(m.alert());
    EXPECT_EQ(m.alert()->message, "The file \u201Cmissing.cube\u201D could not be found.");

    // None of the failures recorded a step, set a LUT path or left a copy.
    EXPECT_TRUE(m.history().undo.empty());
    EXPECT_FALSE(m.seq().clip(made.picture)->grade->lutPath);
    EXPECT_TRUE(fs::is_empty(luts()));
}

TEST_F(LUTLoadingTest, withoutAFolderTheChosenFileIsUsed) {
    const auto made = soundProject();
    EditorModel& m = makeBuilt(made.project);
    const fs::path chosen = write("look.cube", invert3D);
    // A plain file where the support folder should be: no copy can be made.
    AppFolders::baseOverride() = chosen;
    load(m, made.picture, chosen);
    // The chosen file itself is used, and it is still cached.
    EXPECT_EQ(m.seq().clip(made.picture)->grade->lutPath, chosen.string());
    EXPECT_TRUE(LUTLibrary::shared().lut(chosen.string()));
}

}  // namespace
}  // namespace orv

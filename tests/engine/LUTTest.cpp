/*
 * Tests reading `.cube` colour tables (3D and 1D) with `LUT::parse`, applying them to colours, and
 * loading them from files through `LUTLibrary`. The parse tests feed text straight to the parser
 * and check either the fields or the `ParseError` code, counted colour lines and exact message.
 * The apply tests build a table, then overwrite its data or domain to pin down lookup,
 * interpolation and clamping. `LUTLibraryTest` gives each test a fresh temporary folder and writes
 * files into it before asking the library, and the last test reaches a table through `ColorGrade`
 * by path alone via the shared library.
 */
#include "engine/LUT.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/ColorGrade.h"
#include "engine/LUTLibrary.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

// A size-2 3D table listed with red varying fastest, where each entry is one minus its lattice
// point, so applying it inverts every channel. For example, point (1, 0, 0) holds 0 1 1.
const std::string invertCube =
    "TITLE \"invert\"\nLUT_3D_SIZE 2\n1 1 1\n0 1 1\n1 0 1\n0 0 1\n1 1 0\n0 1 0\n1 0 0\n0 0 0\n";

// Repeats one line `count` times, each ending in a newline, to build blocks of colour lines.
std::string lines(int count, const std::string& line) {
    std::string text;
    for (int i = 0; i < count; ++i) text += line + "\n";
    return text;
}

// Turns 8-bit channel values into the 0 ... 1 range the tables work in.
Color scaled(double r, double g, double b) { return {r / 255, g / 255, b / 255}; }

TEST(LUTParse, InvertTableReadsRedFastest) {
    // Pins the byte length that the file-size cap test later uses as its exact limit.
    EXPECT_EQ(invertCube.size(), 77u);
    const LUT table = LUT::parse(invertCube);
    EXPECT_EQ(table.title, "invert");
    EXPECT_EQ(table.size, 2);
    EXPECT_TRUE(table.is3D);
    ASSERT_EQ(table.data.size(), 8u);
    EXPECT_EQ(table.data[1], (Float3{0, 1, 1}));  // lattice point (1, 0, 0)
    EXPECT_EQ(table.domainMin, (Float3{0, 0, 0}));
    EXPECT_EQ(table.domainMax, (Float3{1, 1, 1}));

    // Inverting is linear, so interpolation gives exact values: red 1 - 200/255 = 55/255, and
    // green and blue 1 - 50/255 = 205/255.
    const Color out = table.apply(scaled(200, 50, 50));
    EXPECT_EQ(std::round(out[0] * 255), 55);
    EXPECT_EQ(std::round(out[1] * 255), 205);
    EXPECT_EQ(std::round(out[2] * 255), 205);
}

// One expected refusal: the input text, the error code, how many colour lines were counted, and
// the exact message text.
struct ErrorCase {
    const char* name;
    std::string text;
    LUT::ParseError::Code code;
    std::int64_t colourLines;
    std::string message;
};

// From the cases: text with neither a usable size line nor colour lines is `notCube`. Colour lines
// without a valid integer size from 2 to 256 give `badSize`, so "33.0" is no size at all. A valid
// size with the wrong count gives `badData`, and only lines of readable, in-range numbers are
// counted.
TEST(LUTParse, RefusesWithTheRightErrorAndMessage) {
    const std::string notCube = "This is not a .cube LUT file (no LUT_3D_SIZE or LUT_1D_SIZE line).";
    const std::string badSize = "The LUT size is missing or not between 2 and 256.";
    using Code = LUT::ParseError::Code;
    const ErrorCase cases[] = {
        {"empty text", "", Code::notCube, 0, notCube},
        {"comments only", "# made by hand\n#LUT_3D_SIZE 2\n\n", Code::notCube, 0, notCube},
        {"size without value", "LUT_3D_SIZE\n", Code::notCube, 0, notCube},
        {"size 33.0 without colours", "LUT_3D_SIZE 33.0\n", Code::notCube, 0, notCube},
        {"size beyond 64 bits", "LUT_3D_SIZE 99999999999999999999\n", Code::notCube, 0, notCube},
        {"colours without size", lines(8, "0 0 0"), Code::badSize, 0, badSize},
        {"size 33.0 with colours", "LUT_3D_SIZE 33.0\n" + lines(8, "0 0 0"), Code::badSize, 0, badSize},
        {"size 1", "LUT_3D_SIZE 1\n0 0 0\n", Code::badSize, 0, badSize},
        {"size 257", "LUT_3D_SIZE 257\n" + lines(8, "0 0 0"), Code::badSize, 0, badSize},
        {"negative size", "LUT_3D_SIZE -2\n" + lines(8, "0 0 0"), Code::badSize, 0, badSize},
        {"1D size 1024", "LUT_1D_SIZE 1024\n" + lines(1024, "0 0 0"), Code::badSize, 0, badSize},
        {"one line of 27", "LUT_3D_SIZE 3\n0 0 0\n", Code::badData, 1,
         "The LUT has the wrong number of color lines (1)."},
        {"seven lines of 8", "LUT_3D_SIZE 2\n" + lines(7, "0 0 0"), Code::badData, 7,
         "The LUT has the wrong number of color lines (7)."},
        {"size 256 without lines", "LUT_3D_SIZE 256\n", Code::badData, 0,
         "The LUT has the wrong number of color lines (0)."},
        {"unreadable lines are not counted",
         "LUT_3D_SIZE 2\n" + lines(5, "0 0 0") + "0 0\n0\t0\t0\n0 x 0\n", Code::badData, 5,
         "The LUT has the wrong number of color lines (5)."},
        {"numbers outside the float range", "LUT_3D_SIZE 2\n" + lines(7, "0 0 0") + "1e39 0 0\n", Code::badData,
         7, "The LUT has the wrong number of color lines (7)."},
        {"not-a-number spellings", "LUT_3D_SIZE 2\n" + lines(5, "1 1 1") + "nan 0 0\ninf 0 0\n0x1p0 0 0\n",
         Code::badData, 5, "The LUT has the wrong number of color lines (5)."},
    };
    // Every case must throw, so a successful parse is reported as a failure under the case's name.
    for (const auto& c : cases) {
        try {
            LUT::parse(c.text);
            ADD_FAILURE() << c.name << ": parsed";
        } catch (const LUT::ParseError& error) {
            EXPECT_EQ(error.code(), c.code) << c.name;
            EXPECT_EQ(error.colourLines(), c.colourLines) << c.name;
            EXPECT_EQ(std::string(error.what()), c.message) << c.name;
        }
    }
}

// Without a `TITLE` line the title falls back to "LUT".
TEST(LUTParse, OneDimensionalTable) {
    const LUT table = LUT::parse("LUT_1D_SIZE 3\n0 0 0\n0.5 0.25 0.75\n1 1 1\n");
    EXPECT_FALSE(table.is3D);
    EXPECT_EQ(table.size, 3);
    EXPECT_EQ(table.data.size(), 3u);
    EXPECT_EQ(table.title, "LUT");
}

// The same table must come out whatever the keyword case, surrounding whitespace, line-break style
// or number of blank lines.
TEST(LUTParse, KeywordsIgnoreCaseAndLinesAreTrimmed) {
    const std::string plain = "TITLE \"Warm\"\nLUT_1D_SIZE 2\n0 0 0\n1 1 1\n";
    const LUT expected = LUT::parse(plain);
    EXPECT_EQ(LUT::parse("Title \"Warm\"\nlut_1d_size 2\n0 0 0\n1 1 1\n"), expected);
    // Tabs, spaces and Unicode space separators (no-break space, ideographic space) trim away.
    EXPECT_EQ(LUT::parse("  TITLE \"Warm\"\t\n\tLUT_1D_SIZE 2   \n\xC2\xA0"
                         "0 0 0\xE3\x80\x80\n   1   1   1\xE2\x80\x89\n"),
              expected);
    // CRLF and lone CR both end a line, and the last line needs no break at all.
    EXPECT_EQ(LUT::parse("TITLE \"Warm\"\r\nLUT_1D_SIZE 2\r\n0 0 0\r\n1 1 1\r\n"), expected);
    EXPECT_EQ(LUT::parse("TITLE \"Warm\"\rLUT_1D_SIZE 2\r0 0 0\r1 1 1"), expected);
    EXPECT_EQ(LUT::parse("\n\nTITLE \"Warm\"\n\n\r\nLUT_1D_SIZE 2\n\n0 0 0\n\n1 1 1\n\n"), expected);
    // A "#" later in a line is no comment; the line is simply not a colour line.
    EXPECT_EQ(LUT::parse(plain + "0 0 # 0\n# 1 1 1\n"), expected);
}

// The outer pair of quotes is stripped and inner quotes are kept. A bare `TITLE` gives an empty
// title, an unquoted value is trimmed, a later `TITLE` line replaces an earlier one, and UTF-8
// bytes pass through.
TEST(LUTParse, Titles) {
    const std::string body = "LUT_1D_SIZE 2\n0 0 0\n1 1 1\n";
    EXPECT_EQ(LUT::parse("TITLE \"Warm Film\"\n" + body).title, "Warm Film");
    EXPECT_EQ(LUT::parse("TITLE\n" + body).title, "");
    EXPECT_EQ(LUT::parse(body).title, "LUT");
    EXPECT_EQ(LUT::parse("TITLE \"a \"b\" c\"\n" + body).title, "a \"b\" c");
    EXPECT_EQ(LUT::parse("TITLE first\n" + body + "TITLE  second \n").title, "second");
    EXPECT_EQ(LUT::parse("TITLE \"Gr\xC3\xBCn\"\n" + body).title, "Gr\xC3\xBCn");
}

// A domain line with fewer than three values is ignored, and extra values are dropped. An
// unreadable or out-of-range value leaves that channel at its default (0 for min, 1 for max), as
// "x" and 1e39 show. A later line wins.
TEST(LUTParse, DomainLines) {
    const std::string body = "LUT_1D_SIZE 2\n0 0 0\n1 1 1\n";
    EXPECT_EQ(LUT::parse("DOMAIN_MIN 0.5 0.5\n" + body).domainMin, (Float3{0, 0, 0}));
    EXPECT_EQ(LUT::parse("DOMAIN_MAX 1 x 1\n" + body).domainMax, (Float3{1, 1, 1}));
    EXPECT_EQ(LUT::parse("DOMAIN_MIN x 0.5 -1\n" + body).domainMin, (Float3{0, 0.5f, -1}));
    EXPECT_EQ(LUT::parse("DOMAIN_MAX 2 1e39 3 9\n" + body).domainMax, (Float3{2, 1, 3}));
    EXPECT_EQ(LUT::parse("DOMAIN_MIN 0.1 0.1 0.1\n" + body + "domain_min 0.2 0.2 0.2\n").domainMin,
              (Float3{0.2f, 0.2f, 0.2f}));
}

// Colour lines count even before the size line, and a line of four numbers keeps the first three.
TEST(LUTParse, ColourLinesAndNumbers) {
    const LUT table = LUT::parse("0.1 0.2 0.3 0.4\nLUT_1D_SIZE 2\n.25 -1 1e-3\n# done\n");
    ASSERT_EQ(table.data.size(), 2u);
    EXPECT_EQ(table.data[0], (Float3{0.1f, 0.2f, 0.3f}));
    EXPECT_EQ(table.data[1], (Float3{0.25f, -1, 0.001f}));

    // A leading plus, a trailing dot and an exponent all read. 1e-50 underflows to 0 and is kept,
    // unlike 1e39, which makes its line unreadable.
    const LUT spelled = LUT::parse("LUT_1D_SIZE 2\n+0.5 5. 1E+2\n2.5 -0 1e-50\n");
    EXPECT_EQ(spelled.data[0], (Float3{0.5f, 5, 100}));
    EXPECT_EQ(spelled.data[1], (Float3{2.5f, 0, 0}));  // values outside 0 ... 1 are kept
}

// The last size line sets the kind and size. In the second parse, 3D size 2 needs 8 lines but
// finds 3, so it throws.
TEST(LUTParse, LaterSizeLineWins) {
    const LUT table = LUT::parse("LUT_3D_SIZE 2\nLUT_1D_SIZE 3\n0 0 0\n0.5 0.5 0.5\n1 1 1\n");
    EXPECT_FALSE(table.is3D);
    EXPECT_EQ(table.size, 3);
    EXPECT_THROW(LUT::parse("LUT_1D_SIZE 3\nLUT_3D_SIZE 2\n0 0 0\n0.5 0.5 0.5\n1 1 1\n"), LUT::ParseError);
}

TEST(LUTParse, LargestSizes) {
    std::string oneD = "LUT_1D_SIZE 256\n";
    for (int i = 0; i < 256; ++i) oneD += std::to_string(i / 255.0) + " 0 1\n";
    const LUT ramp = LUT::parse(oneD);
    EXPECT_EQ(ramp.size, 256);
    EXPECT_EQ(ramp.data.size(), 256u);

    // One line more than the largest table holds: every line is counted,
    // though no more entries are kept than any table could use. (The full
    // 256^3 parse runs in the grade benchmark.)
    const std::string header = "LUT_3D_SIZE 256\n";
    const std::string pair = "0 1 0\n1 0 1\n";
    // 256^3 = 16,777,216 entries, written as 8,388,608 two-line pairs. The buffer is sized exactly
    // (header + 8,388,608 × 12 + 6 bytes) so the copies never reallocate.
    const std::size_t entries = std::size_t{256} * 256 * 256;
    std::string threeD(header.size() + entries / 2 * pair.size() + 6, ' ');
    char* out = std::copy(header.begin(), header.end(), threeD.data());
    for (std::size_t i = 0; i < entries / 2; ++i) out = std::copy(pair.begin(), pair.end(), out);
    std::copy_n("0 0 0\n", 6, out);
    try {
        LUT::parse(threeD);
        ADD_FAILURE() << "parsed";
    } catch (const LUT::ParseError& error) {
        EXPECT_EQ(error.code(), LUT::ParseError::Code::badData);
        // The trailing extra line makes the count 16,777,217, one above the table's need.
        EXPECT_EQ(error.colourLines(), static_cast<std::int64_t>(entries) + 1);
    }
}

// An identity 3D table of size n: entry (r, g, b) holds (r, g, b) / (n - 1).
LUT identity3D(int n) {
    // Lines are written blue outermost and red innermost, matching the red-fastest order the
    // parser expects.
    std::string text = "LUT_3D_SIZE " + std::to_string(n) + "\n";
    for (int b = 0; b < n; ++b)
        for (int g = 0; g < n; ++g)
            for (int r = 0; r < n; ++r)
                text += std::to_string(r / double(n - 1)) + " " + std::to_string(g / double(n - 1)) + " " +
                        std::to_string(b / double(n - 1)) + "\n";
    return LUT::parse(text);
}

TEST(LUTApply, LatticePointsBelowTheTopAreExact) {
    // Arbitrary data replaces the identity values, so an output can only match if `apply` returns
    // the lattice entry itself. The loops stop at index 3 of 0 ... 4, below the top face.
    LUT table = identity3D(5);
    for (std::size_t i = 0; i < table.data.size(); ++i)
        table.data[i] = {static_cast<float>(i) * 0.37f, 1.0f / static_cast<float>(i + 3), -static_cast<float>(i)};
    for (int b = 0; b < 4; ++b)
        for (int g = 0; g < 4; ++g)
            for (int r = 0; r < 4; ++r) {
                // Red-fastest index: for example (1, 2, 3) is 1 + 2·5 + 3·25 = 86.
                const Float3& entry = table.data[r + g * 5 + b * 25];
                const Color out = table.apply({r / 4.0, g / 4.0, b / 4.0});
                EXPECT_EQ(out, (Color{entry[0], entry[1], entry[2]}));
            }
}

TEST(LUTApply, DomainScalesAndHoldsInputs) {
    // Inputs map through (x - min) / (max - min), so 1 on a 0 ... 2 domain becomes 0.5, the centre
    // of a size-3 lattice.
    LUT table = identity3D(3);
    table.domainMin = {0, 0, 0};
    table.domainMax = {2, 2, 2};
    EXPECT_EQ(table.apply({1.0, 1.0, 1.0}), (Color{0.5, 0.5, 0.5}));  // the middle of the lattice
    // -1 holds at 0, 5 holds at 1, and NaN is held to 0.
    EXPECT_EQ(table.apply({-1.0, 5.0, std::nan("")}), (Color{0, 1, 0}));
    // Green 1.5 maps to 0.75 on the identity table.
    EXPECT_NEAR(table.apply({0.5, 1.5, 2.0})[1], 0.75, 1e-6);
}

TEST(LUTApply, OneDimensionalTables) {
    // A two-point identity ramp gives back every input.
    const LUT ramp = LUT::parse("LUT_1D_SIZE 2\n0 0 0\n1 1 1\n");
    for (double v : {0.0, 0.1, 0.25, 0.5, 0.8, 1.0}) EXPECT_EQ(ramp.apply({v, v, v}), (Color{v, v, v}));

    // Each channel follows its own curve; values outside 0 ... 1 pass through.
    const LUT curves = LUT::parse("LUT_1D_SIZE 3\n0 1 0\n0.25 0.5 2\n1 0 4\n");
    // Red 0.25 falls halfway between points 0 and 0.25, giving 0.125. Green 0.75 falls halfway
    // between 0.5 and 0, giving 0.25. Blue 1.0 lands on the last point, 4.
    const Color out = curves.apply({0.25, 0.75, 1.0});
    EXPECT_DOUBLE_EQ(out[0], 0.125);
    EXPECT_DOUBLE_EQ(out[1], 0.25);
    EXPECT_DOUBLE_EQ(out[2], 4);
}

TEST(LUTApply, MalformedTableLeavesColour) {
    LUT table = LUT::parse(invertCube);
    // Seven entries no longer fit a size-2 table, so `apply` returns the colour unchanged.
    table.data.pop_back();
    EXPECT_EQ(table.apply({0.2, 0.4, 0.6}), (Color{0.2, 0.4, 0.6}));
}

// Each test gets a folder named by process id and test name, so parallel runs and separate tests
// never share files. The folder is cleared before and after each test.
class LUTLibraryTest : public testing::Test {
protected:
    void SetUp() override {
        folder = fs::path(testing::TempDir()) / ("orv-lut-" + std::to_string(::getpid()) + "-" +
                                                 testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string write(const std::string& name, const std::string& text) {
        const fs::path path = folder / name;
        // Binary mode writes the line breaks exactly as given, so CR and CRLF inputs reach the
        // reader unchanged.
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }

    fs::path folder;
    LUTLibrary library;
};

TEST_F(LUTLibraryTest, NoPathGivesNone) {
    // Both no path and an empty path give null.
    EXPECT_EQ(library.lut(std::nullopt), nullptr);
    EXPECT_EQ(library.lut(std::string()), nullptr);
}

TEST_F(LUTLibraryTest, ParsesOnceAndKeepsTheFirstParse) {
    const std::string path = write("invert.cube", invertCube);
    const auto first = library.lut(path);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->title, "invert");
    write("invert.cube", "TITLE other\nLUT_1D_SIZE 2\n0 0 0\n1 1 1\n");
    // The same pointer comes back even after the file changed, so a parsed table is kept per path
    // without rereading.
    EXPECT_EQ(library.lut(path), first);
}

TEST_F(LUTLibraryTest, FailuresAreNotRemembered) {
    const std::string path = (folder / "later.cube").string();
    // Null results are not kept: the same path is tried again after it was missing and again after
    // it failed to parse.
    EXPECT_EQ(library.lut(path), nullptr);  // missing
    write("later.cube", "LUT_3D_SIZE 3\n0 0 0\n");
    EXPECT_EQ(library.lut(path), nullptr);  // does not parse
    write("later.cube", invertCube);
    ASSERT_NE(library.lut(path), nullptr);
    EXPECT_EQ(library.lut(path)->size, 2);
}

TEST_F(LUTLibraryTest, InsertedTableServesItsPath) {
    const std::string path = (folder / "never-written.cube").string();
    // An inserted table serves its path with no file on disk, and a second insert replaces it.
    library.insert(path, LUT::parse(invertCube));
    ASSERT_NE(library.lut(path), nullptr);
    EXPECT_EQ(library.lut(path)->title, "invert");
    library.insert(path, LUT::parse("LUT_1D_SIZE 2\n0 0 0\n1 1 1\n"));
    EXPECT_FALSE(library.lut(path)->is3D);
}

TEST_F(LUTLibraryTest, ALeadingByteOrderMarkIsDropped) {
    // Saved by editors that mark UTF-8; the first line is a keyword line.
    const std::string path = write("marked.cube", "\xEF\xBB\xBF" + invertCube);
    const std::optional<std::string> text = LUTLibrary::readText(path);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, invertCube);
    const auto table = library.lut(path);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->title, "invert");
    EXPECT_EQ(table->size, 2);
    // Only a leading mark: one later in the text stays (and is no keyword).
    EXPECT_EQ(LUTLibrary::readText(write("late.cube", "A\xEF\xBB\xBF"))->size(), 4u);
}

TEST_F(LUTLibraryTest, UnreadableFilesGiveNone) {
    // The byte 0xFC in the title is not valid UTF-8, so the file is refused. `substr(15)` drops
    // the 15-byte `TITLE "invert"` line so the file keeps only one title.
    EXPECT_EQ(library.lut(write("latin1.cube", "TITLE \"Gr\xFCn\"\n" + invertCube.substr(15))), nullptr);
    EXPECT_EQ(library.lut(folder.string()), nullptr);  // a folder
    const fs::path fifo = folder / "pipe.cube";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(library.lut(fifo.string()), nullptr);  // refused without blocking
}

TEST_F(LUTLibraryTest, FileSizeIsCappedBeforeReading) {
    const std::string path = write("small.cube", invertCube);
    // The second argument is a byte limit: exactly 77 bytes are allowed and 76 are refused.
    EXPECT_TRUE(LUTLibrary::readText(path, invertCube.size()).has_value());
    EXPECT_FALSE(LUTLibrary::readText(path, invertCube.size() - 1).has_value());

    // A sparse file just over the cap takes no disk space and is never read.
    const fs::path huge = folder / "huge.cube";
    std::ofstream(huge).close();
    // Resizing an empty file makes a sparse one just over the cap, so the size check alone must
    // refuse it.
    fs::resize_file(huge, LUTLibrary::maxFileBytes + 1);
    EXPECT_EQ(library.lut(huge.string()), nullptr);
    // The cap must leave room for the largest table at 27 bytes per colour line: 16,777,216 × 27
    // bytes.
    EXPECT_GE(LUTLibrary::maxFileBytes, std::uintmax_t{256} * 256 * 256 * 27);
}

TEST_F(LUTLibraryTest, GradeFindsItsTableByPathAlone) {
    const std::string path = (folder / "by-path.cube").string();  // no file on disk
    // `ColorGrade` looks tables up in the shared library, which outlives this fixture. The path
    // inside the per-test folder keeps the entry from meeting other tests. The result is the same
    // inverted 55/205/205 as in the first test.
    LUTLibrary::shared().insert(path, LUT::parse(invertCube));
    ColorGrade grade;
    grade.lutPath = path;
    const Color out = apply(grade, scaled(200, 50, 50));
    EXPECT_EQ(std::round(out[0] * 255), 55);
    EXPECT_EQ(std::round(out[1] * 255), 205);
    EXPECT_EQ(std::round(out[2] * 255), 205);
}

}  // namespace
}  // namespace orv

// The delivery panel's rules without widgets: its initial choices, what a
// card click changes, the card symbols, the same-shape test, the sequence
// line, the card grid, and the job row's pill, links and badge text.
#include <gtest/gtest.h>

#include "views/panels/DeliverRules.h"
#include "views/panels/RenderJobRules.h"

using namespace orv;

namespace {

// Builds a sequence with only its frame size set, so shapeRow compares nothing but the
// width-to-height ratio; every other field keeps its OrvSequence default.
OrvSequence sequence(std::int64_t width, std::int64_t height) {
    OrvSequence seq;
    seq.width = width;
    seq.height = height;
    return seq;
}

// Finds a preset by id in ExportPreset::all(); an id with no match throws std::runtime_error
// carrying that id, so a typo in a test fails loudly instead of comparing against some other
// preset.
const ExportPreset& preset(const char* id) {
    for (const ExportPreset& p : ExportPreset::all())
        if (p.id == id) return p;
    throw std::runtime_error(id);
}

}  // namespace

// The default choices take the first preset in the list, yt1080, yet keep the panel's own reframe
// (fill) apart from that preset's reframe (fit): the two are stored separately.
TEST(DeliverRules, ChoicesStartAtYouTube1080pFillAndNoBurnIn) {
    const DeliverChoices choices;
    EXPECT_EQ(choices.preset.id, "yt1080");
    EXPECT_EQ(choices.preset, ExportPreset::all().front());
    EXPECT_EQ(choices.preset.reframe, Reframe::fit);  // the preset's own choice is not the panel's
    EXPECT_EQ(choices.reframe, Reframe::fill);
    EXPECT_FALSE(choices.burn);
}

// choose() overwrites the panel's reframe with the chosen preset's own (vertical gives fill, yt4k
// gives fit), even when the already-chosen card is picked again, while burn stays as the user left
// it.
TEST(DeliverRules, ACardClickTakesThePresetsOwnReframeAndKeepsBurnIn) {
    DeliverChoices choices;
    choices.burn = true;
    choices.reframe = Reframe::fitBlur;
    choices.choose(preset("vertical"));
    EXPECT_TRUE(choices.isChosen(preset("vertical")));
    EXPECT_FALSE(choices.isChosen(preset("yt1080")));
    EXPECT_EQ(choices.reframe, Reframe::fill);
    EXPECT_TRUE(choices.burn);
    choices.reframe = Reframe::fitBlur;
    choices.choose(preset("vertical"));  // the same card again resets it too
    EXPECT_EQ(choices.reframe, Reframe::fill);
    choices.choose(preset("yt4k"));
    EXPECT_EQ(choices.reframe, Reframe::fit);
}

TEST(DeliverRules, CardSymbols) {
    const std::pair<const char*, const char*> table[] = {
        {"yt1080", "play.rectangle.fill"}, {"yt4k", "play.rectangle.fill"}, {"vertical", "iphone"},
        {"facebook", "play.rectangle.fill"}, {"prores", "film.stack"},        {"hevc", "play.rectangle.fill"},
        {"wav", "waveform"},                 {"m4a", "waveform"}};
    // The size check makes a preset added to all() without a row in this table fail here.
    ASSERT_EQ(ExportPreset::all().size(), std::size(table));
    for (const auto& [id, symbol] : table) EXPECT_EQ(DeliverRules::presetSymbol(preset(id)), symbol) << id;
}

// Audio presets (wav, m4a) get no row; otherwise the text shows when the two width-to-height
// ratios differ by less than 0.01 and the picker shows when they do not, so 1280×720 matches
// yt1080 just as 1920×1080 does.
TEST(DeliverRules, SameShapeWithinAHundredth) {
    struct Case {
        const char* preset;
        std::int64_t width, height;
        DeliverRules::ShapeRow row;
    };
    using Row = DeliverRules::ShapeRow;
    // Worked bounds: 1768/1000 is 1.768, 0.0098 below 1.7778, so it counts as the same shape;
    // 1767/1000 is 1.767, 0.0108 below, so it gets the picker. A zero height must fall to the
    // picker, not count as a match.
    const Case cases[] = {
        {"yt1080", 1920, 1080, Row::sameShapeText},
        {"vertical", 1920, 1080, Row::reframePicker},
        {"yt4k", 1920, 1080, Row::sameShapeText},
        {"prores", 1080, 1920, Row::sameShapeText},  // no size of its own: always the sequence's shape
        {"yt1080", 1280, 720, Row::sameShapeText},
        {"yt1080", 1440, 1080, Row::reframePicker},
        {"wav", 1440, 1080, Row::none},
        {"m4a", 1920, 1080, Row::none},
        // 16:9 is 1.7778: 1.768 and 1.787 lie within 0.01 of it, 1.767 and 1.788 do not.
        {"yt1080", 1768, 1000, Row::sameShapeText},
        {"yt1080", 1787, 1000, Row::sameShapeText},
        {"yt1080", 1767, 1000, Row::reframePicker},
        {"yt1080", 1788, 1000, Row::reframePicker},
        {"yt1080", 1920, 0, Row::reframePicker},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DeliverRules::shapeRow(preset(c.preset), sequence(c.width, c.height)), c.row)
            << c.preset << " on " << c.width << "x" << c.height;
}

// One clip of 300 frames at the default 30 fps gives 00:00:10:00; the 30000/1001 rate prints as
// 29.97 fps while the timecode stays 00:00:10:00. burnEnabled follows whether the sequence has any
// caption.
TEST(DeliverRules, SequenceLineAndTitle) {
    OrvSequence seq = sequence(1920, 1080);
    seq.name = "Main";
    Clip clip;
    clip.duration = 300;
    seq.video[0].clips.push_back(clip);
    EXPECT_EQ(DeliverRules::sequenceLine(seq), QStringLiteral("1920×1080 · 30 fps · 00:00:10:00 long"));
    seq.rate = {30000, 1001};
    EXPECT_EQ(DeliverRules::sequenceLine(seq), QStringLiteral("1920×1080 · 29.97 fps · 00:00:10:00 long"));
    EXPECT_EQ(DeliverRules::title(seq), QStringLiteral("Deliver — Main"));
    EXPECT_FALSE(DeliverRules::burnEnabled(seq));
    seq.captions.push_back(Caption{});
    EXPECT_TRUE(DeliverRules::burnEnabled(seq));
}

// The picker lists the cases in declaration order, fit, fitBlur, fill, each with its label.
TEST(DeliverRules, ReframeCasesInDeclarationOrder) {
    QStringList labels;
    for (Reframe r : DeliverRules::reframeCases()) labels << DeliverRules::reframeLabel(r);
    EXPECT_EQ(labels, (QStringList{"Fit (black bars)", "Fit (blurred background)", "Fill (crop to fill)"}));
}

// With a 230 minimum and 10 spacing, n columns need n×230 + (n−1)×10: two need 470, so 469 holds
// one, and 950 holds exactly four. Each row is as tall as its tallest card: the 60-high card sits
// (70−60)/2 = 5 down, the second column starts at 230+10 = 240, the second row at 70+10 = 80, and
// the total height is 70+10+50 = 130.
TEST(AdaptiveGrid, ColumnsAtLeast230WideAndRowsAsTallAsTheirTallestCard) {
    const AdaptiveGrid grid{230, 10};
    EXPECT_EQ(grid.columns(100), 1);
    EXPECT_EQ(grid.columns(469), 1);
    EXPECT_EQ(grid.columns(470), 2);
    EXPECT_EQ(grid.columns(950), 4);
    EXPECT_DOUBLE_EQ(grid.columnWidth(470), 230);
    const std::vector<QRectF> cells = grid.cells(470, {60, 70, 50});
    EXPECT_EQ(cells[0], QRectF(0, 5, 230, 60));  // centred in its 70-high row
    EXPECT_EQ(cells[1], QRectF(240, 0, 230, 70));
    EXPECT_EQ(cells[2], QRectF(0, 80, 230, 50));
    EXPECT_DOUBLE_EQ(grid.height(470, {60, 70, 50}), 130);
}

// Percentages truncate rather than round: 0.999 reads 99% and 0.4267 reads 42%. Reveal shows only
// for done, Cancel only for waiting and rendering, and the failure line only for failed.
TEST(RenderJobRules, PillsLinksAndBadge) {
    using Status = RenderJob::Status;
    using Color = RenderJobRules::PillColor;
    struct Case {
        Status status;
        double progress;
        RenderJobRules::Pill pill;
        bool reveal, cancel, failure;
    };
    const Case cases[] = {
        {Status::waiting(), 0, {"WAITING", Color::gray}, false, true, false},
        {Status::rendering(), 0.999, {"99%", Color::accent}, false, true, false},
        {Status::rendering(), 0.4267, {"42%", Color::accent}, false, true, false},
        {Status::rendering(), 0.426, {"42%", Color::accent}, false, true, false},
        {Status::rendering(), 0, {"0%", Color::accent}, false, true, false},
        {Status::done(), 1, {"DONE", Color::green}, true, false, false},
        {Status::cancelled(), 0.3, {"CANCELLED", Color::orange}, false, false, false},
        {Status::failed("the disk is full"), 0.3, {"FAILED", Color::red}, false, false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RenderJobRules::pill(c.status, c.progress), c.pill) << c.pill.text.toStdString();
        EXPECT_EQ(RenderJobRules::showsReveal(c.status), c.reveal) << c.pill.text.toStdString();
        EXPECT_EQ(RenderJobRules::showsCancel(c.status), c.cancel) << c.pill.text.toStdString();
        EXPECT_EQ(RenderJobRules::showsFailure(c.status), c.failure) << c.pill.text.toStdString();
    }
    EXPECT_EQ(RenderJobRules::badgeText(0.999), QStringLiteral("EXPORTING 99%"));
    EXPECT_EQ(RenderJobRules::badgeText(0.4267), QStringLiteral("EXPORTING 42%"));
    // fileName keeps only the last path component.
    EXPECT_EQ(RenderJobRules::fileName("/tmp/out/Main - YouTube 1080p.mp4"), QStringLiteral("Main - YouTube 1080p.mp4"));
    // The accent case takes the colour passed in; the other cases have fixed colours, so green and
    // red differ whatever accent is given.
    EXPECT_EQ(RenderJobRules::pillColor(Color::accent, Qt::magenta), QColor(Qt::magenta));
    EXPECT_NE(RenderJobRules::pillColor(Color::green, Qt::magenta), RenderJobRules::pillColor(Color::red, Qt::magenta));
}

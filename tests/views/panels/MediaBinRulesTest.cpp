// The media bin's and tiles' rules: the search filter, sequence rows,
// nesting and its refusal, renaming, tile texts, menu and drag payload.
#include <QMimeData>

#include <cmath>
#include <limits>

#include "tests/views/panels/EditPanelsTestSupport.h"
#include "views/panels/MediaBinRules.h"
#include "views/panels/MediaTile.h"
#include "views/panels/PanelNumbers.h"

namespace orv {
namespace {

namespace R = MediaBinRules;
using panelstest::PanelTest;
using panelstest::undoNames;

// Names in the items' own order, so a filter result can be compared against an expected list with
// one equality that also checks the order.
std::vector<std::string> names(const std::vector<MediaItem>& items) {
    std::vector<std::string> out;
    for (const MediaItem& item : items) out.push_back(item.name);
    return out;
}

// The filter is lower-cased and stripped of spaces and tabs, then looked for inside each name
// alone; " Beach " becomes "beach" and finds both beach names, while "Clip 7.mov" stays out
// although its path holds the word.
TEST(MediaBinFilter, MatchesTrimmedLowerCasedNamesOnly) {
    SharedList<MediaItem> media;
    for (const char* name : {"Beach.mov", "my beach trip.mp4", "Forest.wav", "Sunset.png"})
        media.push_back(orv::testing::movieItem(name));
    MediaItem hidden = orv::testing::movieItem("Clip 7.mov");
    hidden.path = "/beach/Clip 7.mov";  // only the path holds the word
    media.push_back(hidden);
    struct Case {
        std::string filter;
        std::vector<std::string> shown;
    };
    const std::vector<std::string> all{"Beach.mov", "my beach trip.mp4", "Forest.wav", "Sunset.png", "Clip 7.mov"};
    // Empty and blank filters show every item, in the order the media list holds them.
    const Case cases[] = {
        {"", all},
        {"  \t ", all},
        {" Beach ", {"Beach.mov", "my beach trip.mp4"}},
        {"BEACH", {"Beach.mov", "my beach trip.mp4"}},
        {".WAV", {"Forest.wav"}},
        {"beach\n", {}},  // line breaks are not trimmed
        {"video", {}},    // the kind is not searched
        {"nothing", {}},
    };
    // The filter is printed in quotes so that a failing case shows its spaces, tabs and line
    // breaks.
    for (const Case& c : cases) EXPECT_EQ(names(R::filtered(media, c.filter)), c.shown) << '"' << c.filter << '"';
}

// The size is read from a sequence whose width and height are left as constructed. 30000/1001
// prints as 29.97 fps, and the length splits the 1962 frames by 30 per second: 1962 = 65 × 30 + 12
// gives 00:01:05:12.
TEST(MediaBinRows, DetailReadsSizeRateAndLength) {
    OrvSequence s;
    s.rate = FrameRate{30000, 1001};
    Clip c = orv::testing::colorClip(0, (60 + 5) * 30 + 12);
    s.video[0].clips.push_back(c);
    EXPECT_EQ(R::sequenceDetail(s), QStringLiteral("1920×1080 · 29.97 fps · 00:01:05:12"));
}

class MediaBinRulesTest : public PanelTest {
protected:
    // A second sequence "Inner" holding a colour clip of 75 frames; the first stays active.
    Uuid addInner(EditorModel& m, std::int64_t frames = 75) {
        // The id is taken inside the edit's closure and read after edit has run it. With frames at
        // 0 the sequence has no clip at all, which the empty-nesting test relies on.
        Uuid id;
        m.edit("Setup", false, false, [&](Project& p) {
            OrvSequence inner;
            inner.name = "Inner";
            if (frames > 0) inner.video[0].clips.push_back(orv::testing::colorClip(0, frames));
            id = inner.id;
            p.sequences.push_back(inner);
        });
        return id;
    }
};

// With the playhead at 300, nesting the 75-frame sequence puts a video clip on the first video
// track and an audio clip on the first audio track. Both start at 300 and last 75 frames. They
// share one source and one link id but keep separate clip ids.
TEST_F(MediaBinRulesTest, NestingPlacesALinkedPairAtThePlayhead) {
    EditorModel& m = makeEdit();
    const Uuid inner = addInner(m);
    m.setPlayheadValue(300);
    R::nestIn(m, inner);
    EXPECT_EQ(undoNames(m).back(), "Add Nested Sequence");
    const OrvSequence& s = m.project().active();
    const Clip& v = s.video[0].clips.back();
    const Clip& a = s.audio[0].clips.back();
    EXPECT_EQ(*v.source.nestedID(), inner);
    EXPECT_EQ(v.name, "Inner");
    EXPECT_EQ(v.start, 300);
    EXPECT_EQ(v.duration, 75);
    EXPECT_EQ(v.sourceLimit, 75);
    EXPECT_EQ(v.source, a.source);
    EXPECT_EQ(v.linkID, a.linkID);
    EXPECT_TRUE(v.linkID);
    EXPECT_NE(v.id, a.id);
    EXPECT_EQ(a.start, 300);
}

// An empty sequence still yields a clip one frame long, and its source limit is never shorter than
// that frame, so the clip cannot be stretched past it.
TEST_F(MediaBinRulesTest, NestingAnEmptySequenceGivesOneFrameItsSourceHolds) {
    EditorModel& m = makeEdit();
    const Uuid inner = addInner(m, 0);
    m.setPlayheadValue(300);
    R::nestIn(m, inner);
    const Clip& v = m.project().active().video[0].clips.back();
    EXPECT_EQ(v.duration, 1);
    EXPECT_GE(*v.sourceLimit, v.duration);
    EXPECT_EQ(v.maxDuration(), 1);
}

// The refusal covers the direct case (the active sequence itself) and indirect ones through one
// and two levels of nesting.
TEST_F(MediaBinRulesTest, NestingIntoItselfIsRefused) {
    EditorModel& m = makeEdit();
    const Uuid active = m.project().active().id;
    // Outer holds Middle, which holds the active sequence: two levels down.
    Uuid middle, outer;
    m.edit("Setup", false, false, [&](Project& p) {
        OrvSequence mid, out;
        Clip holdsActive = orv::testing::colorClip(0, 10);
        holdsActive.source = ClipSource::nested(active);
        mid.video[0].clips.push_back(holdsActive);
        Clip holdsMiddle = orv::testing::colorClip(0, 10);
        holdsMiddle.source = ClipSource::nested(mid.id);
        out.video[0].clips.push_back(holdsMiddle);
        middle = mid.id;
        outer = out.id;
        p.sequences.push_back(mid);
        p.sequences.push_back(out);
    });
    for (const Uuid& chosen : {active, middle, outer}) {
        // The project is copied before each attempt and the undo count is recorded, so the checks
        // can prove that a refused nesting changes nothing and adds no history step.
        const Project project = m.project();
        const std::size_t steps = m.history().undo.size();
        // The alert is cleared first, so the alert seen afterwards can only come from this
        // attempt.
        m.setAlert(std::nullopt);
        R::nestIn(m, chosen);
        ASSERT_TRUE(m.alert());
        EXPECT_EQ(m.alert()->title, "Can't nest");
        EXPECT_EQ(m.alert()->message, "A sequence can't be put inside itself.");
        EXPECT_EQ(m.project(), project);
        EXPECT_EQ(m.history().undo.size(), steps);
    }
}

// The video clip count is unchanged, yet the audio track still receives the nested clip.
TEST_F(MediaBinRulesTest, NestingOntoALockedVideoTrackPlacesOnlyTheSound) {
    EditorModel& m = makeEdit();
    const Uuid inner = addInner(m);
    m.editSeq("Lock", false, false, [](OrvSequence& s) { s.video[0].locked = true; });
    const std::size_t videoClips = m.project().active().video[0].clips.size();
    m.setPlayheadValue(300);
    R::nestIn(m, inner);
    EXPECT_EQ(m.project().active().video[0].clips.size(), videoClips);
    EXPECT_EQ(*m.project().active().audio[0].clips.back().source.nestedID(), inner);
}

// An empty name, the unchanged name and an unknown id each leave the history empty. The text is
// stored untrimmed, and renaming makes the single step "Rename Sequence".
TEST_F(MediaBinRulesTest, RenameTakesTheTextAsTypedAndRefusesAnEmptyOne) {
    EditorModel& m = makeEdit();
    const Uuid id = m.project().active().id;
    const std::string old = m.project().active().name;
    R::rename(m, id, "");
    R::rename(m, id, old);
    R::rename(m, Uuid::make(), "Lost");
    EXPECT_TRUE(m.history().undo.empty());
    R::rename(m, id, "  Final cut ");
    EXPECT_EQ(m.project().active().name, "  Final cut ");
    EXPECT_EQ(undoNames(m), (std::vector<std::string>{"Rename Sequence"}));
}

// ---- Tiles ----

TEST(MediaTileTexts, LengthBadge) {
    struct Case {
        double seconds;
        const char* text;
    };
    // Minutes do not roll over into hours, so 3725 s reads 62:05. Fractions are cut rather than
    // rounded, so 59.99 reads 0:59 and 4.9 reads 0:04. Negative, NaN and huge lengths fall back to
    // the dash.
    const Case cases[] = {{3725, "62:05"}, {59.99, "0:59"}, {3600, "60:00"}, {4.9, "0:04"}, {65, "1:05"},
                          {0, "0:00"},     {-1, "—"},       {std::numeric_limits<double>::quiet_NaN(), "—"},
                          {1e300, "—"}};
    for (const Case& c : cases) {
        MediaItem item = orv::testing::movieItem("a.mov", c.seconds);
        EXPECT_EQ(MediaTile::lengthText(item), QString::fromUtf8(c.text)) << c.seconds;
    }
    // A still image gets no length text at all.
    MediaItem still = orv::testing::mediaItem("a.png", MediaKind::image, 5, true, false);
    EXPECT_FALSE(MediaTile::lengthText(still));
}

// The pixel size appears in the tip only for the movie, which was given a width and height. The
// sound item omits it along with its separator.
TEST(MediaTileTexts, ToolTipAndSymbols) {
    MediaItem movie = orv::testing::movieItem("clip.mov");
    movie.width = 1920;
    movie.height = 1080;
    EXPECT_EQ(MediaTile::toolTip(movie),
              QStringLiteral("clip.mov — 1920×1080 double-click to open in the Source viewer, or drag to the timeline"));
    MediaItem sound = orv::testing::mediaItem("song.wav", MediaKind::audio, 3, false, true);
    EXPECT_EQ(MediaTile::toolTip(sound),
              QStringLiteral("song.wav — double-click to open in the Source viewer, or drag to the timeline"));
    EXPECT_EQ(MediaTile::kindSymbol(MediaKind::video), QStringLiteral("film"));
    EXPECT_EQ(MediaTile::kindSymbol(MediaKind::audio), QStringLiteral("waveform"));
    EXPECT_EQ(MediaTile::kindSymbol(MediaKind::image), QStringLiteral("photo"));
}

// A poster wins over a waveform, and a waveform wins over the symbol. An empty peaks vector counts
// as no waveform. An image without a poster falls back to the symbol even though its peaks are
// still set.
TEST(MediaTileTexts, PictureChoice) {
    MediaTileState state;
    state.item = orv::testing::mediaItem("song.wav", MediaKind::audio, 3, false, true);
    EXPECT_EQ(MediaTile::pictureFor(state), TilePicture::symbol);  // no waveform yet (or ever: a missing file)
    state.peaks = std::make_shared<const std::vector<float>>();
    EXPECT_EQ(MediaTile::pictureFor(state), TilePicture::symbol);
    state.peaks = std::make_shared<const std::vector<float>>(std::vector<float>{0.5f});
    EXPECT_EQ(MediaTile::pictureFor(state), TilePicture::waveform);
    state.poster = QImage(16, 9, QImage::Format_RGB32);
    EXPECT_EQ(MediaTile::pictureFor(state), TilePicture::poster);
    state.item.kind = MediaKind::image;
    state.poster.reset();
    EXPECT_EQ(MediaTile::pictureFor(state), TilePicture::symbol);
}

// The 3 acts as the gap between neighbouring badges: 30 + 50 + 40 plus two gaps of 3 comes to 126.
// At 116 the last badge gives up the 10 points of excess. At 86 the excess is 40: the last badge
// gives 20 to reach its minimum, and the middle badge gives the other 20. At 40 every badge sits
// at its minimum and the row still overflows.
TEST(MediaTileBadges, ARowTooWideGivesUpWidthFromTheLastBadgeOn) {
    struct Case {
        std::vector<double> natural, minimum;
        double available;
        std::vector<double> fitted;
    };
    const Case cases[] = {
        {{30, 50, 40}, {30, 20, 20}, 200, {30, 50, 40}},  // fits: unchanged
        {{30, 50, 40}, {30, 20, 20}, 116, {30, 50, 30}},  // the last one gives the excess
        {{30, 50, 40}, {30, 20, 20}, 86, {30, 30, 20}},   // the last one at its minimum, then the one before
        {{30, 50, 40}, {30, 20, 20}, 40, {30, 20, 20}},   // never below the minimums
        {{}, {}, 10, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MediaTile::fitBadgeRow(c.natural, c.minimum, 3, c.available), c.fitted) << c.available;
}

// The enabled and divider flags are folded into each title, so one comparison checks all three
// properties of every entry.
std::vector<QString> titles(const std::vector<TileMenuEntry>& entries) {
    std::vector<QString> out;
    for (const TileMenuEntry& e : entries) out.push_back(e.title + (e.enabled ? "" : " (off)") + (e.dividerBefore ? " |" : ""));
    return out;
}

// The proxy entry appears only for the movie, and it turns into a disabled "Proxy is ready" once a
// proxy path is set. Offline media disables the file-manager entry and gains the relink entry. In
// all three menus, removal comes last, after a divider.
TEST(MediaTileMenu, EntriesFollowKindProxyAndOffline) {
    MediaItem movie = orv::testing::movieItem();
    EXPECT_EQ(titles(MediaTile::menu(movie, false)),
              (std::vector<QString>{"Open in Source Viewer", "Make 1080p Proxy", "Show in file manager",
                                    "Remove from Project |"}));
    movie.proxyPath = "/proxies/p.mov";
    EXPECT_EQ(titles(MediaTile::menu(movie, true)),
              (std::vector<QString>{"Open in Source Viewer", "Proxy is ready (off)", "Show in file manager (off)",
                                    "Relink Missing Media…", "Remove from Project |"}));
    MediaItem sound = orv::testing::mediaItem("song.wav", MediaKind::audio, 3, false, true);
    EXPECT_EQ(titles(MediaTile::menu(sound, false)),
              (std::vector<QString>{"Open in Source Viewer", "Show in file manager", "Remove from Project |"}));
}

// The drag text is the id's 36-character form in upper case, and it parses back to the same id.
TEST(MediaTileDrag, CarriesTheUpperCaseIdText) {
    const Uuid id = Uuid::make();
    const auto data = MediaTile::dragData(id);
    const QString text = data->text();
    EXPECT_EQ(text.size(), 36);
    EXPECT_EQ(text, text.toUpper());
    EXPECT_EQ(Uuid::parse(text.toStdString()), id);
}

}  // namespace
}  // namespace orv

// The media bin offscreen, driven by QTest: a lazy grid of 500 items that
// scrolls while building only what shows, clicks and double clicks on
// tiles, the search field, the import hint, the sequence rows' double click
// and menu, and renaming through an injected prompt.
#include <QDir>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QPainter>
#include <QMimeData>
#include <QUrl>
#include <QScrollBar>
#include <QTest>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/views/panels/EditPanelsTestSupport.h"
#include "engine/AudioCache.h"
#include "views/panels/InspectorControls.h"
#include "views/panels/MediaBin.h"
#include "views/panels/MediaGrid.h"
#include "views/panels/MediaTile.h"
#include "widgets/TAVOKitHost.h"
#include "widgets/TAScrollArea.h"
#include "widgets/TASearchField.h"
#include "widgets/TAVOThemeRoot.h"

namespace orv {
namespace {

using panelstest::PanelTest;
using panelstest::undoNames;

class MediaBinWidgetTest : public PanelTest {
protected:
    // The edit project with `count` more movies named "Clip 0.mov", "Clip 1.mov", ...
    // Their files exist (empty), so no tile changes when the bin's background
    // checks answer.
    EditorModel& makeWithMedia(int count) {
        edit = panelstest::editProject();
        for (int i = 0; i < count; ++i) {
            MediaItem item = orv::testing::movieItem("Clip " + std::to_string(i) + ".mov", 61 + i);
            item.width = 1920;
            item.height = 1080;
            edit.project.media.push_back(item);
        }
        edit.project.media.modifyIf([](const MediaItem&) { return true; }, [this](MediaItem& item) {
            item.path = mediaFolder.filePath(QString::fromStdString(item.name)).toStdString();
            std::ofstream{item.path};
        });
        return makeBuilt(edit.project);
    }
    MediaBin& open(EditorModel& m, QSize size = {300, 600}) {
        auto* bin = new MediaBin(m);
        root = std::make_unique<TAVOThemeRoot>(bin);
        root->resize(size);
        root->show();
        panelstest::settle();
        return *bin;
    }
    void TearDown() override {
        root.reset();
        PanelTest::TearDown();
    }
    std::unique_ptr<TAVOThemeRoot> root;
    QTemporaryDir mediaFolder;
};

TEST_F(MediaBinWidgetTest, ALazyGridOfFiveHundredItemsScrolls) {
    EditorModel& m = makeWithMedia(499);
    MediaBin& bin = open(m);
    MediaGrid* grid = bin.grid();
    ASSERT_EQ(grid->items().size(), 500u);
    panelstest::keepGrab(*root, QStringLiteral("bin-top"));
    const int columns = grid->geometry().columns();
    EXPECT_GE(columns, 2);
    EXPECT_GT(grid->lastPaintedTiles(), 0);
    EXPECT_LE(grid->lastPaintedTiles(), 8 * columns);
    EXPECT_LE(grid->statesBuilt(), 8 * columns);
    EXPECT_GT(grid->height(), bin.scrollArea()->viewport()->height() * 10);

    QScrollBar* bar = bin.scrollArea()->verticalScrollBar();
    const int builtAtTop = grid->statesBuilt();
    for (int step = 1; step <= 4; ++step) {
        bar->setValue(bar->maximum() * step / 4);
        panelstest::keepGrab(*root, QStringLiteral("bin-scrolled-%1").arg(step));
    }
    // The last tile is in view, and only the tiles that came into view were built.
    const QRect last = grid->tilePixels(499);
    const QRect visible(grid->mapFrom(bin.scrollArea()->viewport(), QPoint(0, 0)), bin.scrollArea()->viewport()->size());
    EXPECT_TRUE(visible.intersects(last));
    EXPECT_GT(grid->statesBuilt(), builtAtTop);
    EXPECT_LT(grid->statesBuilt(), 200);

    // A new poster renews every tile: built again only as they are shown.
    Q_EMIT m.thumbsVersionChanged();
    EXPECT_EQ(grid->statesBuilt(), 0);
}

TEST_F(MediaBinWidgetTest, ClickSelectsAndDoubleClickOpensInTheSourceViewer) {
    EditorModel& m = makeWithMedia(3);
    MediaBin& bin = open(m);
    MediaGrid* grid = bin.grid();
    const MediaItem second = grid->items()[1];
    QTest::mouseClick(grid, Qt::LeftButton, {}, grid->tilePixels(1).center());
    EXPECT_EQ(m.selectedMediaID(), second.id);
    EXPECT_FALSE(m.sourceMediaID());
    EXPECT_TRUE(grid->tileState(1).selected);
    EXPECT_FALSE(grid->tileState(0).selected);
    panelstest::keepGrab(*root, QStringLiteral("bin-selected"));

    const MediaItem third = grid->items()[2];
    QTest::mouseDClick(grid, Qt::LeftButton, {}, grid->tilePixels(2).center());
    EXPECT_EQ(m.sourceMediaID(), third.id);
    EXPECT_EQ(m.selectedMediaID(), third.id);
    // Between tiles: nothing.
    const QRect a = grid->tilePixels(0);
    QTest::mouseClick(grid, Qt::LeftButton, {}, QPoint(a.center().x(), a.bottom() + 3));
    EXPECT_EQ(m.selectedMediaID(), third.id);
}

TEST_F(MediaBinWidgetTest, SearchFieldFiltersAndTheHintNeedsAnEmptyProject) {
    EditorModel& m = makeWithMedia(12);
    MediaBin& bin = open(m);
    EXPECT_FALSE(bin.importHint()->isVisibleTo(&bin));
    QTest::keyClicks(bin.searchField()->lineEdit(), " clip 1");
    EXPECT_EQ(m.binFilter(), " clip 1");
    std::vector<std::string> shown;
    for (const MediaItem& item : bin.grid()->items()) shown.push_back(item.name);
    EXPECT_EQ(shown, (std::vector<std::string>{"Clip 1.mov", "Clip 10.mov", "Clip 11.mov"}));
    m.setBinFilter("nothing like it");
    EXPECT_TRUE(bin.grid()->items().empty());
    EXPECT_FALSE(bin.importHint()->isVisibleTo(&bin));
    EXPECT_EQ(bin.searchField()->lineEdit()->text(), QStringLiteral("nothing like it"));

    m.edit("Empty", false, false, [](Project& p) { p.media = {}; });
    EXPECT_TRUE(bin.importHint()->isVisibleTo(&bin));
    m.setBinFilter("");
    panelstest::keepGrab(*root, QStringLiteral("bin-empty"));
}

TEST_F(MediaBinWidgetTest, SequenceRowsOpenNestAndRename) {
    EditorModel& m = makeWithMedia(2);
    Uuid second;
    m.edit("Setup", false, false, [&](Project& p) {
        OrvSequence s;
        s.name = "Second";
        s.video[0].clips.push_back(orv::testing::colorClip(0, 40));
        second = s.id;
        p.sequences.push_back(s);
    });
    const Uuid first = m.project().active().id;
    MediaBin& bin = open(m);
    ASSERT_EQ(bin.sequenceRows().size(), 2u);
    EXPECT_TRUE(bin.sequenceRows()[0]->isActive());
    EXPECT_FALSE(bin.sequenceRows()[1]->isActive());
    EXPECT_EQ(SequenceRow::menuTitles(),
              (QStringList{"Open", "Put in the Timeline as a Nested Clip", "Rename…"}));

    bin.sequenceRows()[1]->runMenu(1);  // nest "Second" into the active one
    EXPECT_EQ(undoNames(m).back(), "Add Nested Sequence");

    host->textAnswers = {std::string("Renamed"), std::string(), std::nullopt};  // Rename, Rename with an empty field, Cancel
    bin.sequenceRows()[1]->runMenu(2);
    ASSERT_EQ(host->textQuestions.size(), 1u);
    EXPECT_EQ(host->textQuestions[0], (TextQuestion{"Rename sequence", "Second", 260, {"Rename", "Cancel"}}));
    EXPECT_EQ(m.project().sequence(second)->name, "Renamed");
    EXPECT_EQ(bin.sequenceRows()[1]->name(), QStringLiteral("Renamed"));
    const std::size_t steps = m.history().undo.size();
    bin.sequenceRows()[1]->runMenu(2);
    bin.sequenceRows()[1]->runMenu(2);
    EXPECT_EQ(host->textQuestions.size(), 3u);
    EXPECT_EQ(m.history().undo.size(), steps);
    EXPECT_EQ(m.project().sequence(second)->name, "Renamed");

    QTest::mouseDClick(bin.sequenceRows()[1], Qt::LeftButton);
    EXPECT_EQ(m.project().active().id, second);
    EXPECT_TRUE(bin.sequenceRows()[1]->isActive());
    EXPECT_FALSE(bin.sequenceRows()[0]->isActive());
    bin.sequenceRows()[0]->runMenu(0);  // "Open"
    EXPECT_EQ(m.project().active().id, first);
    panelstest::keepGrab(*root, QStringLiteral("bin-sequences"));
}

TEST_F(MediaBinWidgetTest, AnOfflineProxiedTileKeepsItsBadgesInsideThePicture) {
    MediaTileState state;
    state.item = orv::testing::movieItem("long.mov", 3725);
    state.item.proxyPath = "/nowhere/long proxy.mov";
    state.offline = true;
    QImage image(static_cast<int>(MediaTile::widthPt), static_cast<int>(MediaTile::heightPt), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        MediaTile::paint(p, {0, 0}, state, TAVOKitHost::theme());
    }
    // Across the badges' middle line, left of the 3 pt inset, nothing of a pill shows.
    const int y = static_cast<int>(MediaTile::pictureHeightPt) - 3 - 8;
    for (int x = 0; x < 3; ++x) {
        const QColor c = image.pixelColor(x, y);
        EXPECT_FALSE(c.green() > c.red() + 40 || c.red() > c.green() + 40) << x << " " << c.name().toStdString();
    }
    if (const QString folder = qEnvironmentVariable("ORV_PANELS_GALLERY"); !folder.isEmpty()) {
        QImage large(image.size() * 4, QImage::Format_ARGB32);
        large.setDevicePixelRatio(4);
        large.fill(QColor(40, 40, 48));
        QPainter p(&large);
        MediaTile::paint(p, {0, 0}, state, TAVOKitHost::theme());
        large.save(QDir(folder).filePath(QStringLiteral("tile-offline-proxy.png")));
    }
}

// A sound file moved away since the project was saved, and one whose
// waveform is not made yet (an emptied support folder): the bin paints both at
// once with the symbol, never asking the disk; the waveform is made in the
// background and shows when it arrives, and the moved file gets its OFFLINE
// badge.
TEST_F(MediaBinWidgetTest, SoundTilesWithoutAWaveformShowTheSymbolUntilItArrives) {
    QTemporaryDir files;
    ASSERT_TRUE(files.isValid());
    const std::string present = files.filePath(QStringLiteral("present.wav")).toStdString();
    const std::vector<float> tone(24000, 0.5f);
    const std::vector<std::uint8_t> wav = AudioCache::wavData(tone, 48000).value();
    std::ofstream(present, std::ios::binary).write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
    MediaItem fresh = orv::testing::mediaItem("present.wav", MediaKind::audio, 0.5, false, true);
    fresh.path = present;
    MediaItem moved = orv::testing::mediaItem("moved.wav", MediaKind::audio, 0.5, false, true);
    moved.path = files.filePath(QStringLiteral("moved away.wav")).toStdString();
    edit = panelstest::editProject();
    edit.project.media.push_back(fresh);
    edit.project.media.push_back(moved);
    EditorModel& m = makeBuilt(edit.project);
    ASSERT_FALSE(AudioCache::shared().cachedPeaks(fresh.path));

    // Painted at once (the waveform that cannot be made drew through nothing before).
    MediaBin& bin = open(m);
    MediaGrid* grid = bin.grid();
    ASSERT_EQ(grid->items().size(), 3u);
    EXPECT_EQ(MediaTile::pictureFor(grid->tileState(2)), TilePicture::symbol);
    panelstest::keepGrab(*root, QStringLiteral("bin-sound-waiting"));

    grid->watch().waitForJobs();
    panelstest::settle();
    const MediaTileState made = grid->tileState(1);
    EXPECT_EQ(MediaTile::pictureFor(made), TilePicture::waveform);
    EXPECT_EQ(made.peaks, AudioCache::shared().cachedPeaks(fresh.path));
    EXPECT_FALSE(made.offline);
    const MediaTileState missing = grid->tileState(2);
    EXPECT_EQ(MediaTile::pictureFor(missing), TilePicture::symbol);
    EXPECT_TRUE(missing.offline);
    const QImage shot = panelstest::keepGrab(*root, QStringLiteral("bin-sound-arrived"));
    const QRect tile = grid->tilePixels(1).translated(grid->mapTo(root.get(), QPoint(0, 0)));
    const QColor middle = shot.pixelColor(tile.center());
    const QColor audio = OV::clipAudio();
    EXPECT_LE(std::abs(middle.red() - audio.red()) + std::abs(middle.green() - audio.green()) +
                  std::abs(middle.blue() - audio.blue()),
              12)
        << "the waveform's middle is " << middle.name().toStdString();
}

// The media folder pulled away while the project is open (during playback,
// say): the tiles keep what they were told and nothing asks them again, yet
// within the watch's period the moved file's tile is marked offline and
// drawn so, as the timeline's clips are.
TEST_F(MediaBinWidgetTest, ATileTurnsOfflineWhenItsFileGoesAwayUnasked) {
    EditorModel& m = makeWithMedia(1);
    MediaBin& bin = open(m);
    MediaGrid* grid = bin.grid();
    const int index = static_cast<int>(grid->items().size()) - 1;  // "Clip 0.mov"
    grid->watch().waitForJobs();
    panelstest::settle();
    ASSERT_FALSE(grid->tileState(index).offline);
    const QRect tile = grid->tilePixels(index).translated(grid->mapTo(root.get(), QPoint(0, 0)));
    const QImage present = panelstest::keepGrab(*root, QStringLiteral("bin-before-the-folder-went")).copy(tile);

    std::filesystem::remove(grid->items()[static_cast<std::size_t>(index)].path);
    const int periodMs = static_cast<int>(MediaWatch::offlineRefreshSeconds * 1000);
    EXPECT_TRUE(QTest::qWaitFor([&] { return grid->tileState(index).offline; }, 5 * periodMs))
        << "still shown present " << 5 * periodMs << " ms after its file went";
    const QImage gone = panelstest::keepGrab(*root, QStringLiteral("bin-after-the-folder-went")).copy(tile);
    int differing = 0;
    for (int y = 0; y < gone.height(); ++y)
        for (int x = 0; x < gone.width(); ++x) differing += gone.pixel(x, y) != present.pixel(x, y);
    EXPECT_GT(differing, 100) << "the tile was not drawn again";
}

TEST_F(MediaBinWidgetTest, TileMenuActionsReachTheControllerAndTheHost) {
    EditorModel& m = makeWithMedia(1);
    MediaBin& bin = open(m);
    const MediaItem item = bin.grid()->items()[1];
    bin.grid()->run(TileAction::reveal, item);
    EXPECT_EQ(host->revealed, (std::vector<std::filesystem::path>{item.path}));
    bin.grid()->run(TileAction::openInSource, item);
    EXPECT_EQ(m.sourceMediaID(), item.id);
    // Removing: refused while a clip shows the item, else one step.
    bin.grid()->run(TileAction::remove, bin.grid()->items()[0]);
    ASSERT_TRUE(m.alert());
    EXPECT_EQ(m.project().media.size(), 2u);
    bin.grid()->run(TileAction::remove, item);
    EXPECT_EQ(m.project().media.size(), 1u);
    EXPECT_EQ(bin.grid()->items().size(), 1u);
}

TEST_F(MediaBinWidgetTest, DroppedFilesAreImportedOneByOneLater) {
    EditorModel& m = makeWithMedia(0);
    MediaBin& bin = open(m);
    EXPECT_TRUE(bin.acceptDrops());
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile("/media/a.mov"), QUrl(QStringLiteral("https://example.com/b.mov")),
                  QUrl::fromLocalFile("/media/c.wav"), QUrl::fromLocalFile("/media/d.png")});
    const std::vector<std::filesystem::path> files = MediaBin::droppedFiles(data);
    EXPECT_EQ(files, (std::vector<std::filesystem::path>{"/media/a.mov", "/media/c.wav", "/media/d.png"}));
    // One import per file, each on a later turn of the main loop.
    bin.importDropped(files);
    EXPECT_EQ(scheduler->runPosted(), 3);
}

}  // namespace
}  // namespace orv

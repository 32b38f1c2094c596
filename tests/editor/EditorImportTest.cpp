// Import through the controller with real files: probing on the job queue,
// one undo step for the new items, the alert for what failed, duplicates,
// thumbnails and peaks, automatic proxies for large movies, missing media and
// removing media from the bin.
#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <filesystem>

#include "engine/delivery/MediaProbe.h"
#include "engine/delivery/ProxyMaker.h"
#include "engine/delivery/ThumbCache.h"
#include "tests/editor/DriverTestSupport.h"

using namespace orv;
using namespace orv::testing;
namespace fs = std::filesystem;

namespace {

class EditorImport : public DriverTest {
protected:
    // Imports and lets the job finish; the ids the completion received.
    std::vector<Uuid> import(std::vector<fs::path> urls) {
        std::optional<std::vector<Uuid>> added;
        model->importFiles(std::move(urls), [&added](const std::vector<Uuid>& ids) { added = ids; });
        runJobs();
        EXPECT_TRUE(added) << "the completion runs once the probing is done";
        return added.value_or(std::vector<Uuid>{});
    }
    std::vector<std::string> mediaNames() const {
        std::vector<std::string> names;
        for (const MediaItem& item : model->project().media) names.push_back(item.name);
        return names;
    }
};

TEST_F(EditorImport, AFolderOfMixedFilesImportsWhatItCanAndListsTheRest) {
    make();
    const fs::path clip = movie("Folder/clip.mov");
    const fs::path tone = sound("Folder/tone.wav");
    const fs::path still = picture("Folder/still.png");
    const fs::path notes = file("Folder/notes.txt", "hello");
    const fs::path broken = file("Folder/broken.mov", "this is not a movie");
    const fs::path strange = sound(std::string("Folder/caf\xe9 latin-1.wav"));  // not UTF-8

    std::optional<std::vector<Uuid>> added;
    model->importFiles({clip, notes, tone, broken, still, strange},
                       [&added](const std::vector<Uuid>& ids) { added = ids; });
    EXPECT_EQ(model->busy(), "Importing 6 files…");
    EXPECT_TRUE(model->project().media.empty());  // nothing until the probing is back
    runJobs();
    ASSERT_TRUE(added);

    EXPECT_FALSE(model->busy());
    EXPECT_EQ(mediaNames(), (std::vector<std::string>{"clip", "tone", "still"}));
    ASSERT_EQ(added->size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ((*added)[i], model->project().media[i].id);
    ASSERT_EQ(model->history().undo.size(), 1u);
    EXPECT_EQ(model->history().undo.back().name, "Import 3 items");
    EXPECT_EQ(model->status(), "Import 3 items");
    EXPECT_TRUE(model->dirty());

    ASSERT_TRUE(model->alert());
    EXPECT_EQ(model->alert()->title, "Some files were not imported");
    const std::string expected = MediaError::message(MediaError::Code::unsupported, "notes.txt") + "\n" +
                                 MediaError::message(MediaError::Code::unreadable, "broken.mov") + "\n" +
                                 "\"caf\uFFFD latin-1.wav\" has a name that is not UTF-8 text, which a project file "
                                 "cannot hold. Rename it and import it again.";
    EXPECT_EQ(model->alert()->message, expected);

    // Posters arrive from the thumbnail thread; each raises thumbsVersion.
    EXPECT_TRUE(waitUntil([&] { return ThumbCache::shared().thumb(model->project().media[0].id).has_value(); }));
    EXPECT_TRUE(waitUntil([&] { return model->thumbsVersion() >= 3; }));
    EXPECT_TRUE(ThumbCache::shared().thumb(model->project().media[2].id));
}

TEST_F(EditorImport, CountsInTheBusyTextAndTheStepName) {
    make();
    const fs::path tone = sound("tone.wav");
    model->importFiles({tone});
    EXPECT_EQ(model->busy(), "Importing 1 file…");
    runJobs();
    EXPECT_EQ(model->history().undo.back().name, "Import 1 item");

    // Every file failing: no step, the alert, an empty completion.
    EXPECT_TRUE(import({file("a.txt")}).empty());
    EXPECT_EQ(model->history().undo.size(), 1u);
    EXPECT_EQ(alertTitle(), "Some files were not imported");

    model->importFiles({});
    EXPECT_EQ(model->busy(), "Importing 0 files…");
    runJobs();
    EXPECT_FALSE(model->busy());
}

TEST_F(EditorImport, FilesAlreadyInTheBinAreSkippedSilentlyButOneCallMayAddAFileTwice) {
    make();
    const fs::path tone = sound("tone.wav");
    EXPECT_EQ(import({tone, tone}).size(), 2u);  // the set is not extended while filtering
    EXPECT_EQ(model->project().media.size(), 2u);

    model->setAlert(std::nullopt);
    EXPECT_TRUE(import({tone}).empty());
    EXPECT_EQ(model->project().media.size(), 2u);
    EXPECT_EQ(model->history().undo.size(), 1u);
    EXPECT_FALSE(model->alert());
}

TEST_F(EditorImport, PathsCompareUnderCanonicalEquivalence) {
    // The bin holds the decomposed spelling (as another system wrote it); the
    // composed spelling names the same file for the user.
    const std::string composed = (dir / "Caf\u00e9.wav").string();
    const std::string decomposed = (dir / "Cafe\u0301.wav").string();
    ASSERT_NE(composed, decomposed);
    sound("Caf\u00e9.wav");
    Project project = projectWithClip();
    MediaItem item = MediaProbe::probe(composed);
    item.path = decomposed;
    project.media.push_back(item);
    make(project);
    EXPECT_TRUE(import({composed}).empty());
    EXPECT_EQ(model->project().media.size(), 1u);
}

TEST_F(EditorImport, LargeMoviesGetAProxyJobAndTheRestDoNot) {
    make();
    // The rule looks at each side alone: thin movies keep the test fast.
    const fs::path large = movie("large.mp4", 1936, 64, 6);
    const fs::path hd = movie("hd.mp4", 1920, 64, 2);
    const fs::path tall = movie("tall.mp4", 64, 1920, 2);
    const fs::path bigPicture = picture("big.png", 4000, 3000);

    model->importFiles({hd, tall, bigPicture, large});
    jobQueue->runAll();
    scheduler->runPosted();  // the import finishes; the proxy job is queued
    ASSERT_EQ(model->project().media.size(), 4u);
    EXPECT_EQ(model->busy(), "Making a 1080p proxy of “large”…");
    EXPECT_EQ(model->busyProgress(), 0);

    const Uuid largeID = model->project().media[3].id;
    runJobs();
    EXPECT_FALSE(model->busy());
    EXPECT_EQ(model->status(), "Proxy ready for “large”");
    for (const MediaItem& item : model->project().media)
        EXPECT_EQ(item.proxyPath.has_value(), item.id == largeID) << item.name;
    const MediaItem proxied = *model->project().mediaItem(largeID);
    EXPECT_EQ(*proxied.proxyPath, ProxyMaker::proxyPath(proxied));
    EXPECT_TRUE(fs::exists(*proxied.proxyPath));
    EXPECT_EQ(model->history().undo.size(), 1u);  // the path is no step of its own

    // With automatic proxies off, nothing is started.
    model->setAutoProxies(false);
    model->importFiles({movie("large-2.mp4", 64, 1936, 2)});
    jobQueue->runAll();
    scheduler->runPosted();
    EXPECT_FALSE(model->busy());
    EXPECT_EQ(jobQueue->size(), 0u);
}

TEST_F(EditorImport, MissingMediaListsItemsWhoseFileIsGoneEvenWithAProxyOnDisk) {
    make();
    const fs::path tone = sound("tone.wav");
    const fs::path still = picture("still.png");
    import({tone, still});
    EXPECT_TRUE(model->missingMedia().empty());

    Project changed = model->project();
    changed.media.modifyIf([](const MediaItem& item) { return item.name == "tone"; },
                           [&](MediaItem& item) { item.proxyPath = still.string(); });
    model->setProject(changed);
    fs::remove(tone);
    const auto missing = model->missingMedia();
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_EQ(missing[0].name, "tone");
}

TEST_F(EditorImport, MediaInUseAnywhereIsNotRemoved) {
    make();
    import({sound("tone.wav"), sound("spare.wav")});
    const MediaItem used = model->project().media[0];
    const MediaItem spare = model->project().media[1];

    // A clip of the first item in a sequence that is not the active one.
    model->edit("Add Sequence", false, true, [&used](Project& p) {
        OrvSequence other = OrvSequence::make("Other", 1920, 1080, FrameRate{30, 1});
        Clip clip;
        clip.source = ClipSource::media(used.id);
        clip.duration = 10;
        other.audio[0].clips.push_back(clip);
        p.sequences.push_back(other);
    });
    const Project before = model->project();
    model->removeMedia(used.id);
    EXPECT_EQ(alertTitle(), "Media is in use");
    EXPECT_EQ(model->alert()->message, "Remove its clips from every sequence first.");
    EXPECT_EQ(model->project(), before);

    model->removeMedia(spare.id);
    EXPECT_EQ(model->history().undo.back().name, "Remove Media");
    EXPECT_EQ(model->project().media.size(), 1u);
    model->undo();
    EXPECT_EQ(model->project().media.size(), 2u);

    const std::size_t steps = model->history().undo.size();
    model->removeMedia(Uuid::make());  // unknown: nothing recorded
    EXPECT_EQ(model->history().undo.size(), steps);
}

TEST_F(EditorImport, ThePanelOpensOnEveryTypeTheImporterTakesThenTheThreeSets) {
    make();
    host->openPanelAnswers.push_back({sound("tone.wav")});
    model->importPanel();
    ASSERT_EQ(host->openPanels.size(), 1u);
    const OpenPanelRequest& panel = host->openPanels[0];
    EXPECT_EQ(panel.message, "Choose movies, sound files and pictures to bring into Orvanel");
    EXPECT_TRUE(panel.multipleSelection);
    EXPECT_FALSE(panel.choosesFolders);
    ASSERT_EQ(panel.fileTypes.size(), 4u);
    EXPECT_EQ(panel.fileTypes[1].extensions, MediaProbe::videoExts());
    EXPECT_EQ(panel.fileTypes[2].extensions, MediaProbe::audioExts());
    EXPECT_EQ(panel.fileTypes[3].extensions, MediaProbe::imageExts());
    // The first set holds every extension the probe takes, so no chosen file is hidden by it.
    std::vector<std::string> every = panel.fileTypes[0].extensions;
    std::sort(every.begin(), every.end());
    std::vector<std::string> taken;
    for (const auto* set : {&MediaProbe::videoExts(), &MediaProbe::audioExts(), &MediaProbe::imageExts()})
        taken.insert(taken.end(), set->begin(), set->end());
    std::sort(taken.begin(), taken.end());
    EXPECT_EQ(every, taken);
    runJobs();
    EXPECT_EQ(model->project().media.size(), 1u);

    model->importPanel();  // cancelled
    EXPECT_FALSE(model->busy());
}

TEST_F(EditorImport, PeaksAreMadeOnceAndTheirArrivalRedraws) {
    make();
    const fs::path tone = sound("tone.wav");
    import({tone});
    const MediaItem item = model->project().media[0];
    ASSERT_TRUE(AudioCache::shared().peaks(item));
    // The import made the peaks: asking again starts no peak work.
    model->requestThumbs(item);
    EXPECT_EQ(jobQueue->size(), 0u);

    // An item whose peaks were never made: one job, then one redraw.
    const fs::path other = sound("other.wav", 0.25);
    const MediaItem fresh = MediaProbe::probe(other.string());
    const auto version = model->thumbsVersion();
    model->requestThumbs(fresh);
    ASSERT_EQ(jobQueue->size(), 1u);
    jobQueue->runAll();
    scheduler->runPosted();
    EXPECT_GE(model->thumbsVersion(), version + 1);
}

}  // namespace

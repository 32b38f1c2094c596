// Finding moved media: case-insensitive names deep in the tree, the half
// second of duration tolerance, pictures, several items of one name, the
// first file met, hidden entries, symbolic links (a loop among them),
// folders that cannot be read and names of things that are not files.
#include "engine/delivery/Relinker.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "DeliveryFixtures.h"
#include "platform/media/MediaWriter.h"

namespace orv {
namespace {

using namespace deliverytest;

// A 24-bit WAV of silence lasting `seconds`.
void writeSound(const fs::path& path, double seconds) {
    fs::create_directories(path.parent_path());
    media::MediaWriter writer(path.string(), media::ContainerFormat::wav);
    media::AudioWriterSettings settings;
    settings.codec = media::AudioCodec::pcm24;
    writer.addAudioInput(settings);
    writer.start();
    writer.appendAudio(std::vector<float>(static_cast<std::size_t>(2 * std::lround(seconds * 48000)), 0.0f));
    writer.finish();
}

MediaItem missing(const std::string& name, MediaKind kind, double seconds) {
    MediaItem item;
    item.name = fs::path(name).stem().string();
    item.kind = kind;
    item.path = "/gone/away/" + name;
    item.duration = seconds;
    return item;
}

class Relink : public DeliveryTest {
protected:
    fs::path root;
    void SetUp() override {
        DeliveryTest::SetUp();
        root = folder / "Footage";
        fs::create_directories(root);
    }
};

TEST_F(Relink, NamesIgnoreCaseAndDurationsMustAgreeWithinHalfASecond) {
    writeSound(root / "day one" / "takes" / "clip.wav", 2.0);
    writeSound(root / "a" / "near.wav", 2.49);
    writeSound(root / "a" / "far.wav", 2.5);
    writeSound(root / "b" / "far.wav", 1.5);
    writeSound(root / "tone.wav", 1.0);
    writeSound(root / "z" / "tone.wav", 3.0);
    fs::create_directories(root / "stills");
    std::ofstream(root / "stills" / "Poster.PNG") << "whatever it holds";
    std::ofstream(root / "stills" / "poster.png.txt") << "";

    const MediaItem clip = missing("Clip.WAV", MediaKind::audio, 2.0);
    const MediaItem near = missing("near.wav", MediaKind::audio, 2.0);  // 0.49 s off: found
    const MediaItem far = missing("far.wav", MediaKind::audio, 2.0);    // 0.5 s off either way: stays missing
    const MediaItem shortTone = missing("tone.wav", MediaKind::audio, 1.0);
    const MediaItem longTone = missing("tone.wav", MediaKind::audio, 3.0);
    const MediaItem poster = missing("poster.png", MediaKind::image, 0);
    const auto found = Relinker::search({clip, near, far, shortTone, longTone, poster}, root);

    EXPECT_EQ(found.at(clip.id), fs::absolute(root / "day one" / "takes" / "clip.wav").string());
    EXPECT_EQ(found.at(near.id), (root / "a" / "near.wav").string());
    EXPECT_FALSE(found.contains(far.id));
    EXPECT_EQ(found.at(shortTone.id), (root / "tone.wav").string());
    EXPECT_EQ(found.at(longTone.id), (root / "z" / "tone.wav").string());
    EXPECT_EQ(found.at(poster.id), (root / "stills" / "Poster.PNG").string());
    EXPECT_EQ(found.size(), 5u);
}

TEST_F(Relink, TheFirstFileMetWins) {
    writeSound(root / "a" / "take.wav", 1.0);
    writeSound(root / "b" / "take.wav", 1.0);
    const MediaItem take = missing("take.wav", MediaKind::audio, 1.0);
    EXPECT_EQ(Relinker::search({take}, root).at(take.id), (root / "a" / "take.wav").string());
    EXPECT_TRUE(Relinker::search({}, root).empty());
    EXPECT_TRUE(Relinker::search({take}, folder / "no such folder").empty());
}

// A file in a folder whose name is not UTF-8 (Linux allows it) could never be
// saved in the project: the search passes it over and finds the next one.
TEST_F(Relink, AFileWhosePathIsNotUTF8IsPassedOver) {
    writeSound(root / "caf\xe9" / "take.wav", 1.0);
    writeSound(root / "later" / "take.wav", 1.0);
    const MediaItem take = missing("take.wav", MediaKind::audio, 1.0);
    EXPECT_EQ(Relinker::search({take}, root).at(take.id), (root / "later" / "take.wav").string());
}

// Hidden entries are not visited, links are neither followed nor taken (a
// loop among them ends nothing), a folder that cannot be read is passed
// over, and a pipe of the right name is never opened. The walk runs in a
// child process as an unprivileged user, for whom an unreadable folder is
// unreadable (root reads everything).
TEST_F(Relink, HiddenLinksUnreadableFoldersAndPipesArePassedOver) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    if (!inDeathTestChild()) {
        fs::permissions(folder, fs::perms::all);
        fs::permissions(root, fs::perms::all);
        writeSound(root / ".hidden" / "a.wav", 1.0);
        writeSound(root / "visible" / ".b.wav", 1.0);
        writeSound(root / "locked" / "c.wav", 1.0);
        writeSound(root / "elsewhere" / "..." / "x.wav", 1.0);
        writeSound(folder / "outside" / "d.wav", 1.0);
        writeSound(root / "visible" / "e.wav", 1.0);
        fs::create_directory_symlink(folder / "outside", root / "link to outside");
        fs::create_directory_symlink(root, root / "visible" / "loop");
        fs::create_symlink(folder / "outside" / "d.wav", root / "visible" / "f.wav");
        mkfifo((root / "visible" / "g.wav").c_str(), 0666);
        for (const auto& entry : fs::recursive_directory_iterator(folder)) fs::permissions(entry.path(), fs::perms::all, fs::perm_options::add);
        fs::permissions(root / "locked", fs::perms::none);
    }

    const std::vector<MediaItem> items{missing("a.wav", MediaKind::audio, 1), missing(".b.wav", MediaKind::audio, 1),
                                       missing("c.wav", MediaKind::audio, 1), missing("d.wav", MediaKind::audio, 1),
                                       missing("e.wav", MediaKind::audio, 1), missing("f.wav", MediaKind::audio, 1),
                                       missing("g.wav", MediaKind::audio, 1), missing("x.wav", MediaKind::audio, 1)};
    const fs::path searched = root;
    EXPECT_EXIT(
        {
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) std::exit(4);
            const auto found = Relinker::search(items, searched);
            for (const auto& [id, path] : found) std::fprintf(stderr, "found %s\n", path.c_str());
            const bool onlyE = found.size() == 1 && found.contains(items[4].id);
            std::exit(onlyE ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "found .*/visible/e.wav");
    fs::permissions(root / "locked", fs::perms::owner_all);
}

}  // namespace
}  // namespace orv

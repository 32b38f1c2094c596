// The sample project as built (tracks, clips, links, sound, markers and
// captions), and the real executable's "--make-sample": its files, its
// printed lines, the saved project and the export read back.
#include "tools/modes/OrvSample.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QRegularExpression>

#include "model/ProjectFile.h"
#include "tests/tools/modes/ModeProcess.h"
#include "tools/media/ExportCheck.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

// Builds the five items the sample project is made from, in the order the tests index them: three
// 5 s movies with picture and sound, a photo of kind image with its duration left at the default,
// and a 25 s music file with sound only.
std::vector<MediaItem> sampleMedia() {
    std::vector<MediaItem> media;
    for (const char* name : {"Lantern", "Skyline", "Motion"}) {
        MediaItem item;
        item.name = name;
        item.kind = MediaKind::video;
        item.path = std::string("/media/") + name + ".mp4";
        item.duration = 5.0;
        item.hasVideo = item.hasAudio = true;
        media.push_back(item);
    }
    MediaItem photo;
    photo.name = "Photo";
    photo.kind = MediaKind::image;
    photo.path = "/media/Photo.png";
    media.push_back(photo);
    MediaItem music;
    music.name = "Beat 120 BPM";
    music.kind = MediaKind::audio;
    music.path = "/media/Beat 120 BPM.wav";
    music.duration = 25.0;
    music.hasAudio = true;
    media.push_back(music);
    return media;
}

TEST(SampleProject, TracksClipsAndCounts) {
    const std::vector<MediaItem> media = sampleMedia();
    const Project p = OrvSample::project(media);
    ASSERT_EQ(p.sequences.size(), 1u);
    const OrvSequence& seq = p.active();
    EXPECT_EQ(seq.name, "Sample Edit");
    // 750 frames is the 25 s at 30 fps that the export line further down reports.
    EXPECT_EQ(seq.duration(), 750);
    EXPECT_EQ(p.name, "Orvanel Sample");
    ASSERT_EQ(seq.video.size(), 3u);
    ASSERT_EQ(seq.audio.size(), 2u);
    EXPECT_EQ(seq.audio[1].name, "Music");
    const std::vector<std::size_t> counts{seq.video[0].clips.size(), seq.video[1].clips.size(),
                                          seq.video[2].clips.size(), seq.audio[0].clips.size(),
                                          seq.audio[1].clips.size()};
    // In track order V1, V2, V3, A1, A2: three sounds on A1, one for each movie, and the music bed
    // on A2; 13 clips in all, the total checked again after the saved project is loaded.
    EXPECT_EQ(counts, (std::vector<std::size_t>{6, 2, 1, 3, 1}));
    EXPECT_EQ(seq.markers.size(), 13u);
    EXPECT_EQ(seq.markers.back().frame, 720);
    EXPECT_EQ(seq.markers.back().name, "Beat 13");
    EXPECT_EQ(seq.captions.size(), 2u);
    EXPECT_TRUE(seq.captionStyle.burnIn);

    // V1 back to back from 0 to 750; movies limited to their 150 frames, the photo and titles unlimited.
    std::int64_t at = 0;
    // `at` carries the previous clip's end, so each V1 clip must start exactly where the one
    // before it ended, and the first one at frame 0.
    for (const Clip& c : seq.video[0].clips) {
        EXPECT_EQ(c.start, at) << c.name;
        at = c.end();
    }
    // Clip 1 is the first movie: 5 s at 30 fps gives the 150-frame limit. Clip 4 has no limit, and
    // clip 3 plays at half speed.
    EXPECT_EQ(seq.video[0].clips[1].sourceLimit, 150);
    EXPECT_FALSE(seq.video[0].clips[4].sourceLimit.has_value());
    EXPECT_EQ(seq.video[0].clips[3].speed.rate, 0.5);
}

TEST(SampleProject, SoundFollowsItsPicturesAndTheMusicDucks) {
    const Project p = OrvSample::project(sampleMedia());
    const OrvSequence& seq = p.active();
    // Pictures are V1 clips 1 to 3; their sounds are A1 clips 0 to 2, so index i on A1 pairs with
    // i + 1 on V1.
    for (std::size_t i = 0; i < 3; ++i) {
        const Clip& picture = seq.video[0].clips[i + 1];
        const Clip& sound = seq.audio[0].clips[i];
        ASSERT_TRUE(picture.linkID.has_value());
        // Both clips share the link id but keep their own ids.
        EXPECT_EQ(sound.linkID, picture.linkID);
        EXPECT_NE(sound.id, picture.id);
        // std::tie compares the four fields in one go, so a mismatch prints all of them together.
        EXPECT_EQ(std::tie(sound.start, sound.duration, sound.sourceIn, sound.name),
                  std::tie(picture.start, picture.duration, picture.sourceIn, picture.name));
        EXPECT_EQ(sound.speed, picture.speed);
        EXPECT_EQ(sound.audio->gainDB, -10);
        // The sound keeps the default transform and grade. The grade is dereferenced, so it must
        // be present.
        EXPECT_EQ(sound.transform, Transform{});
        EXPECT_EQ(*sound.grade, ColorGrade{});
        // Only the first sound has no transition in; the second and third each have one.
        EXPECT_EQ(sound.transitionIn.has_value(), i > 0);
    }
    // Moving a picture moves its sound.
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(seq.partners(seq.video[0].clips[i + 1].id), std::vector<Uuid>{seq.audio[0].clips[i].id});

    const Clip& bed = seq.audio[1].clips[0];
    EXPECT_EQ(bed.name, "Beat 120 BPM");
    // The bed ends at 735, 15 frames before the sequence's 750. Its limit of 750 is the 25 s file
    // at 30 fps.
    EXPECT_EQ(bed.end(), 735);
    EXPECT_EQ(bed.sourceLimit, 750);
    // A 60-frame fade is 2 s at 30 fps.
    EXPECT_EQ(bed.audio->fadeOut, 60);
    // The volume keys give 0 dB at frame 100 and -8 dB at frame 270, so the bed is pulled down
    // somewhere in between.
    EXPECT_EQ(bed.audio->volumeKeys.value(270, 0), -8);
    EXPECT_EQ(bed.audio->volumeKeys.value(100, 0), 0);
    EXPECT_TRUE(bed.audio->eqOn && bed.audio->compOn);
    EXPECT_EQ(bed.audio->eq[1], 3);
}

// Runs the real executable. Each test gets a folder named from the process id and the test name,
// so the two tests and concurrent runs never share files.
class MakeSample : public ::testing::Test {
protected:
    fs::path folder;
    void SetUp() override {
        folder = fs::temp_directory_path() / ("orv-sample-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears whatever an earlier run with the same process id left behind.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override {
        std::error_code ignored;
        // The error_code overloads keep cleanup from throwing, for example in the first test,
        // where no locked folder exists.
        fs::permissions(folder / "locked", fs::perms::owner_all, ignored);
        fs::remove_all(folder, ignored);
    }
};

TEST_F(MakeSample, WritesMediaProjectAndExportAndReportsTheReadBack) {
    // Neither `new` nor `Sample` exists yet, so the mode has to create the whole chain.
    const fs::path out = folder / "new" / "Sample";  // made with its parents
    // The private home keeps the run away from the user's data folders; the timeout is the default
    // 900 s.
    const modetest::Finished run =
        modetest::runOrvanel({"--make-sample", QString::fromStdString(out.string())}, folder / "home");
    ASSERT_EQ(run.status, 0) << run.lines.join('\n').toStdString() << run.errors.toStdString();
    // At least the media line, the saved line, one progress line and the final exported line.
    ASSERT_GE(run.lines.size(), 4);
    const fs::path mediaFolder = out / "Sample Media";
    // The trailing ellipsis is one character, not three dots.
    EXPECT_EQ(run.lines.first(), QStringLiteral("Making synthetic sample media in %1…").arg(QString::fromStdString(mediaFolder.string())));
    EXPECT_EQ(run.lines[1], QStringLiteral("Saved %1").arg(QString::fromStdString((out / "Orvanel Sample.orvanel").string())));
    // Each tenth once, rising, ending at 100 %.
    int last = -1;
    // Every line between the second and the last must be a progress line with a rising percentage.
    // If there are none, `last` stays -1 and the check below fails.
    for (qsizetype i = 2; i + 1 < run.lines.size(); ++i) {
        const QRegularExpressionMatch m = QRegularExpression("^  export (\\d+)%$").match(run.lines[i]);
        ASSERT_TRUE(m.hasMatch()) << run.lines[i].toStdString();
        EXPECT_GT(m.captured(1).toInt(), last);
        last = m.captured(1).toInt();
    }
    EXPECT_EQ(last, 100);
    // Checks the export's size, length, rate, codec and sound. The elapsed time must have one
    // decimal, but its value is not checked.
    EXPECT_TRUE(QRegularExpression("^Exported Orvanel Sample Edit\\.mp4 — 1920x1080, 25\\.00 s, 30\\.00 fps, avc1, "
                                   "sound: yes — in \\d+\\.\\d s$")
                    .match(run.lines.last())
                    .hasMatch())
        << run.lines.last().toStdString();

    for (const char* name : {"Lantern.mp4", "Skyline.mp4", "Motion.mp4", "Photo.png", "Beat 120 BPM.wav"})
        EXPECT_TRUE(fs::is_regular_file(mediaFolder / name)) << name;
    // Reads the exported file back from disk instead of trusting the printed line.
    const ExportCheck exported = ExportCheck::inspect(out / "Orvanel Sample Edit.mp4");
    EXPECT_EQ(exported.codec, "avc1");
    EXPECT_TRUE(exported.hasAudio);

    const Project saved = ProjectFile::load(out / "Orvanel Sample.orvanel");
    ASSERT_EQ(saved.media.size(), 5u);
    std::vector<std::string> names;
    for (const MediaItem& item : saved.media) {
        names.push_back(item.name);
        // Each item's absolute path lies in the media folder, and it also stores a relative path
        // whose folder part is "Sample Media".
        EXPECT_EQ(fs::path(item.path).parent_path(), mediaFolder) << item.name;
        ASSERT_TRUE(item.relativePath.has_value()) << item.name;
        EXPECT_EQ(fs::path(*item.relativePath).parent_path(), "Sample Media") << item.name;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Lantern", "Skyline", "Motion", "Photo", "Beat 120 BPM"}));
    EXPECT_EQ(saved.media[3].kind, MediaKind::image);
    EXPECT_EQ(saved.media[4].kind, MediaKind::audio);
    const OrvSequence& seq = saved.active();
    EXPECT_EQ(seq.duration(), 750);
    std::size_t clips = 0;
    // Sums clips over every video and audio track; 13 matches the 6 + 2 + 1 + 3 + 1 of the built
    // project.
    for (TrackRef ref : seq.trackRefs()) clips += seq.track(ref)->clips.size();
    EXPECT_EQ(clips, 13u);
}

TEST_F(MakeSample, AnUnwritableFolderFailsAfterTheFirstLine) {
    const fs::path locked = folder / "locked";
    fs::create_directories(locked / "Sample Media");
    // Read and enter only, so writing the media into this folder fails.
    fs::permissions(locked / "Sample Media", fs::perms::owner_read | fs::perms::owner_exec);
    // If access still reports write permission, the bits do not stop this user and the failure
    // cannot happen, so the test is skipped.
    if (::access((locked / "Sample Media").c_str(), W_OK) == 0) GTEST_SKIP() << "running as a user who may write anywhere";
    const modetest::Finished run =
        modetest::runOrvanel({"--make-sample", QString::fromStdString(locked.string())}, folder / "home");
    // Write permission is restored straight away so the folder can be removed afterwards.
    fs::permissions(locked / "Sample Media", fs::perms::owner_all);
    EXPECT_EQ(run.status, 1);
    // Two lines: the first printed line, then the failure line in place of any further output.
    ASSERT_EQ(run.lines.size(), 2) << run.lines.join('\n').toStdString();
    EXPECT_TRUE(run.lines[1].startsWith("Sample failed: ")) << run.lines[1].toStdString();
}

}  // namespace
}  // namespace orv

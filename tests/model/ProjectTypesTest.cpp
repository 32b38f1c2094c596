#include <gtest/gtest.h>

#include "model/Project.h"

using namespace orv;

TEST(FrameRate, Timecode) {
    struct Case { FrameRate rate; std::int64_t frame; const char* expected; };
    const Case cases[] = {
        {{30, 1}, -5, "00:00:00:00"},
        {{30, 1}, 3600 * 30 + 2 * 30 + 1, "01:00:02:01"},
        {{30000, 1001}, 30, "00:00:01:00"},
        {{24000, 1001}, 24, "00:00:01:00"},
        {{24000, 1001}, 23, "00:00:00:23"},
        {{30, 1}, 100LL * 3600 * 30, "100:00:00:00"},
        // Rates a project file may hold that round to no frames per second count one frame a second.
        {{1, 3}, 61, "00:01:01:00"},
        {{0, 1}, 5, "00:00:05:00"},
        {{-30, 1}, 5, "00:00:05:00"},
        {{30, 0}, 5, "00:00:00:05"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.rate.timecode(c.frame), c.expected) << c.frame;
}

TEST(FrameRate, Label) {
    struct Case { FrameRate rate; const char* expected; };
    const Case cases[] = {
        {{25, 1}, "25 fps"}, {{60000, 1001}, "59.94 fps"}, {{30000, 1001}, "29.97 fps"},
        {{24000, 1001}, "23.976 fps"}, {{48000, 1001}, "47 fps"}, {{2997, 100}, "29 fps"}, {{30, 1}, "30 fps"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.rate.label(), c.expected);
    EXPECT_NE((FrameRate{30, 1}), (FrameRate{60, 2}));
}

TEST(Project, SourceLimit) {
    MediaItem movie;
    movie.duration = 4.0;
    EXPECT_EQ(Project::sourceLimit(movie, {30, 1}), 120);
    MediaItem blip;
    blip.kind = MediaKind::audio;
    blip.duration = 0.01;
    EXPECT_EQ(Project::sourceLimit(blip, {30, 1}), 1);
    MediaItem picture;
    picture.kind = MediaKind::image;
    picture.duration = 5;
    EXPECT_EQ(Project::sourceLimit(picture, {30, 1}), std::nullopt);
}

TEST(Project, NewProjectDefaultsAndActive) {
    Project project = Project::makeNew();
    ASSERT_EQ(project.sequences.size(), 1u);
    const OrvSequence& s = project.active();
    EXPECT_EQ(s.name, "Sequence 1");
    EXPECT_EQ(s.video.size(), 3u);
    EXPECT_EQ(s.audio.size(), 3u);
    EXPECT_EQ(s.audio[2].name, "A3");
    EXPECT_EQ(s.captionStyle.fontName, "Helvetica Neue");
    EXPECT_EQ(project.bins, std::vector<std::string>{"Media"});

    project.sequences.push_back(OrvSequence{});
    project.activeSequenceID = Uuid::make();  // matches nothing
    EXPECT_EQ(project.active().id, project.sequences.front().id);
    project.activeSequenceID = project.sequences[1].id;
    EXPECT_EQ(project.active().video.size(), 2u);
}

TEST(Settings, KeyTrackSet) {
    KeyTrack track;
    track.set(10, 1);
    ASSERT_EQ(track.keys.size(), 1u);
    track.set(20, 2);
    track.set(10, 5);  // replaces only that key's value
    EXPECT_EQ(track.keys, (std::vector<Keyframe>{{10, 5}, {20, 2}}));
    track.set(0, 9);  // before all keys goes first
    EXPECT_EQ(track.keys.front(), (Keyframe{0, 9}));
}

TEST(Settings, DefaultsCompareEqualAndEveryFieldCounts) {
    EXPECT_EQ(Transform{}, Transform{});
    EXPECT_EQ(SpeedSettings{}, SpeedSettings{});
    EXPECT_EQ(AudioFX{}, AudioFX{});
    EXPECT_EQ(ColorGrade{}, ColorGrade{});
    ColorGrade curved;
    curved.red.points[1].y = 0.9;
    EXPECT_NE(curved, ColorGrade{});
    AudioFX band;
    band.eq[7] = 1;
    EXPECT_NE(band, AudioFX{});
    TitleSpec a, b;
    b.fadeFrames = 13;
    EXPECT_NE(a, b);
    EXPECT_NE(std::hash<TitleSpec>{}(a), std::hash<TitleSpec>{}(b));
}

TEST(Settings, EnumTexts) {
    EXPECT_EQ(fromText<TransitionKind>("Dip to Color"), TransitionKind::dipToColor);
    EXPECT_EQ(fromText<TransitionKind>("dip to color"), std::nullopt);
    EXPECT_EQ(text(TitleStyle::credits), "End Credits (roll)");
    EXPECT_EQ(allCases<FitMode>().size(), 3u);
}

TEST(Uuid, ParseAndText) {
    const Uuid id = Uuid::make();
    EXPECT_EQ(Uuid::parse(id.text()), id);
    EXPECT_EQ(id.text().size(), 36u);
    for (const char* bad : {"", "not-a-uuid", "0123456789ABCDEF0123456789ABCDEF0123",
                            "01234567-89AB-CDEF-0123-456789ABCDEG", "01234567-89AB-CDEF-0123-456789ABCDE/",
                            "../../../../../../../../etc/passwd//", "01234567089AB-CDEF-0123-456789ABCDEF"})
        EXPECT_EQ(Uuid::parse(bad), std::nullopt) << bad;
}

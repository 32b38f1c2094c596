/*
 * Tests the project model's value types. These are frame rate timecodes and labels, how long a
 * media item may be used, and the defaults of new projects, sequences and all settings structs.
 * They also cover keyframe insertion, the stored texts of every enumeration, the paste attribute
 * flags, and UUID parsing. Most tests are tables of cases compared with EXPECT_EQ. Two helpers
 * hold the checks shared by a new project and a "New Sequence".
 */
#include <gtest/gtest.h>

#include <set>

#include "model/Project.h"

using namespace orv;

TEST(FrameRate, Timecode) {
    struct Case { FrameRate rate; std::int64_t frame; const char* expected; };
    // A negative frame shows as zero. 3600*30 + 2*30 + 1 = 108061 frames at 30 fps is 1 h, 2 s and
    // 1 frame. The 1001 rates count 30 and 24 frames to the second. Hours do not wrap at 100.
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
    // Rates compare by their two fields, so 30/1 and 60/2 differ even though their values are
    // equal.
    EXPECT_NE((FrameRate{30, 1}), (FrameRate{60, 2}));
}

TEST(Project, SourceLimit) {
    MediaItem movie;
    movie.duration = 4.0;
    // 4 s at 30 fps is exactly 120 frames.
    EXPECT_EQ(Project::sourceLimit(movie, {30, 1}), 120);
    // 4.1 s x 30 is 122.99999999999999 in doubles; the added millionth makes it 123.
    MediaItem almost;
    almost.duration = 4.1;
    EXPECT_EQ(Project::sourceLimit(almost, {30, 1}), 123);
    // At 30000/1001 the product is 122.877, and the expected 122 shows that the result is rounded
    // down.
    EXPECT_EQ(Project::sourceLimit(almost, {30000, 1001}), 122);  // 122.877...
    MediaItem blip;
    blip.kind = MediaKind::audio;
    blip.duration = 0.01;
    // 0.01 s at 30 fps is 0.3 frames, yet the limit is 1, so an audio item keeps at least one
    // frame.
    EXPECT_EQ(Project::sourceLimit(blip, {30, 1}), 1);
    MediaItem picture;
    picture.kind = MediaKind::image;
    picture.duration = 5;
    // A still image has no source limit at all, whatever its duration.
    EXPECT_EQ(Project::sourceLimit(picture, {30, 1}), std::nullopt);
}

namespace {

// Tracks as every new sequence has them: the names given, new ids, no clips,
// nothing muted, soloed or locked, 0 dB, centred.
void expectFreshTracks(const OrvSequence& s, const std::vector<std::string>& video, const std::vector<std::string>& audio) {
    // Ids from both kinds go into one set; the size check at the end proves that every track's id
    // is distinct.
    std::set<Uuid> ids;
    for (TrackKind kind : {TrackKind::video, TrackKind::audio}) {
        const auto& names = kind == TrackKind::video ? video : audio;
        // On a count mismatch, ASSERT_EQ returns from this helper only, which avoids indexing past
        // the end.
        ASSERT_EQ(s.tracks(kind).size(), names.size());
        for (std::size_t i = 0; i < names.size(); ++i) {
            const Track& t = s.tracks(kind)[i];
            EXPECT_EQ(t.kind, kind);
            EXPECT_EQ(t.name, names[i]);
            EXPECT_TRUE(t.clips.empty());
            EXPECT_FALSE(t.muted || t.solo || t.locked) << t.name;
            EXPECT_EQ(t.volumeDB, 0);
            EXPECT_EQ(t.pan, 0);
            ids.insert(t.id);
        }
    }
    EXPECT_EQ(ids.size(), video.size() + audio.size());
}

void expectDefaultCaptionStyle(const CaptionStyle& style) {
    EXPECT_EQ(style.fontName, "Helvetica Neue");
    EXPECT_EQ(style.size, 46);
    EXPECT_FALSE(style.burnIn);
    EXPECT_TRUE(style.box);
    EXPECT_EQ(style.bottomMargin, 0.08);
}

}  // namespace

TEST(Project, NewProjectDefaultsAndActive) {
    const Date before = Date::now();
    Project project = Project::makeNew();
    EXPECT_EQ(project.format, "tavo-orvanel-1");
    EXPECT_EQ(project.name, "Untitled Project");
    EXPECT_TRUE(project.media.empty());
    // The creation time must fall between the instants taken before and after makeNew.
    EXPECT_GE(project.created, before);
    EXPECT_LE(project.created, Date::now());
    // Every call to makeNew gives a fresh project id.
    EXPECT_NE(project.id, Project::makeNew().id);
    ASSERT_EQ(project.sequences.size(), 1u);
    const OrvSequence& s = project.active();
    EXPECT_EQ(project.activeSequenceID, s.id);
    EXPECT_EQ(s.name, "Sequence 1");
    EXPECT_EQ(s.width, 1920);
    EXPECT_EQ(s.height, 1080);
    EXPECT_EQ(s.rate, (FrameRate{30, 1}));
    EXPECT_EQ(s.sampleRate, 48000);
    expectFreshTracks(s, {"V1", "V2", "V3"}, {"A1", "A2", "A3"});
    EXPECT_TRUE(s.markers.empty());
    EXPECT_TRUE(s.captions.empty());
    expectDefaultCaptionStyle(s.captionStyle);
    EXPECT_EQ(s.masterDB, 0);
    EXPECT_EQ(project.bins, std::vector<std::string>{"Media"});

    // "New Sequence": the given name, size and rate, the same tracks and style.
    const OrvSequence made = OrvSequence::make("Wide", 3840, 1600, {24000, 1001});
    EXPECT_EQ(made.name, "Wide");
    EXPECT_EQ(made.width, 3840);
    EXPECT_EQ(made.height, 1600);
    EXPECT_EQ(made.rate, (FrameRate{24000, 1001}));
    EXPECT_EQ(made.sampleRate, 48000);
    expectFreshTracks(made, {"V1", "V2", "V3"}, {"A1", "A2", "A3"});
    expectDefaultCaptionStyle(made.captionStyle);
    EXPECT_EQ(made.masterDB, 0);
    // Without explicit track lists: two of each.
    expectFreshTracks(OrvSequence{}, {"V1", "V2"}, {"A1", "A2"});

    project.sequences.push_back(OrvSequence{});
    project.activeSequenceID = Uuid::make();  // matches nothing
    // An active id that matches no sequence falls back to the first sequence.
    EXPECT_EQ(project.active().id, project.sequences.front().id);
    project.activeSequenceID = project.sequences[1].id;
    // The second sequence has two video tracks, which proves that the matching sequence, not the
    // first, is returned.
    EXPECT_EQ(project.active().video.size(), 2u);
}

TEST(Settings, KeyTrackSet) {
    KeyTrack track;
    // After set(10, 1), set(20, 2), set(10, 5) and set(0, 9), the keys are ordered by frame: a
    // repeated frame replaces its value, and an earlier frame goes to the front.
    track.set(10, 1);
    ASSERT_EQ(track.keys.size(), 1u);
    track.set(20, 2);
    track.set(10, 5);  // replaces only that key's value
    EXPECT_EQ(track.keys, (std::vector<Keyframe>{{10, 5}, {20, 2}}));
    track.set(0, 9);  // before all keys goes first
    EXPECT_EQ(track.keys.front(), (Keyframe{0, 9}));
}

// Every default of the settings tables, field by field.
TEST(Settings, DefaultsFollowTheSettingsTables) {
    const Transform transform;
    EXPECT_EQ(transform.x, 0);
    EXPECT_EQ(transform.y, 0);
    EXPECT_EQ(transform.scale, 1);
    EXPECT_EQ(transform.rotation, 0);
    EXPECT_EQ(transform.opacity, 1);
    EXPECT_EQ(transform.cropL, 0);
    EXPECT_EQ(transform.cropR, 0);
    EXPECT_EQ(transform.cropT, 0);
    EXPECT_EQ(transform.cropB, 0);
    EXPECT_EQ(transform.fit, FitMode::fit);
    EXPECT_EQ(transform.kenBurns, std::nullopt);
    EXPECT_FALSE(transform.flipH);

    const SpeedSettings speed;
    EXPECT_EQ(speed.rate, 1);
    EXPECT_FALSE(speed.reverse);
    EXPECT_FALSE(speed.freeze);
    EXPECT_EQ(speed.rampTo, std::nullopt);

    const AudioFX audio;
    EXPECT_EQ(audio.gainDB, 0);
    EXPECT_EQ(audio.pan, 0);
    EXPECT_TRUE(audio.volumeKeys.keys.empty());
    EXPECT_TRUE(audio.panKeys.keys.empty());
    EXPECT_EQ(audio.fadeIn, 0);
    EXPECT_EQ(audio.fadeOut, 0);
    EXPECT_FALSE(audio.eqOn);
    EXPECT_EQ(audio.eq, std::vector<double>(10, 0.0));
    EXPECT_FALSE(audio.gateOn);
    EXPECT_EQ(audio.gateThresholdDB, -45);
    EXPECT_FALSE(audio.compOn);
    EXPECT_EQ(audio.compThresholdDB, -18);
    EXPECT_EQ(audio.compRatio, 3);
    EXPECT_EQ(audio.compMakeupDB, 0);
    EXPECT_FALSE(audio.muted);

    const TitleSpec title;
    EXPECT_EQ(title.style, TitleStyle::centered);
    EXPECT_EQ(title.text, "Title");
    EXPECT_EQ(title.subtitle, "");
    EXPECT_EQ(title.fontName, "Helvetica Neue");
    EXPECT_EQ(title.size, 96);
    EXPECT_EQ(title.color, (RGBA{1, 1, 1, 1}));
    EXPECT_EQ(title.barColor, (RGBA{0.05, 0.35, 0.85, 0.85}));
    EXPECT_TRUE(title.showBar);
    EXPECT_TRUE(title.shadow);
    EXPECT_EQ(title.fadeFrames, 12);

    const ColorGrade grade;
    EXPECT_EQ(grade.exposure, 0);
    EXPECT_EQ(grade.contrast, 0);
    EXPECT_EQ(grade.saturation, 1);
    EXPECT_EQ(grade.temperature, 0);
    EXPECT_EQ(grade.tint, 0);
    // Each wheel and curve is copied into an initializer list, so one comparison covers the lift,
    // gamma and gain wheels and all four curves.
    for (const ColorWheel& wheel : {grade.lift, grade.gamma, grade.gain}) EXPECT_EQ(wheel, (ColorWheel{0, 0, 0}));
    const std::vector<CurvePoint> identity{{0, 0}, {1, 1}};
    for (const ToneCurve& curve : {grade.master, grade.red, grade.green, grade.blue}) EXPECT_EQ(curve.points, identity);
    EXPECT_EQ(grade.lutPath, std::nullopt);
    EXPECT_EQ(grade.lutAmount, 1);
    EXPECT_TRUE(grade.enabled);

    // A clip as the system makes it.
    const Clip clip;
    EXPECT_TRUE(clip.enabled);
    EXPECT_EQ(clip.label, 0);
    EXPECT_EQ(clip.speed, SpeedSettings{});
    EXPECT_EQ(clip.transform, Transform{});
    EXPECT_EQ(clip.grade, ColorGrade{});
    EXPECT_EQ(clip.audio, AudioFX{});
    EXPECT_EQ(clip.transitionIn, std::nullopt);
}

TEST(Settings, EveryFieldCounts) {
    ColorGrade curved;
    // A single changed curve point, EQ band or title fade must make the values unequal, and for
    // the title, the test also expects the hash to change.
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

// Every case's stored text, in declaration order, as the tables give them.
TEST(Settings, EnumerationTexts) {
    auto texts = [](auto cases) {
        std::vector<std::string> out;
        // text and fromText are called unqualified on each case; the generic lambda accepts the
        // array from any allCases.
        for (auto c : cases) out.emplace_back(text(c));
        return out;
    };
    using Texts = std::vector<std::string>;
    EXPECT_EQ(texts(allCases<FitMode>()), (Texts{"Fit", "Fill", "Stretch"}));
    EXPECT_EQ(allCases<FitMode>(), (std::array{FitMode::fit, FitMode::fill, FitMode::stretch}));
    EXPECT_EQ(texts(allCases<TransitionKind>()),
              (Texts{"Crossfade", "Dip to Color", "Wipe", "Push", "Zoom Through", "Slide Over"}));
    EXPECT_EQ(allCases<TransitionKind>(), (std::array{TransitionKind::crossfade, TransitionKind::dipToColor, TransitionKind::wipe,
                                                      TransitionKind::push, TransitionKind::zoom, TransitionKind::slide}));
    EXPECT_EQ(texts(allCases<Direction>()), (Texts{"Left", "Right", "Up", "Down"}));
    EXPECT_EQ(allCases<Direction>(), (std::array{Direction::left, Direction::right, Direction::up, Direction::down}));
    EXPECT_EQ(texts(allCases<TitleStyle>()), (Texts{"Lower Third", "Title", "End Credits (roll)"}));
    EXPECT_EQ(allCases<TitleStyle>(), (std::array{TitleStyle::lowerThird, TitleStyle::centered, TitleStyle::credits}));
    EXPECT_EQ(texts(allCases<TrackKind>()), (Texts{"video", "audio"}));
    EXPECT_EQ(texts(allCases<MediaKind>()), (Texts{"video", "audio", "image"}));
    EXPECT_EQ(allCases<MediaKind>(), (std::array{MediaKind::video, MediaKind::audio, MediaKind::image}));
    EXPECT_EQ(texts(allCases<TrimEdge>()), (Texts{"head", "tail"}));

    // Reading back is exact, character for character.
    EXPECT_EQ(fromText<TransitionKind>("Dip to Color"), TransitionKind::dipToColor);
    // Reading back is case- and space-exact: lower case, or a trailing space, gives no value.
    EXPECT_EQ(fromText<TransitionKind>("dip to color"), std::nullopt);
    EXPECT_EQ(fromText<TitleStyle>("Title"), TitleStyle::centered);
    EXPECT_EQ(fromText<FitMode>("Fit "), std::nullopt);

    // Paste attributes: raw values and choice-list labels, in list order.
    std::vector<std::int64_t> raw;
    Texts labels;
    for (AttributeSet member : AttributeSet::members) {
        raw.push_back(member.rawValue);
        labels.emplace_back(member.label());
    }
    // The raw values are distinct single bits, in the order of the members list.
    EXPECT_EQ(raw, (std::vector<std::int64_t>{1, 2, 4, 8, 16}));
    EXPECT_EQ(labels, (Texts{"Position, scale, crop, Ken Burns", "Color grade",
                             "Sound settings (volume, fades, EQ, dynamics, keyframes)", "Speed", "Transition"}));
}

TEST(Uuid, ParseAndText) {
    const Uuid id = Uuid::make();
    EXPECT_EQ(Uuid::parse(id.text()), id);
    // The text form has 36 characters: 32 hex digits plus four hyphens.
    EXPECT_EQ(id.text().size(), 36u);
    // The rejects cover empty text, wrong length, 36 characters with no hyphens, a non-hex letter,
    // a "/" in place of a digit, a path-like string, and a digit where the first hyphen belongs.
    for (const char* bad : {"", "not-a-uuid", "0123456789ABCDEF0123456789ABCDEF0123",
                            "01234567-89AB-CDEF-0123-456789ABCDEG", "01234567-89AB-CDEF-0123-456789ABCDE/",
                            "../../../../../../../../etc/passwd//", "01234567089AB-CDEF-0123-456789ABCDEF"})
        EXPECT_EQ(Uuid::parse(bad), std::nullopt) << bad;
}

// The mixer: meter fills, pan and fader texts, the voice-over header, the
// strips' bindings with their undo names, coalescing and rebuild flags, and
// the mixer panel over a live controller.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include <cmath>

#include "chromekit/ChromeFader.h"
#include "chromekit/ChromeKnob.h"
#include "chromekit/ChromeLevelMeter.h"
#include "engine/VoiceOverRecorder.h"
#include "views/panels/ChannelStrip.h"
#include "views/panels/MixerBindings.h"
#include "views/panels/MixerPanel.h"
#include "widgets/OrbButton.h"
#include "widgets/ThemedLabel.h"

#include "tests/views/panels/AudioColorTestSupport.h"

namespace orv {
namespace {

using namespace MixerRules;
using audiocolortest::PanelTest;

// Each case feeds a peak through meterLevel, which maps its decibel value, 20·log10(peak), from
// the −60 to +6 dB span onto 0 to 1. For example, peak 1.0 is 0 dB, so it fills (0 + 60) / 66 ≈
// 0.909. Peak 0.001 is exactly −60 dB and fills nothing. Peak 2.0 is about +6.02 dB, just over the
// top, and is held at 1. Zero, negative and NaN peaks have no logarithm, and all of them read as
// empty.
TEST(MixerRules, meterFillSpansMinusSixtyToPlusSixDecibels) {
    struct Case {
        float peak;
        float fill;
    };
    for (const Case& c : {Case{1.0f, 60.0f / 66.0f}, Case{1.2f, (20 * std::log10(1.2f) + 60) / 66},
                          Case{0.001f, 0.0f}, Case{0.0f, 0.0f}, Case{-0.5f, 0.0f}, Case{2.0f, 1.0f},
                          Case{100.0f, 1.0f}, Case{std::nanf(""), 0.0f}, Case{0.5f, (20 * std::log10(0.5f) + 60) / 66}})
        EXPECT_NEAR(meterLevel(c.peak), c.fill, 1e-6) << c.peak;
    // 1.2 is about +1.58 dB, so it fills (1.58 + 60) / 66 ≈ 0.933. The master meter checks further
    // down expect the same figure.
    EXPECT_NEAR(meterLevel(1.2f), 0.933f, 0.001f);  // the master's upper bound: about 93 %
}

// Pan runs from −1 (L100) to 1 (R100) and shows as a whole percentage. Both signs of zero read C.
// A pan under one percent either side, 0.004 or −0.009, still names its side with 0 rather than
// reading C or 1.
TEST(MixerRules, panAndFaderTexts) {
    const std::pair<double, const char*> pans[] = {{0.0, "C"},    {-0.0, "C"},    {-0.25, "L25"}, {0.5, "R50"},
                                                   {0.004, "R0"}, {-0.009, "L0"}, {1.0, "R100"}, {-1.0, "L100"}};
    for (const auto& [pan, text] : pans) EXPECT_EQ(panText(pan), QString::fromUtf8(text)) << pan;
    // Levels up to −59.5 dB show minus infinity. From −59.4 up, levels show one decimal with an
    // explicit sign, so 0 reads +0.0.
    const std::pair<double, const char*> levels[] = {{-60, "\u2212\u221E"}, {-59.5, "\u2212\u221E"}, {-59.4, "-59.4"},
                                                     {12, "+12.0"},         {0, "+0.0"},             {-6.5, "-6.5"}};
    for (const auto& [level, text] : levels) EXPECT_EQ(faderText(level), QString::fromUtf8(text)) << level;
}

TEST(MixerRules, voiceOverHeaderStates) {
    EXPECT_EQ(recordSymbol(false), "mic.fill");
    EXPECT_EQ(recordSymbol(true), "stop.fill");
    EXPECT_EQ(recordLabel(false), "Voice-over");
    EXPECT_EQ(recordLabel(true), "RECORDING");
    EXPECT_EQ(recordHelp(false), "Record a voice-over from the playhead (onto the VO track)");
    EXPECT_EQ(recordHelp(true), "Stop recording the voice-over");
}

using MixerBindingTest = PanelTest;

// Pan writes inside the coalescing window merge into one Track Pan step. Each write schedules the
// rebuild again, so three writes still end in exactly one extra build once finishBuild runs.
TEST_F(MixerBindingTest, panCoalescesAndRebuilds) {
    EditorModel& m = makeBuilt();
    const int builds = builder->count();
    TrackStripBinding a1(m, 0);
    a1.setPan(0.5);
    scheduler->advance(0.1);  // within the rebuild delay: the next write schedules it again
    a1.setPan(0);
    a1.setPan(-0.25);
    EXPECT_EQ(undoNames(), std::vector<std::string>{"Track Pan"});
    EXPECT_DOUBLE_EQ(a1.pan(), -0.25);
    finishBuild();
    EXPECT_EQ(builder->count(), builds + 1);
}

// Volume, mute, solo and master level change only the mix, so the build count is unchanged after
// the builder is let run. The two-second pause splits the volume writes into two steps. Each mute
// toggle is its own step even though the two cancel out, and the two master writes coalesce.
TEST_F(MixerBindingTest, volumeMuteSoloAndMasterOnlyRenewTheMix) {
    EditorModel& m = makeBuilt();
    const int builds = builder->count();
    TrackStripBinding a1(m, 0);
    a1.setVolumeDB(-6);
    a1.setVolumeDB(-7);
    scheduler->advance(2);
    a1.setVolumeDB(-8);
    a1.toggleMute();
    a1.toggleMute();
    a1.toggleSolo();
    MasterStripBinding master(m);
    master.setMasterDB(-3);
    master.setMasterDB(-4);
    EXPECT_EQ(undoNames(), (std::vector<std::string>{"Track Volume", "Track Volume", "Mute Track", "Mute Track",
                                                      "Solo Track", "Master Volume"}));
    EXPECT_DOUBLE_EQ(a1.volumeDB(), -8);
    EXPECT_FALSE(a1.muted());
    EXPECT_TRUE(a1.solo());
    EXPECT_DOUBLE_EQ(master.masterDB(), -4);
    finishBuild(5);
    EXPECT_EQ(builder->count(), builds);
}

// Coalescing follows the step's name, not the track. A volume write on the second track half a
// second after one on the first joins the same Track Volume step, so one undo restores both tracks
// to 0 dB.
TEST_F(MixerBindingTest, volumeCoalescesAcrossTracksByName) {
    EditorModel& m = makeBuilt();
    TrackStripBinding(m, 0).setVolumeDB(-6);
    scheduler->advance(0.5);
    TrackStripBinding(m, 1).setVolumeDB(-9);
    EXPECT_EQ(undoNames(), std::vector<std::string>{"Track Volume"});
    m.undo();
    EXPECT_DOUBLE_EQ(m.project().active().audio[0].volumeDB, 0);
    EXPECT_DOUBLE_EQ(m.project().active().audio[1].volumeDB, 0);
}

// The Setup edit gives the last track, index 2, non-zero volume and pan, so a binding that clamped
// an out-of-range index onto it would fail the zero reads. The undo count is taken after Setup,
// which shows that no setter on index −1, 3 or 99 records a step.
TEST_F(MixerBindingTest, aStaleIndexReadsZeroAndWritesNothing) {
    EditorModel& m = makeBuilt();
    m.editSeq("Setup", false, false, [](OrvSequence& s) {
        s.audio[2].volumeDB = -5;
        s.audio[2].pan = 0.5;
    });
    const std::size_t steps = m.history().undo.size();
    for (int index : {-1, 3, 99}) {
        TrackStripBinding gone(m, index);
        EXPECT_FALSE(gone.track());
        EXPECT_EQ(gone.name(), QString());
        EXPECT_DOUBLE_EQ(gone.pan(), 0);
        EXPECT_DOUBLE_EQ(gone.volumeDB(), 0);
        gone.setPan(1);
        gone.setVolumeDB(3);
        gone.toggleMute();
        gone.toggleSolo();
        EXPECT_EQ(gone.meterLevels(), LevelPair{});
    }
    EXPECT_EQ(m.history().undo.size(), steps);
}

// Meters are looked up by track id, and only the second track has an entry, so the first reads an
// empty pair. The second track's left peak of 1.0 fills 60/66 and its right peak of 0.001 (−60 dB)
// fills nothing.
TEST_F(MixerBindingTest, metersReadTheTrackAndMasterPeaks) {
    EditorModel& m = makeBuilt();
    const OrvSequence s = m.seq();
    m.setMeters({{s.audio[1].id, LevelPair{1.0f, 0.001f}}});
    m.setMasterMeter({1.2f, 0});
    EXPECT_EQ(TrackStripBinding(m, 0).meterLevels(), LevelPair{});  // no entry: empty
    const LevelPair a2 = TrackStripBinding(m, 1).meterLevels();
    EXPECT_FLOAT_EQ(a2.left, 60.0f / 66.0f);
    EXPECT_FLOAT_EQ(a2.right, 0);
    EXPECT_NEAR(MasterStripBinding(m).meterLevels().left, 0.933f, 0.001f);
}

class MixerWidgetTest : public PanelTest {};

// The drag runs down the fader's middle from y 150 up to y 40 in 12 moves, which raises the level
// above 0 dB. The whole gesture leaves a single Track Volume step, triggers no rebuild, and leaves
// the fader showing the stored level.
TEST_F(MixerWidgetTest, draggingAFaderRecordsOneTrackVolumeWithoutARebuild) {
    EditorModel& m = makeBuilt();
    const int builds = builder->count();
    ChannelStrip strip(m, 1);
    strip.resize(strip.sizeHint());
    strip.show();
    ChromeFader* fader = strip.fader();
    ASSERT_EQ(fader->size(), QSize(34, 220));
    audiocolortest::drag(fader, QPointF(17, 150), QPointF(17, 40), 12);
    const double level = m.project().active().audio[1].volumeDB;
    EXPECT_GT(level, 0);
    EXPECT_DOUBLE_EQ(fader->value(), level);
    EXPECT_EQ(undoNames(), std::vector<std::string>{"Track Volume"});
    finishBuild(5);
    EXPECT_EQ(builder->count(), builds);
    // The strip shows what the controller holds after an undo.
    m.undo();
    strip.refresh();
    EXPECT_DOUBLE_EQ(fader->value(), 0);
}

// The first track starts centred at 0 dB with a 24-segment meter. A click on mute writes the track
// at once, and refresh brings the button's lit state in line with it. Setting the knob writes the
// pan and updates its text, and the two edits leave two steps in order.
TEST_F(MixerWidgetTest, stripButtonsKnobAndTexts) {
    EditorModel& m = makeBuilt();
    ChannelStrip strip(m, 0);
    strip.resize(strip.sizeHint());
    EXPECT_EQ(strip.nameLabel()->text(), "A1");
    EXPECT_EQ(strip.panKnob()->formattedValue(), "C");
    EXPECT_EQ(strip.fader()->formattedValue(), "+0.0");
    EXPECT_EQ(strip.meter()->segments(), 24);
    EXPECT_EQ(strip.muteButton()->help(), "Mute");
    EXPECT_EQ(strip.soloButton()->help(), "Solo");
    QTest::mouseClick(strip.muteButton(), Qt::LeftButton, Qt::NoModifier, strip.muteButton()->rect().center());
    strip.refresh();
    EXPECT_TRUE(strip.muteButton()->isOn());
    EXPECT_TRUE(m.project().active().audio[0].muted);
    strip.panKnob()->set(-0.25);
    EXPECT_EQ(strip.panKnob()->formattedValue(), "L25");
    EXPECT_DOUBLE_EQ(m.project().active().audio[0].pan, -0.25);
    EXPECT_EQ(undoNames(), (std::vector<std::string>{"Mute Track", "Track Pan"}));
}

// The panel starts with one strip per audio track, three here, and follows the sequence. An added
// track gets a fourth strip named from it, and meter updates reach the matching strip by track id.
// The voice-over flag switches the header's label, symbol, help and lit state both ways.
TEST_F(MixerWidgetTest, panelFollowsTracksMetersAndRecording) {
    EditorModel& m = makeBuilt();
    MixerPanel panel(m);
    EXPECT_EQ(panel.strips().size(), 3u);
    EXPECT_EQ(panel.stateLabel()->text(), "Voice-over");
    EXPECT_EQ(panel.recordButton()->symbol(), "mic.fill");
    EXPECT_FALSE(panel.recordButton()->isOn());

    m.editSeq("Add Track", false, true, [](OrvSequence& s) { s.audio.push_back(Track::make(TrackKind::audio, "VO")); });
    ASSERT_EQ(panel.strips().size(), 4u);
    EXPECT_EQ(panel.strips()[3]->nameLabel()->text(), "VO");

    m.setMeters({{m.seq().audio[3].id, LevelPair{1.0f, 1.0f}}});
    EXPECT_FLOAT_EQ(panel.strips()[3]->meter()->left(), 60.0f / 66.0f);
    EXPECT_FLOAT_EQ(panel.strips()[0]->meter()->left(), 0);
    m.setMasterMeter({0.001f, 1.2f});
    // 0.001 is −60 dB, so the master's left half reads empty even though its right peak is over
    // the top.
    EXPECT_FLOAT_EQ(panel.master()->meter()->left(), 0);

    m.setVoiceOverActive(true);
    EXPECT_EQ(panel.stateLabel()->text(), "RECORDING");
    EXPECT_EQ(panel.recordButton()->symbol(), "stop.fill");
    EXPECT_EQ(panel.recordButton()->help(), "Stop recording the voice-over");
    EXPECT_TRUE(panel.recordButton()->isOn());
    m.setVoiceOverActive(false);
    EXPECT_EQ(panel.stateLabel()->text(), "Voice-over");

    m.editSeq("Remove", false, true, [](OrvSequence& s) { s.audio.clear(); });
    EXPECT_TRUE(panel.strips().empty());  // only the divider and the master remain
    ASSERT_NE(panel.master(), nullptr);
}

// The press reaches the controller, which gets no input from the recorder's factory. So no take
// starts, the alert carries the recorder's no-input message, and the header keeps its idle label.
TEST_F(MixerWidgetTest, theRecordOrbAsksTheControllerForATake) {
    // No input device: the controller's answer shows that the press reached it.
    recorder = std::make_shared<VoiceOverRecorder>([]() -> std::unique_ptr<SoundInput> { return nullptr; },
                                                   [] { return QDateTime(QDate(2025, 3, 14), QTime(9, 5)); });
    EditorModel& m = makeBuilt();
    MixerPanel panel(m);
    panel.recordButton()->click();
    EXPECT_FALSE(m.voiceOverActive());
    ASSERT_TRUE(m.alert());
    EXPECT_EQ(m.alert()->message, VoiceOverRecorder::noInputMessage);
    EXPECT_EQ(panel.stateLabel()->text(), "Voice-over");
}

}  // namespace
}  // namespace orv

// The clip sound panel: its value texts and ranges, the bindings of a clip's
// sound settings with their undo names and coalescing, the keyframe buttons,
// and the panel over a live controller.
#include <gtest/gtest.h>

#include <QTest>

#include "chromekit/ChromeFader.h"
#include "chromekit/ChromeKnob.h"
#include "views/panels/ClipSoundBindings.h"
#include "views/panels/ClipSoundPanel.h"
#include "views/panels/PanelKit.h"
#include "widgets/PanelTitle.h"
#include "widgets/PillButton.h"
#include "widgets/SliderRow.h"
#include "widgets/ThemedLabel.h"

#include "tests/views/panels/AudioColorTestSupport.h"

namespace orv {
namespace {

using namespace ClipSoundRules;
using audiocolortest::PanelTest;
using audiocolortest::soundProject;

TEST(ClipSoundRules, valueTexts) {
    EXPECT_EQ(volumeText(-40), "-40.0 dB");
    EXPECT_EQ(volumeText(0), "+0.0 dB");
    EXPECT_EQ(volumeText(12), "+12.0 dB");
    EXPECT_EQ(panText(0), "C");
    EXPECT_EQ(panText(0.5), "+0.50");
    EXPECT_EQ(panText(-1), "-1.00");
    EXPECT_EQ(gateText(-45), "-45 dB");
    EXPECT_EQ(gateText(-45.7), "-45 dB");
    EXPECT_EQ(gateText(-0.4), "0 dB");
    EXPECT_EQ(compThresholdText(-18), "-18");
    EXPECT_EQ(compThresholdText(-18.9), "-18");
    EXPECT_EQ(ratioText(3), "3.0:1");
    EXPECT_EQ(makeupText(0), "+0");
    EXPECT_EQ(eqBandText(-3.4), "-3");
    // The ten band labels are indexes 0 to 9. Index 5 is the 1k band used below.
    const std::array<const char*, 10> labels{"31", "62", "125", "250", "500", "1k", "2k", "4k", "8k", "16k"};
    for (std::size_t i = 0; i < labels.size(); ++i) EXPECT_EQ(eqLabels()[i], QLatin1String(labels[i]));
}

// Each knob spec carries a label, a default, a formatter, an undo name and a pointer to its
// AudioFX field. All three compressor knobs share the undo name "Compressor".
TEST(ClipSoundRules, knobsOfGateAndCompressor) {
    EXPECT_STREQ(gateKnob().label, "Threshold");
    EXPECT_EQ(gateKnob().text(gateKnob().defaultValue), "-45 dB");
    const auto& comp = compressorKnobs();
    EXPECT_STREQ(comp[0].label, "Thresh");
    EXPECT_STREQ(comp[1].label, "Ratio");
    EXPECT_STREQ(comp[2].label, "Makeup");
    EXPECT_EQ(comp[0].text(comp[0].defaultValue), "-18");
    EXPECT_EQ(comp[1].text(comp[1].defaultValue), "3.0:1");
    EXPECT_EQ(comp[2].text(comp[2].defaultValue), "+0");
    for (const KnobSpec& spec : comp) EXPECT_STREQ(spec.undoName, "Compressor");
    // The defaults are those of a new clip's settings.
    const AudioFX fresh;
    // Reading the spec's field pointer on a default AudioFX ties each knob default to a new clip's
    // value.
    EXPECT_DOUBLE_EQ(fresh.*gateKnob().field, gateKnob().defaultValue);
    for (const KnobSpec& spec : comp) EXPECT_DOUBLE_EQ(fresh.*spec.field, spec.defaultValue);
}

// The frame rate is rounded to whole frames first and then multiplied by five. 29.97 gives 30 and
// 150 frames, 59.94 gives 60 and 300, and 12.5 gives 13 and 65.
TEST(ClipSoundRules, fadesRunFiveWholeSeconds) {
    EXPECT_DOUBLE_EQ(fadeUpperFrames({30000, 1001}), 150);
    EXPECT_DOUBLE_EQ(fadeUpperFrames({24, 1}), 120);
    EXPECT_DOUBLE_EQ(fadeUpperFrames({60000, 1001}), 300);
    EXPECT_DOUBLE_EQ(fadeUpperFrames({25, 2}), 65);  // 12.5 rounds away from zero
    // The frame count drops its fraction before dividing by the rounded rate. 45.9 frames at 30
    // reads 1.50 s, 30 frames at 29.97 reads 1.00 s, and a zero rate reads 0.00 s.
    EXPECT_EQ(fadeText(45, {30, 1}), "1.50 s");
    EXPECT_EQ(fadeText(45.9, {30, 1}), "1.50 s");
    EXPECT_EQ(fadeText(24, {24, 1}), "1.00 s");
    EXPECT_EQ(fadeText(30, {30000, 1001}), "1.00 s");
    EXPECT_EQ(fadeText(12, {0, 1}), "0.00 s");
}

using ClipSoundBindingTest = PanelTest;

// Writes under one name in quick succession join one step, and each new name starts another. That
// makes five steps from seven writes. Fades are stored as whole frames, so 12.7 and 12.9 both
// become 12.
TEST_F(ClipSoundBindingTest, slidersAndKnobsCoalesceByName) {
    const auto made = soundProject();
    EditorModel& m = makeBuilt(made.project);
    ClipSoundBinding music(m, made.music);
    music.volume().set(-6);
    music.volume().set(-7);
    music.pan().set(0.5);
    music.setFadeIn(12.7);
    music.setFadeOut(12.9);
    music.bind("Compressor", &AudioFX::compThresholdDB).set(-20);
    music.bind("Compressor", &AudioFX::compRatio).set(4);
    EXPECT_EQ(undoNames(), (std::vector<std::string>{"Clip Volume", "Clip Pan", "Fade In", "Fade Out", "Compressor"}));
    const AudioFX a = music.settings();
    EXPECT_DOUBLE_EQ(a.gainDB, -7);
    EXPECT_EQ(a.fadeIn, 12);
    EXPECT_EQ(a.fadeOut, 12);
    EXPECT_DOUBLE_EQ(a.compThresholdDB, -20);
    EXPECT_DOUBLE_EQ(a.compRatio, 4);
    EXPECT_EQ(music.volume().get(), -7);

    // By name only: the same name on another clip within a second joins the step.
    ClipSoundBinding(m, made.sound).volume().set(-3);
    // Half a second is inside the joining window, so the Music clip's next volume write joins the
    // step just made on the sound clip. The count stays at six.
    scheduler->advance(0.5);
    music.volume().set(-1);
    EXPECT_EQ(undoNames().back(), "Clip Volume");
    EXPECT_EQ(undoNames().size(), 6u);
}

// Setting a band switches the equaliser on within the same "EQ" step.
TEST_F(ClipSoundBindingTest, switchesAndBandsMakeTheirOwnSteps) {
    const auto made = soundProject();
    EditorModel& m = makeBuilt(made.project);
    ClipSoundBinding music(m, made.music);
    music.setEQBand(5, 4);  // the 1k band while the equaliser is off
    AudioFX a = music.settings();
    EXPECT_TRUE(a.eqOn);
    EXPECT_DOUBLE_EQ(a.eq[5], 4);
    EXPECT_EQ(undoNames(), std::vector<std::string>{"EQ"});
    // Band indexes outside 0 to 9 are ignored and record nothing.
    music.setEQBand(10, 3);  // no such band: nothing
    music.setEQBand(-1, 3);
    EXPECT_EQ(undoNames().size(), 1u);
    music.setEQOn(false);
    music.setGateOn(true);
    // A switch set to the value it already has records no step.
    music.setGateOn(true);  // unchanged: nothing recorded
    music.setCompressorOn(true);
    EXPECT_EQ(undoNames(), (std::vector<std::string>{"EQ", "EQ On/Off", "Gate On/Off", "Compressor On/Off"}));
    a = music.settings();
    EXPECT_FALSE(a.eqOn);
    EXPECT_DOUBLE_EQ(a.eq[5], 4);  // switching off keeps the bands
    EXPECT_TRUE(a.gateOn);
    EXPECT_TRUE(a.compOn);
}

// For a clip id the model lacks, settings() gives a default AudioFX but a bound field reads 0. No
// write, fade, band, switch or clear reaches the history.
TEST_F(ClipSoundBindingTest, aClipThatIsGoneReadsDefaultsAndRecordsNothing) {
    const auto made = soundProject();
    EditorModel& m = makeBuilt(made.project);
    ClipSoundBinding gone(m, Uuid::make());
    EXPECT_EQ(gone.settings(), AudioFX{});
    EXPECT_DOUBLE_EQ(gone.bind("Gate Threshold", &AudioFX::gateThresholdDB).get(), 0);
    gone.volume().set(-3);
    gone.setFadeIn(10);
    gone.setEQBand(0, 2);
    gone.setEQOn(true);
    gone.clearKeys();
    EXPECT_TRUE(m.history().undo.empty());
}

TEST_F(ClipSoundBindingTest, keyframesAtThePlayhead) {
    const auto made = soundProject();
    EditorModel& m = makeBuilt(made.project);
    m.setSelection({made.music});
    // Playhead 60 lies 10 frames into Music, so Music starts at frame 50.
    m.setPlayheadValue(60);  // 10 frames into "Music"
    m.addVolumeKey(0);
    // A second key at the same frame replaces the first, leaving one key at -12. Each add is still
    // its own step.
    m.addVolumeKey(-12);
    ClipSoundBinding music(m, made.music);
    AudioFX a = music.settings();
    ASSERT_EQ(a.volumeKeys.keys.size(), 1u);
    EXPECT_EQ(a.volumeKeys.keys[0], (Keyframe{10, -12}));
    EXPECT_EQ(keyCountText(a), "1 volume and 0 pan keyframes");
    EXPECT_EQ(undoNames(), (std::vector<std::string>{"Volume Keyframe", "Volume Keyframe"}));

    // Frame 250 is Music's frame 200, its duration, and a key there is accepted.
    m.setPlayheadValue(250);  // the clip's end: a key at frame = duration
    m.addPanKey(0.5);
    // Frames 251 and 49 lie just outside Music, so neither volume key is added.
    m.setPlayheadValue(251);
    m.addVolumeKey(0);
    m.setPlayheadValue(49);
    m.addVolumeKey(0);
    a = music.settings();
    ASSERT_EQ(a.panKeys.keys.size(), 1u);
    EXPECT_EQ(a.panKeys.keys[0], (Keyframe{200, 0.5}));
    EXPECT_EQ(a.volumeKeys.keys.size(), 1u);
    EXPECT_EQ(keyCountText(a), "1 volume and 1 pan keyframes");
    EXPECT_EQ(undoNames().back(), "Pan Keyframe");

    music.clearKeys();
    EXPECT_EQ(music.settings().volumeKeys.keys.size() + music.settings().panKeys.keys.size(), 0u);
    EXPECT_EQ(undoNames().back(), "Clear Keyframes");
    const std::size_t steps = undoNames().size();
    // Clearing when there are no keys records nothing.
    music.clearKeys();  // nothing to clear: no step
    EXPECT_EQ(undoNames().size(), steps);
}

using ClipSoundPanelTest = PanelTest;

// The panel shows the sound clip for the selection, or the one under the playhead when nothing is
// selected.
TEST_F(ClipSoundPanelTest, followsTheFocusSoundClip) {
    const auto made = soundProject();
    EditorModel& m = makeBuilt(made.project);
    // Past every clip nothing is shown, there is no title, and the empty text appears.
    m.setPlayheadValue(400);  // past every clip
    ClipAudioPanel panel(m);
    panel.resize(700, 420);
    EXPECT_FALSE(panel.shownClip());
    EXPECT_FALSE(panel.title());
    EXPECT_EQ(panel.emptyLabel()->text(), ClipAudioPanel::emptyText);

    // Selecting a picture shows the sound clip linked to it, not the picture itself.
    m.setSelection({made.picture});  // a picture shows its linked sound
    ASSERT_EQ(panel.shownClip(), made.sound);
    EXPECT_EQ(panel.title()->text(), QStringLiteral("Clip Sound \u2014 Shot Sound"));
    EXPECT_EQ(panel.row(0)->readout()->text(), "+0.0 dB");
    EXPECT_EQ(panel.row(1)->readout()->text(), "C");
    EXPECT_EQ(panel.row(2)->readout()->text(), "0.00 s");
    // The fade row's upper bound is 150 frames, five seconds at the project's rate.
    EXPECT_EQ(panel.row(2)->slider()->scale().upper, 150);
    EXPECT_EQ(panel.countLine()->text(), "0 volume and 0 pan keyframes");
    EXPECT_EQ(panel.gateKnob()->formattedValue(), "-45 dB");
    EXPECT_EQ(panel.compressorKnob(1)->formattedValue(), "3.0:1");
    EXPECT_EQ(panel.keyButton(1)->title(), QStringLiteral("Duck \u221212 dB"));
    EXPECT_EQ(panel.keyButton(1)->help(), QStringLiteral("Keyframe at \u221212 dB (dip music under speech)"));
    EXPECT_EQ(panel.markBeatsButton()->help(), "Listen to this clip and put a marker on every beat");

    m.setSelection({});
    m.setPlayheadValue(150);  // "Music" alone lies under the playhead on the audio tracks
    EXPECT_EQ(panel.shownClip(), made.music);
    m.setPlayheadValue(400);
    EXPECT_FALSE(panel.shownClip());
}

// Each control on the panel writes through the model, so the undo names are the binding's own.
TEST_F(ClipSoundPanelTest, controlsWriteThroughTheController) {
    const auto made = soundProject();
    EditorModel& m = makeBuilt(made.project);
    m.setSelection({made.music});
    ClipAudioPanel panel(m);
    panel.resize(760, 520);
    panel.show();

    // The Volume row's reset button is one ordinary write of "Clip Volume".
    ClipSoundBinding(m, made.music).volume().set(-9);
    // Advancing two seconds closes the joining window, so the reset below makes its own "Clip
    // Volume" step.
    scheduler->advance(2);
    EXPECT_EQ(panel.row(0)->readout()->text(), "-9.0 dB");
    panel.row(0)->resetButton()->click();
    EXPECT_DOUBLE_EQ(ClipSoundBinding(m, made.music).settings().gainDB, 0);
    EXPECT_EQ(undoNames(), (std::vector<std::string>{"Clip Volume", "Clip Volume"}));

    // A band fader switches the equaliser on; the switch shows it.
    EXPECT_FALSE(panel.eqSwitch()->isChecked());
    // Setting band 3 on the panel switches the equaliser on, and the switch shows this on its next
    // refresh.
    panel.eqBand(3)->set(6);
    EXPECT_TRUE(panel.eqSwitch()->isChecked());
    EXPECT_EQ(undoNames().back(), "EQ");
    panel.eqSwitch()->click();
    EXPECT_FALSE(ClipSoundBinding(m, made.music).settings().eqOn);
    EXPECT_EQ(undoNames().back(), "EQ On/Off");

    panel.gateKnob()->set(-60);
    EXPECT_EQ(panel.gateKnob()->formattedValue(), "-60 dB");
    EXPECT_EQ(undoNames().back(), "Gate Threshold");
    panel.compressorKnob(0)->set(-30);
    panel.compressorKnob(2)->set(6);
    EXPECT_EQ(undoNames().back(), "Compressor");
    // The two compressor knobs share one step, so the six steps are: two volume, EQ, EQ On/Off,
    // Gate Threshold and Compressor.
    EXPECT_EQ(undoNames().size(), 6u);

    // At playhead 60, button 0 adds a volume key, button 2 adds a pan key, and button 3 clears
    // them both.
    m.setPlayheadValue(60);
    panel.keyButton(0)->click();
    panel.keyButton(2)->click();
    EXPECT_EQ(panel.countLine()->text(), "1 volume and 1 pan keyframes");
    panel.keyButton(3)->click();
    EXPECT_EQ(panel.countLine()->text(), "0 volume and 0 pan keyframes");
}

}  // namespace
}  // namespace orv

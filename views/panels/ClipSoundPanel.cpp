/*
 * Builds and refreshes the sound controls for the controller's focus audio clip. makePage creates
 * a fresh Controls set and one shared ClipSoundBinding for that clip, then lays out the title, the
 * four slider rows, the keyframe buttons, the count line and the EQ, gate and compressor columns;
 * each widget action writes through that binding or the model. showValues copies the binding's
 * current settings back into every widget and dims effect controls whose switch is off. pageStale
 * asks for a new page once the active sequence's frame rate differs from the one the page was
 * built with, since fade ranges and texts depend on it.
 */
#include "views/panels/ClipSoundPanel.h"

#include <QBoxLayout>
#include <QGraphicsOpacityEffect>

#include "chromekit/ChromeFader.h"
#include "chromekit/ChromeKnob.h"
#include "chromekit/ChromeZoom.h"
#include "editor/EditorModel.h"
#include "views/panels/ClipSoundBindings.h"
#include "views/panels/PanelKit.h"
#include "widgets/PanelTitle.h"
#include "widgets/PillButton.h"
#include "widgets/SliderRow.h"
#include "widgets/TAScrollArea.h"
#include "widgets/ThemedLabel.h"

namespace orv {

using tapaint::TextStyle;
using namespace ClipSoundRules;

namespace {

const TextStyle effectsStyle{11, QFont::Normal, TextStyle::Design::rounded, 0};

QString titleText(const Clip& clip) {
    // Uses an em dash between the fixed label and the clip's name, so a clip named "Intro" shows
    // "Clip Sound — Intro".
    return QStringLiteral("Clip Sound \u2014 ") + QString::fromStdString(clip.name);
}

// Full opacity while `on`, else half.
void dimUnless(QWidget* w, bool on) {
    // Reuses an opacity effect already on the widget, so calling this on every showValues doesn't
    // pile up effects; any other kind of effect is replaced, and Qt deletes the old one.
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(w->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(w);
        w->setGraphicsEffect(effect);
    }
    // Only the opacity changes, so a dimmed control still takes input; it just looks inactive.
    effect->setOpacity(on ? 1.0 : 0.5);
}

// Passes false where gradeKnob passes the spec's bipolar flag, and takes the spec's label rather
// than a title.
ChromeKnob* soundKnob(const KnobSpec& spec, const Binding<double>& value, QWidget* parent) {
    return boundKnob(value, ChromeRange(spec.lower, spec.upper), spec.defaultValue, knobPt,
                     QString::fromLatin1(spec.label), false, spec.text, parent);
}

}  // namespace

ClipAudioPanel::ClipAudioPanel(EditorModel& m, QWidget* parent) : FocusClipPanel(m, emptyText, true, parent) {
    // Fills the panel at once through the base class, instead of waiting for the first model
    // change.
    refresh();
}

SliderRow* ClipAudioPanel::row(int index) const {
    // Null both before any page exists and for an index outside 0–3, the size of rows.
    return controls_ && index >= 0 && index < 4 ? controls_->rows[static_cast<std::size_t>(index)] : nullptr;
}

PillButton* ClipAudioPanel::keyButton(int index) const {
    return controls_ && index >= 0 && index < 4 ? controls_->keys[static_cast<std::size_t>(index)] : nullptr;
}

ChromeFader* ClipAudioPanel::eqBand(int band) const {
    return controls_ && band >= 0 && band < 10 ? controls_->eq[static_cast<std::size_t>(band)] : nullptr;
}

ChromeKnob* ClipAudioPanel::compressorKnob(int index) const {
    return controls_ && index >= 0 && index < 3 ? controls_->comp[static_cast<std::size_t>(index)] : nullptr;
}

std::optional<Clip> ClipAudioPanel::focus() const { return model().focusAudioClip(); }

bool ClipAudioPanel::pageStale(const Clip&) const {
    // The fade rows' upper bound and frame text are fixed at build time from the stored rate. So a
    // page built at 24 fps becomes stale when the active sequence switches to 30 fps. With no
    // controls, the page is always stale.
    return !(controls_ && controls_->rate == model().project().active().rate);
}

QWidget* ClipAudioPanel::makePage(const Clip& clip) {
    // Replaces any earlier controls; the widgets of an old page stay with that page, not here.
    controls_ = std::make_unique<Controls>();
    Controls& c = *controls_;
    EditorModel& m = model();
    // The binding finds the clip by id on each read and write, so it follows edits without being
    // rebuilt.
    c.binding = std::make_shared<ClipSoundBinding>(m, clip.id);
    c.rate = m.project().active().rate;
    // A local copy of the shared pointer that each lambda captures by value, so every action keeps
    // the binding alive even after pageDropped resets controls_.
    const std::shared_ptr<ClipSoundBinding> binding = c.binding;

    auto* page = new QWidget;
    QBoxLayout* column = pointsLayout(page, Qt::Vertical, 8);
    column->setAlignment(Qt::AlignTop);

    // 1. Title and "Mark Beats".
    QBoxLayout* titleRow = nullptr;
    column->addWidget(pointsBox(page, Qt::Horizontal, 8, &titleRow));
    c.title = new PanelTitle(titleText(clip), QStringLiteral("waveform"));
    titleRow->addWidget(c.title, 1);
    c.markBeats = new PillButton(QStringLiteral("Mark Beats"), QStringLiteral("metronome"), false,
                                 QStringLiteral("Listen to this clip and put a marker on every beat"),
                                 [&m] { m.detectBeats(); });
    titleRow->addWidget(c.markBeats, 0, Qt::AlignVCenter);

    // 2. Volume, pan and the fades.
    const FrameRate rate = c.rate;
    // Both fade rows share this one upper bound, in frames, computed at the page's rate.
    const double fadeUpper = fadeUpperFrames(rate);
    // Binds the build-time rate so fade values are shown as text at the rate the page was made
    // for.
    const auto fadeText = [rate](double frames) { return ClipSoundRules::fadeText(frames, rate); };
    c.rows[0] = new SliderRow(QStringLiteral("Volume"), binding->volume(), volumeLowerDB, volumeUpperDB, std::nullopt,
                              &volumeText, 0.0, page);
    c.rows[1] = new SliderRow(QStringLiteral("Pan"), binding->pan(), -1, 1, std::nullopt, &panText, 0.0, page);
    // The settings keep fades in their own type; the getter widens them to double for the row, and
    // setFadeIn does the writing.
    c.rows[2] = new SliderRow(
        QStringLiteral("Fade in"),
        Binding<double>{[binding] { return static_cast<double>(binding->settings().fadeIn); },
                        [binding](const double& v) { binding->setFadeIn(v); }},
        0, fadeUpper, std::nullopt, fadeText, std::nullopt, page);
    c.rows[3] = new SliderRow(
        QStringLiteral("Fade out"),
        Binding<double>{[binding] { return static_cast<double>(binding->settings().fadeOut); },
                        [binding](const double& v) { binding->setFadeOut(v); }},
        0, fadeUpper, std::nullopt, fadeText, std::nullopt, page);
    // Added in index order, which is the order row(index) reports.
    for (SliderRow* row : c.rows) column->addWidget(row);

    // 3. Keyframes at the playhead.
    QBoxLayout* keyRow = nullptr;
    column->addWidget(pointsBox(page, Qt::Horizontal, 6, &keyRow));
    keyRow->addWidget(new ThemedLabel(QStringLiteral("Keyframe at playhead:"),
                                      TextStyle{11, QFont::DemiBold, TextStyle::Design::rounded, 0}, ThemeRole::dim));
    c.keys[0] = new PillButton(QStringLiteral("Volume"), QStringLiteral("diamond.fill"), false,
                               QStringLiteral("Add a volume keyframe at the playhead (uses the Volume value)"),
                               [&m] { m.addVolumeKey(0); });
    // Keys a fixed −12 dB, unlike the Volume button, for the ducking dip named in its tooltip.
    c.keys[1] = new PillButton(QStringLiteral("Duck \u221212 dB"), QStringLiteral("arrow.down"), false,
                               QStringLiteral("Keyframe at \u221212 dB (dip music under speech)"),
                               [&m] { m.addVolumeKey(-12); });
    c.keys[2] = new PillButton(QStringLiteral("Pan"), QStringLiteral("diamond"), false,
                               QStringLiteral("Add a pan keyframe at the playhead (uses the Pan value)"),
                               [&m, binding] { m.addPanKey(binding->settings().pan); });
    c.keys[3] = new PillButton(QStringLiteral("Clear"), QStringLiteral("trash"), false,
                               QStringLiteral("Remove all volume and pan keyframes"),
                               [binding] { binding->clearKeys(); });
    // Array order is the keyButton(index) order: Volume, Duck, Pan, Clear.
    for (PillButton* key : c.keys) keyRow->addWidget(key);
    keyRow->addStretch(1);

    // 4. The count line.
    c.count = new ThemedLabel(QString(), TextStyle{10, QFont::Normal, TextStyle::Design::rounded, 0}, ThemeRole::dim,
                              page);
    // Left empty here; showValues fills it with the key count from the settings.
    column->addWidget(c.count);

    // 5. Equaliser, gate and compressor.
    QBoxLayout* effects = nullptr;
    column->addWidget(pointsBox(page, Qt::Horizontal, 16, &effects));
    effects->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    QBoxLayout* eqColumn = nullptr;
    effects->addWidget(pointsBox(page, Qt::Vertical, 4, &eqColumn), 0, Qt::AlignTop);
    c.eqOn = new PanelCheckBox(QStringLiteral("10-band EQ"), effectsStyle, QString());
    connect(c.eqOn, &PanelCheckBox::clicked, this, [binding](bool on) { binding->setEQOn(on); });
    eqColumn->addWidget(c.eqOn);
    QBoxLayout* bandRow = nullptr;
    // All ten faders sit in one container so dimUnless can dim the whole EQ at once.
    c.bands = pointsBox(page, Qt::Horizontal, 2, &bandRow);
    for (int i = 0; i < 10; ++i) {
        QBoxLayout* band = nullptr;
        bandRow->addWidget(pointsBox(c.bands, Qt::Vertical, 2, &band));
        auto* fader = new ChromeFader(0, ChromeRange(eqLowerDB, eqUpperDB), 0, true, true, QString(), eqCapPt,
                                      &eqBandText);
        setFixedPoints(fader, eqFaderWidthPt, eqFaderHeightPt);
        // Captures i by value so each fader writes its own band, 0 to 9.
        connect(fader, &ChromeFader::valueEdited, this, [binding, i](double v) { binding->setEQBand(i, v); });
        band->addWidget(fader, 0, Qt::AlignHCenter);
        // Each band's caption comes from eqLabels() at the same index as its fader.
        band->addWidget(new ThemedLabel(eqLabels()[static_cast<std::size_t>(i)],
                                        TextStyle{8, QFont::Normal, TextStyle::Design::monospaced, 0}, ThemeRole::dim),
                        0, Qt::AlignHCenter);
        c.eq[static_cast<std::size_t>(i)] = fader;
    }
    eqColumn->addWidget(c.bands);

    QBoxLayout* gateColumn = nullptr;
    effects->addWidget(pointsBox(page, Qt::Vertical, 6, &gateColumn), 0, Qt::AlignTop);
    c.gateOn = new PanelCheckBox(QStringLiteral("Noise gate"), effectsStyle, QString());
    connect(c.gateOn, &PanelCheckBox::clicked, this, [binding](bool on) { binding->setGateOn(on); });
    gateColumn->addWidget(c.gateOn);
    const KnobSpec& gate = ClipSoundRules::gateKnob();
    // Built without a parent; addWidget on the next line reparents it into the gate column.
    c.gate = soundKnob(gate, binding->bind(gate.undoName, gate.field), nullptr);
    gateColumn->addWidget(c.gate, 0, Qt::AlignLeft);

    QBoxLayout* compColumn = nullptr;
    effects->addWidget(pointsBox(page, Qt::Vertical, 6, &compColumn), 0, Qt::AlignTop);
    c.compOn = new PanelCheckBox(QStringLiteral("Compressor"), effectsStyle, QString());
    connect(c.compOn, &PanelCheckBox::clicked, this, [binding](bool on) { binding->setCompressorOn(on); });
    compColumn->addWidget(c.compOn);
    QBoxLayout* compRow = nullptr;
    // The compressor knobs share one container for the same reason as the EQ bands: one dimUnless
    // call covers them all.
    c.compKnobs = pointsBox(page, Qt::Horizontal, 6, &compRow);
    for (std::size_t i = 0; i < compressorKnobs().size(); ++i) {
        const KnobSpec& spec = compressorKnobs()[i];
        // Each knob is bound to its spec's field under the spec's undo name, in compressorKnobs()
        // order, which is the compressorKnob(index) order.
        c.comp[i] = soundKnob(spec, binding->bind(spec.undoName, spec.field), c.compKnobs);
        compRow->addWidget(c.comp[i], 0, Qt::AlignVCenter);
    }
    compColumn->addWidget(c.compKnobs, 0, Qt::AlignLeft);
    effects->addStretch(1);

    c.scroller = new TAScrollArea(Qt::Vertical, page);
    // The base class receives the scroll area, not page, as the panel's content.
    return c.scroller;
}

void ClipAudioPanel::showValues(const Clip& clip) {
    // Assumes makePage has already run for this clip, so controls_ is set.
    Controls& c = *controls_;
    c.title->setText(titleText(clip));
    // One snapshot of the settings feeds the switches, EQ and count, so they all reflect the same
    // state.
    const AudioFX settings = c.binding->settings();
    for (SliderRow* row : c.rows) row->refresh();
    c.count->setText(keyCountText(settings));
    c.eqOn->setChecked(settings.eqOn);
    // Bands missing from the settings show 0.0; with eight stored values, bands 8 and 9 read 0.
    for (std::size_t i = 0; i < c.eq.size(); ++i) c.eq[i]->setValue(i < settings.eq.size() ? settings.eq[i] : 0.0);
    dimUnless(c.bands, settings.eqOn);
    c.gateOn->setChecked(settings.gateOn);
    const KnobSpec& gate = ClipSoundRules::gateKnob();
    // Reads through a fresh binding on the same field and undo name that the knob writes with.
    c.gate->setValue(c.binding->bind(gate.undoName, gate.field).get());
    dimUnless(c.gate, settings.gateOn);
    c.compOn->setChecked(settings.compOn);
    for (std::size_t i = 0; i < c.comp.size(); ++i) {
        const KnobSpec& spec = compressorKnobs()[i];
        c.comp[i]->setValue(c.binding->bind(spec.undoName, spec.field).get());
    }
    dimUnless(c.compKnobs, settings.compOn);
}

}  // namespace orv

#include "views/panels/ClipSoundPanel.h"

#include <QBoxLayout>
#include <QGraphicsOpacityEffect>
#include <QScrollBar>

#include "chromekit/ChromeFader.h"
#include "chromekit/ChromeKnob.h"
#include "chromekit/ChromeZoom.h"
#include "editor/EditorModel.h"
#include "views/panels/ClipSoundBindings.h"
#include "views/panels/PanelActions.h"
#include "views/panels/PanelKit.h"
#include "widgets/PanelTitle.h"
#include "widgets/PillButton.h"
#include "widgets/SliderRow.h"
#include "widgets/ThemedLabel.h"

namespace orv {

using tapaint::TextStyle;
using namespace ClipSoundRules;

namespace {

const TextStyle effectsStyle{11, QFont::Normal, TextStyle::Design::rounded, 0};

QString titleText(const Clip& clip) {
    return QStringLiteral("Clip Sound \u2014 ") + QString::fromStdString(clip.name);
}

// Full opacity while `on`, else half.
void dimUnless(QWidget* w, bool on) {
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(w->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(w);
        w->setGraphicsEffect(effect);
    }
    effect->setOpacity(on ? 1.0 : 0.5);
}

QWidget* box(QWidget* parent, Qt::Orientation direction, double spacing, QBoxLayout** layout) {
    auto* w = new QWidget(parent);
    *layout = pointsLayout(w, direction, spacing);
    return w;
}

ChromeKnob* soundKnob(const KnobSpec& spec, const Binding<double>& value, QWidget* parent) {
    auto* knob = new ChromeKnob(value.get(), ChromeRange(spec.lower, spec.upper), spec.defaultValue, knobPt,
                                QString::fromLatin1(spec.label), false, spec.text, parent);
    QObject::connect(knob, &ChromeKnob::valueEdited, knob, [value](double v) { value.set(v); });
    return knob;
}

}  // namespace

ClipAudioPanel::ClipAudioPanel(EditorModel& m, QWidget* parent) : GlassPanel(18, 10, new QWidget, parent), m_(m) {
    body_ = content();
    pointsLayout(body_, Qt::Vertical, 0);

    emptyState_ = new QWidget(body_);
    QBoxLayout* emptyColumn = pointsLayout(emptyState_, Qt::Vertical, 0);
    empty_ = new ThemedLabel(emptyText, TextStyle{12, QFont::Normal, TextStyle::Design::rounded, 0}, ThemeRole::dim,
                             emptyState_);
    empty_->setWrapping(true);
    empty_->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    emptyColumn->addStretch(1);
    emptyColumn->addWidget(empty_);
    emptyColumn->addStretch(1);
    body_->layout()->addWidget(emptyState_);

    connect(&m_, &EditorModel::projectChanged, this, &ClipAudioPanel::refresh);
    connect(&m_, &EditorModel::selectionChanged, this, &ClipAudioPanel::focusMoved);
    connect(&m_, &EditorModel::playheadChanged, this, &ClipAudioPanel::focusMoved);
    refresh();
}

ClipAudioPanel::~ClipAudioPanel() {
    // The controls' bindings must outlive the widgets that call them.
    if (controls_) delete controls_->scroller;
}

std::optional<Uuid> ClipAudioPanel::shownClip() const {
    if (!controls_) return std::nullopt;
    return controls_->binding->clipID();
}

SliderRow* ClipAudioPanel::row(int index) const {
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

void ClipAudioPanel::focusMoved() {
    const std::optional<Clip> focus = PanelActions::focusAudioClip(m_);
    if (focus.has_value() != static_cast<bool>(controls_) ||
        (focus && focus->id != controls_->binding->clipID()))
        refresh();
}

void ClipAudioPanel::refresh() {
    const std::optional<Clip> focus = PanelActions::focusAudioClip(m_);
    if (!focus) {
        if (controls_) {
            delete controls_->scroller;
            controls_.reset();
        }
        emptyState_->show();
        return;
    }
    const FrameRate rate = m_.project().active().rate;
    if (!controls_ || controls_->binding->clipID() != focus->id || !(controls_->rate == rate)) build(*focus);
    controls_->title->setText(titleText(*focus));
    showValues();
}

void ClipAudioPanel::build(const Clip& clip) {
    int scrolled = 0;
    if (controls_) {
        scrolled = controls_->scroller->verticalScrollBar()->value();
        delete controls_->scroller;
    }
    controls_ = std::make_unique<Controls>();
    Controls& c = *controls_;
    c.binding = std::make_unique<ClipSoundBinding>(m_, clip.id);
    c.rate = m_.project().active().rate;
    ClipSoundBinding& binding = *c.binding;

    auto* page = new QWidget;
    QBoxLayout* column = pointsLayout(page, Qt::Vertical, 8);
    column->setAlignment(Qt::AlignTop);

    // 1. Title and "Mark Beats".
    QBoxLayout* titleRow = nullptr;
    column->addWidget(box(page, Qt::Horizontal, 8, &titleRow));
    c.title = new PanelTitle(titleText(clip), QStringLiteral("waveform"));
    titleRow->addWidget(c.title, 1);
    c.markBeats = new PillButton(QStringLiteral("Mark Beats"), QStringLiteral("metronome"), false,
                                 QStringLiteral("Listen to this clip and put a marker on every beat"),
                                 [this] { PanelActions::detectBeats(m_); });
    titleRow->addWidget(c.markBeats, 0, Qt::AlignVCenter);

    // 2. Volume, pan and the fades.
    const FrameRate rate = c.rate;
    const double fadeUpper = fadeUpperFrames(rate);
    const auto fadeText = [rate](double frames) { return ClipSoundRules::fadeText(frames, rate); };
    c.rows[0] = new SliderRow(QStringLiteral("Volume"), binding.volume(), volumeLowerDB, volumeUpperDB, std::nullopt,
                              &volumeText, 0.0, page);
    c.rows[1] = new SliderRow(QStringLiteral("Pan"), binding.pan(), -1, 1, std::nullopt, &panText, 0.0, page);
    c.rows[2] = new SliderRow(
        QStringLiteral("Fade in"),
        Binding<double>{[&binding] { return static_cast<double>(binding.settings().fadeIn); },
                        [&binding](const double& v) { binding.setFadeIn(v); }},
        0, fadeUpper, std::nullopt, fadeText, std::nullopt, page);
    c.rows[3] = new SliderRow(
        QStringLiteral("Fade out"),
        Binding<double>{[&binding] { return static_cast<double>(binding.settings().fadeOut); },
                        [&binding](const double& v) { binding.setFadeOut(v); }},
        0, fadeUpper, std::nullopt, fadeText, std::nullopt, page);
    for (SliderRow* row : c.rows) column->addWidget(row);

    // 3. Keyframes at the playhead.
    QBoxLayout* keyRow = nullptr;
    column->addWidget(box(page, Qt::Horizontal, 6, &keyRow));
    keyRow->addWidget(new ThemedLabel(QStringLiteral("Keyframe at playhead:"),
                                      TextStyle{11, QFont::DemiBold, TextStyle::Design::rounded, 0}, ThemeRole::dim));
    c.keys[0] = new PillButton(QStringLiteral("Volume"), QStringLiteral("diamond.fill"), false,
                               QStringLiteral("Add a volume keyframe at the playhead (uses the Volume value)"),
                               [this] { PanelActions::addVolumeKey(m_, 0); });
    c.keys[1] = new PillButton(QStringLiteral("Duck \u221212 dB"), QStringLiteral("arrow.down"), false,
                               QStringLiteral("Keyframe at \u221212 dB (dip music under speech)"),
                               [this] { PanelActions::addVolumeKey(m_, -12); });
    c.keys[2] = new PillButton(QStringLiteral("Pan"), QStringLiteral("diamond"), false,
                               QStringLiteral("Add a pan keyframe at the playhead (uses the Pan value)"),
                               [this, &binding] { PanelActions::addPanKey(m_, binding.settings().pan); });
    c.keys[3] = new PillButton(QStringLiteral("Clear"), QStringLiteral("trash"), false,
                               QStringLiteral("Remove all volume and pan keyframes"),
                               [&binding] { binding.clearKeys(); });
    for (PillButton* key : c.keys) keyRow->addWidget(key);
    keyRow->addStretch(1);

    // 4. The count line.
    c.count = new ThemedLabel(QString(), TextStyle{10, QFont::Normal, TextStyle::Design::rounded, 0}, ThemeRole::dim,
                              page);
    column->addWidget(c.count);

    // 5. Equaliser, gate and compressor.
    QBoxLayout* effects = nullptr;
    column->addWidget(box(page, Qt::Horizontal, 16, &effects));
    effects->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    QBoxLayout* eqColumn = nullptr;
    effects->addWidget(box(page, Qt::Vertical, 4, &eqColumn), 0, Qt::AlignTop);
    c.eqOn = new PanelCheckBox(QStringLiteral("10-band EQ"), effectsStyle, QString());
    connect(c.eqOn, &PanelCheckBox::clicked, this, [&binding](bool on) { binding.setEQOn(on); });
    eqColumn->addWidget(c.eqOn);
    QBoxLayout* bandRow = nullptr;
    c.bands = box(page, Qt::Horizontal, 2, &bandRow);
    for (int i = 0; i < 10; ++i) {
        QBoxLayout* band = nullptr;
        bandRow->addWidget(box(c.bands, Qt::Vertical, 2, &band));
        auto* fader = new ChromeFader(0, ChromeRange(eqLowerDB, eqUpperDB), 0, true, true, QString(), eqCapPt,
                                      &eqBandText);
        setFixedPoints(fader, eqFaderWidthPt, eqFaderHeightPt);
        connect(fader, &ChromeFader::valueEdited, this, [&binding, i](double v) { binding.setEQBand(i, v); });
        band->addWidget(fader, 0, Qt::AlignHCenter);
        band->addWidget(new ThemedLabel(eqLabels()[static_cast<std::size_t>(i)],
                                        TextStyle{8, QFont::Normal, TextStyle::Design::monospaced, 0}, ThemeRole::dim),
                        0, Qt::AlignHCenter);
        c.eq[static_cast<std::size_t>(i)] = fader;
    }
    eqColumn->addWidget(c.bands);

    QBoxLayout* gateColumn = nullptr;
    effects->addWidget(box(page, Qt::Vertical, 6, &gateColumn), 0, Qt::AlignTop);
    c.gateOn = new PanelCheckBox(QStringLiteral("Noise gate"), effectsStyle, QString());
    connect(c.gateOn, &PanelCheckBox::clicked, this, [&binding](bool on) { binding.setGateOn(on); });
    gateColumn->addWidget(c.gateOn);
    const KnobSpec& gate = ClipSoundRules::gateKnob();
    c.gate = soundKnob(gate, binding.bind(gate.undoName, gate.field), nullptr);
    gateColumn->addWidget(c.gate, 0, Qt::AlignLeft);

    QBoxLayout* compColumn = nullptr;
    effects->addWidget(box(page, Qt::Vertical, 6, &compColumn), 0, Qt::AlignTop);
    c.compOn = new PanelCheckBox(QStringLiteral("Compressor"), effectsStyle, QString());
    connect(c.compOn, &PanelCheckBox::clicked, this, [&binding](bool on) { binding.setCompressorOn(on); });
    compColumn->addWidget(c.compOn);
    QBoxLayout* compRow = nullptr;
    c.compKnobs = box(page, Qt::Horizontal, 6, &compRow);
    for (std::size_t i = 0; i < compressorKnobs().size(); ++i) {
        const KnobSpec& spec = compressorKnobs()[i];
        c.comp[i] = soundKnob(spec, binding.bind(spec.undoName, spec.field), c.compKnobs);
        compRow->addWidget(c.comp[i], 0, Qt::AlignVCenter);
    }
    compColumn->addWidget(c.compKnobs, 0, Qt::AlignLeft);
    effects->addStretch(1);

    c.scroller = new PanelScrollArea(Qt::Vertical, page, body_);
    body_->layout()->addWidget(c.scroller);
    emptyState_->hide();
    c.scroller->verticalScrollBar()->setValue(scrolled);
}

void ClipAudioPanel::showValues() {
    Controls& c = *controls_;
    const AudioFX settings = c.binding->settings();
    for (SliderRow* row : c.rows) row->refresh();
    c.count->setText(keyCountText(settings));
    c.eqOn->setChecked(settings.eqOn);
    for (std::size_t i = 0; i < c.eq.size(); ++i) c.eq[i]->setValue(i < settings.eq.size() ? settings.eq[i] : 0.0);
    dimUnless(c.bands, settings.eqOn);
    c.gateOn->setChecked(settings.gateOn);
    const KnobSpec& gate = ClipSoundRules::gateKnob();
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

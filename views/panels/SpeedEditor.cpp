/*
 * Builds the clip speed editor and mirrors the clip's speed state in it. Each button and toggle
 * writes through SpeedEditorActions with the model and the clip's id. refresh reads back the shown
 * state (shown_) to set the presets' prominence, the three toggles, the ramp sliders' visibility
 * and the reverse hint. The sliders read and write the model through their own bindings, so
 * refresh only asks them to read again. refresh runs at the end of the constructor, once every
 * control exists, and later clip changes reach the widgets through it.
 */
#include "views/panels/SpeedEditor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "chromekit/ChromeZoom.h"
#include "editor/EditorModel.h"
#include "views/panels/InspectorControls.h"
#include "views/panels/PanelNumbers.h"
#include "views/panels/SpeedEditorActions.h"
#include "widgets/PanelTitle.h"
#include "widgets/PillButton.h"
#include "widgets/SliderRow.h"
#include "widgets/TAVOTheme.h"

namespace orv {

namespace {

const tapaint::TextStyle toggleStyle{11, QFont::Normal, tapaint::TextStyle::Design::rounded, 0};
const tapaint::TextStyle hintStyle{10, QFont::Normal, tapaint::TextStyle::Design::rounded, 0};

}  // namespace

SpeedEditor::SpeedEditor(EditorModel& m, Clip c, QWidget* parent) : QWidget(parent), m_(m), c_(std::move(c)) {
    namespace A = SpeedEditorActions;
    auto* column = new QVBoxLayout(this);
    followLayoutPoints(this, column, 6, {});
    column->addWidget(withRoomAbove(new PanelTitle(QStringLiteral("Speed"), QStringLiteral("speedometer")), 6));

    auto* presets = new QHBoxLayout;
    followLayoutPoints(this, presets, 5, {});
    // One button per preset value; presets_ is indexed in step with A::presets, and refresh relies
    // on that order.
    for (std::size_t i = 0; i < A::presets.size(); ++i) {
        const double p = A::presets[i];
        presets_[i] = new PillButton(A::presetTitle(p), QString(), false, A::presetHelp(p),
                                     [this, p] { A::applyPreset(m_, c_.id, p); });
        presets->addWidget(presets_[i]);
    }
    presets->addStretch(1);
    column->addLayout(presets);

    auto* toggles = new QHBoxLayout;
    followLayoutPoints(this, toggles, 12, {});
    reverse_ = new CheckToggle(QStringLiteral("Reverse"), toggleStyle);
    freeze_ = new CheckToggle(QStringLiteral("Freeze frame"), toggleStyle);
    ramp_ = new CheckToggle(QStringLiteral("Speed ramp"), toggleStyle);
    connect(reverse_, &CheckToggle::edited, this, [this](bool on) { A::setReverse(m_, c_.id, on); });
    connect(freeze_, &CheckToggle::edited, this, [this](bool on) { A::setFreeze(m_, c_.id, on); });
    // Turning the ramp on passes the rate last read by refresh.
    connect(ramp_, &CheckToggle::edited, this, [this](bool on) { A::setRamp(m_, c_.id, on, shown_.rate); });
    toggles->addWidget(reverse_);
    toggles->addWidget(freeze_);
    toggles->addWidget(ramp_);
    toggles->addStretch(1);
    column->addLayout(toggles);

    // The slider bindings copy the model pointer and the id at construction, so unlike the buttons
    // they stay on this clip even if refresh stores another.
    EditorModel* model = &m_;
    const Uuid id = c_.id;
    startSpeed_ = new SliderRow(
        QStringLiteral("Start speed"),
        {[model, id] { return A::shown(*model, id).rate; }, [model, id](const double& v) { A::setStartSpeed(*model, id, v); }},
        A::sliderLower, A::sliderUpper, std::nullopt, &PanelNumbers::percent, std::nullopt);
    endSpeed_ = new SliderRow(
        QStringLiteral("End speed"),
        {[model, id] { return A::shownEnd(A::shown(*model, id)); },
         [model, id](const double& v) { A::setEndSpeed(*model, id, v); }},
        A::sliderLower, A::sliderUpper, std::nullopt, &PanelNumbers::percent, std::nullopt);
    column->addWidget(startSpeed_);
    column->addWidget(endSpeed_);

    hint_ = new QLabel(A::reverseHint);
    // Plain text, so the hint is never read as rich text.
    hint_->setTextFormat(Qt::PlainText);
    hint_->setWordWrap(true);
    QPalette orange = hint_->palette();
    orange.setColor(QPalette::WindowText, OV::markerColor(4));  // the marker orange
    hint_->setPalette(orange);
    // The font is rebuilt at each chrome zoom, keeping the hint at 10 pt in points.
    followChromeZoom(hint_, [h = hint_](double z) { h->setFont(hintStyle.fontAt(z)); });
    column->addWidget(hint_);

    refresh(c_);
}

void SpeedEditor::refresh(const Clip& c) {
    namespace A = SpeedEditorActions;
    // The clip is stored first, because shown_ and the hint both read c_.
    c_ = c;
    shown_ = A::shown(m_, c_.id);
    for (std::size_t i = 0; i < A::presets.size(); ++i) presets_[i]->setProminent(A::presetProminent(A::presets[i], shown_));
    reverse_->setOn(shown_.reverse);
    freeze_->setOn(shown_.freeze);
    ramp_->setOn(shown_.rampTo.has_value());
    // Both speed sliders appear only while a ramp target exists.
    startSpeed_->setVisible(shown_.rampTo.has_value());
    endSpeed_->setVisible(shown_.rampTo.has_value());
    // Each slider reads its binding again, so its value matches the model after the toggles
    // change.
    startSpeed_->refresh();
    endSpeed_->refresh();
    hint_->setVisible(A::reverseHintShown(m_.project(), c_, shown_));
}

}  // namespace orv

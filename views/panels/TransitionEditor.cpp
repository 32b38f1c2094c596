/*
 * Builds the transition editor as a column of hint, type picker, length row, direction row and dip
 * colour well. refresh() decides from the live sequence which of them show. Off a cut only the
 * hint shows; on a cut the picker shows, and the other controls show only while a transition
 * exists and its kind uses them. Every control writes through TransitionEditorBindings, and the
 * length row reads the live transition itself instead of a cached copy.
 */
#include "views/panels/TransitionEditor.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "chromekit/ChromeSegmented.h"
#include "chromekit/ChromeZoom.h"
#include "editor/EditorModel.h"
#include "views/panels/InspectorControls.h"
#include "views/panels/TransitionEditorBindings.h"
#include "widgets/PanelTitle.h"
#include "widgets/SliderRow.h"
#include "widgets/ThemedLabel.h"

namespace orv {

namespace {

using Design = tapaint::TextStyle::Design;
const tapaint::TextStyle controlStyle{11, QFont::Normal, Design::rounded, 0};
const tapaint::TextStyle hintStyle{10.5, QFont::Normal, Design::rounded, 0};
constexpr double lengthReadoutWidthPt = 80;

QString qtext(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

TransitionEditor::TransitionEditor(EditorModel& m, Clip c, QWidget* parent) : QWidget(parent), m_(m), c_(std::move(c)) {
    namespace B = TransitionEditorBindings;
    auto* column = new QVBoxLayout(this);
    followLayoutPoints(this, column, 6, {});
    column->addWidget(withRoomAbove(
        new PanelTitle(QStringLiteral("Transition into this clip"), QStringLiteral("square.on.square.dashed")), 6));

    hint_ = new ThemedLabel(B::noCutHint, hintStyle, ThemeRole::dim);
    hint_->setWrapping(true);
    column->addWidget(hint_);

    type_ = new PopUpPicker(QStringLiteral("Type"), controlStyle, B::typeChoices());
    connect(type_, &PopUpPicker::chosen, this, [this](const QString& value) { B::chooseType(m_, c_.id, value); });
    column->addWidget(type_);

    // The rate is read once, so the length range and the timecode text keep this rate; refresh
    // does not update them.
    const FrameRate rate = m_.project().active().rate;
    EditorModel* model = &m_;
    // The length lambdas capture this id by value, not c_.
    const Uuid id = c_.id;
    length_ = new SliderRow(
        QStringLiteral("Length"),
        {[model, id] {
             const auto t = B::current(model->project().active(), id);
             // Without a transition the slider falls back to lengthLower; refresh hides the row in
             // that case.
             return t ? static_cast<double>(t->duration) : B::lengthLower;
         },
         [model, id](const double& v) { B::setLength(*model, id, v); }},
        B::lengthLower, B::lengthUpper(rate), 1.0, [rate](double v) { return B::lengthText(v, rate); }, std::nullopt);
    // A timecode needs more room than the rows' numbers.
    length_->readout()->setFixedWidthPt(lengthReadoutWidthPt);
    column->addWidget(length_);

    directionRow_ = new QWidget;
    auto* direction = new QHBoxLayout(directionRow_);
    followLayoutPoints(directionRow_, direction, 8, {});
    direction->addWidget(new ThemedLabel(QStringLiteral("Direction"), controlStyle, ThemeRole::text));
    std::vector<ChromeSegmented<Direction>::Option> options;
    for (Direction d : allCases<Direction>()) options.emplace_back(d, qtext(text(d)));
    // The picker starts on left until refresh sets the transition's own direction.
    direction_ = new ChromeSegmented<Direction>(Direction::left, options);
    direction_->onSelect = [this](const Direction& d) { B::setDirection(m_, c_.id, d); };
    direction->addWidget(direction_);
    direction->addStretch(1);
    column->addWidget(directionRow_);

    dip_ = new ColorWell(QStringLiteral("Dip color"), controlStyle, false);
    connect(dip_, &ColorWell::picked, this, [this](std::optional<RGBA> c) { B::setDipColor(m_, c_.id, c); });
    column->addWidget(dip_, 0, Qt::AlignLeft);

    refresh(c_);
}

void TransitionEditor::refresh(const Clip& c) {
    namespace B = TransitionEditorBindings;
    c_ = c;
    const OrvSequence& s = m_.project().active();
    // The hint and the picker are exclusive: exactly one of them shows.
    const bool onCut = B::onCut(s, c_.id, c_.start);
    const std::optional<Transition> t = B::current(s, c_.id);
    hint_->setVisible(!onCut);
    type_->setVisible(onCut);
    type_->setValue(B::typeValue(t));
    // The length row shows only on a cut with a transition.
    length_->setVisible(onCut && t);
    length_->refresh();
    directionRow_->setVisible(onCut && t && B::showsDirection(t->kind));
    // With no transition, the picker keeps its last selection, and its row is hidden.
    if (t) direction_->setSelection(t->direction);
    dip_->setVisible(onCut && t && B::showsDipColor(t->kind));
    // The colour well is only updated while a transition exists.
    if (t) dip_->setColor(toQColor(t->color, true));
}

}  // namespace orv

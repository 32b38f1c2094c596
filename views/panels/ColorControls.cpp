/*
 * Builds and refreshes the grading controls for the controller's focus video clip. makePage
 * creates a Controls set and one shared GradeBinding for the clip, then lays out three columns:
 * the primary knobs with Reset and On, the lift, gamma and gain wheels, and the curves with their
 * channel picker and LUT row. Every widget reads from and writes to that binding. showValues pulls
 * the current grade into each widget. The curve channel lives outside Controls, so it survives
 * page rebuilds and is applied to each new page.
 */
#include "views/panels/ColorControls.h"

#include <QBoxLayout>
#include <QFontMetricsF>

#include "chromekit/ChromeKnob.h"
#include "chromekit/ChromeSegmented.h"
#include "chromekit/ChromeZoom.h"
#include "editor/EditorModel.h"
#include "views/panels/ColorGradeBindings.h"
#include "views/panels/ColorWheel.h"
#include "views/panels/CurveEditor.h"
#include "views/panels/LUTLoading.h"
#include "views/panels/PanelKit.h"
#include "views/panels/PanelText.h"
#include "widgets/PanelTitle.h"
#include "widgets/PillButton.h"
#include "widgets/SliderRow.h"
#include "widgets/ThemedLabel.h"

namespace orv {

using tapaint::TextStyle;
using namespace GradeRules;

namespace {

constexpr double primaryWidthPt = 250;
constexpr double pickerWidthPt = 130;
constexpr double curveWidthPt = 190;
constexpr double curveHeightPt = 140;
constexpr double lutNameWidthPt = 80;

const TextStyle lutNameStyle{10, QFont::Normal, TextStyle::Design::rounded, 0};

ChromeKnob* gradeKnob(const KnobSpec& spec, const Binding<double>& value, QWidget* parent) {
    return boundKnob(value, ChromeRange(spec.lower, spec.upper), spec.defaultValue, knobPt,
                     QString::fromLatin1(spec.title), spec.bipolar, spec.text, parent);
}

}  // namespace

// Forwards to LUTLoading, so the button's action and outside callers share one path.
void ColorControls::loadLUT(EditorModel& m, const Uuid& clipID) { LUTLoading::loadLUT(m, clipID); }

ColorControls::ColorControls(EditorModel& m, QWidget* parent) : FocusClipPanel(m, emptyText, false, parent) {
    refresh();
}

ChromeKnob* ColorControls::knob(int index) const {
    // Null before a page exists, or for an index outside 0–4, the five primary knobs.
    return controls_ && index >= 0 && index < 5 ? controls_->knobs[static_cast<std::size_t>(index)] : nullptr;
}

WheelControl* ColorControls::wheel(int index) const {
    return controls_ && index >= 0 && index < 3 ? controls_->wheels[static_cast<std::size_t>(index)] : nullptr;
}

void ColorControls::setCurveChannel(int channel) {
    // Stored before the early return, so a page built later starts on this channel.
    curveChannel_ = channel;
    if (!controls_) return;
    controls_->channels->setSelection(channel);
    // Rebinds the one curve editor to the new channel's curve instead of keeping four editors; any
    // channel other than 0–2 maps to blue here and in the tint.
    controls_->curve->setBinding(controls_->binding->curve(channel));
    controls_->curve->setTint(curveTint(channel));
}

std::optional<Clip> ColorControls::focus() const { return model().focusVideoClip(); }

QWidget* ColorControls::makePage(const Clip& clip) {
    controls_ = std::make_unique<Controls>();
    Controls& c = *controls_;
    EditorModel& m = model();
    c.binding = std::make_shared<GradeBinding>(m, clip.id);
    // A shared copy captured by each action, so the binding lives as long as any widget that can
    // still fire.
    const std::shared_ptr<GradeBinding> binding = c.binding;

    c.page = new QWidget;
    followApplicationChromeTheme(c.page);
    QBoxLayout* columns = pointsLayout(c.page, Qt::Horizontal, 14);
    columns->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // 1. Primary: title, clip name, two rows of knobs, Reset and On.
    QBoxLayout* primary = nullptr;
    QWidget* primaryColumn = pointsBox(c.page, Qt::Vertical, 6, &primary);
    // Width is fixed at 250 pt; the -1 appears to leave the height free.
    setFixedPoints(primaryColumn, primaryWidthPt, -1);
    primary->setAlignment(Qt::AlignTop);
    primary->addWidget(new PanelTitle(QStringLiteral("Primary"), QStringLiteral("dial.medium")));
    c.name = new ThemedLabel(QString(), TextStyle{11, QFont::Bold, TextStyle::Design::rounded, 0}, ThemeRole::text);
    primary->addWidget(c.name);
    QBoxLayout* firstRow = nullptr;
    primary->addWidget(pointsBox(primaryColumn, Qt::Horizontal, 10, &firstRow));
    QBoxLayout* secondRow = nullptr;
    primary->addWidget(pointsBox(primaryColumn, Qt::Horizontal, 10, &secondRow));
    for (std::size_t i = 0; i < primaryKnobs().size(); ++i) {
        const KnobSpec& spec = primaryKnobs()[i];
        c.knobs[i] = gradeKnob(spec, binding->knob(spec), nullptr);
        (i < 3 ? firstRow : secondRow)->addWidget(c.knobs[i], 0, Qt::AlignVCenter);
    }
    QBoxLayout* resetColumn = nullptr;
    secondRow->addWidget(pointsBox(primaryColumn, Qt::Vertical, 6, &resetColumn), 0, Qt::AlignVCenter);
    c.reset = new PillButton(QStringLiteral("Reset"), QStringLiteral("arrow.counterclockwise"), false,
                             QStringLiteral("Remove the whole grade from this clip"), [binding] { binding->reset(); });
    resetColumn->addWidget(c.reset, 0, Qt::AlignHCenter);
    c.on = new PanelCheckBox(QStringLiteral("On"), TextStyle{11, QFont::Normal, TextStyle::Design::rounded, 0},
                             QStringLiteral("Compare: switch the grade off and on"));
    // The On switch toggles the grade's enabled flag and keeps its values, so grading can be
    // compared off and on.
    connect(c.on, &PanelCheckBox::clicked, this, [binding](bool on) { binding->setEnabled(on); });
    resetColumn->addWidget(c.on, 0, Qt::AlignHCenter);
    firstRow->addStretch(1);
    secondRow->addStretch(1);
    columns->addWidget(primaryColumn, 0, Qt::AlignTop);

    // 2. The wheels.
    const std::array<std::pair<QString, ColorWheel ColorGrade::*>, 3> wheels{{
        {QStringLiteral("Lift (shadows)"), &ColorGrade::lift},
        {QStringLiteral("Gamma (mids)"), &ColorGrade::gamma},
        {QStringLiteral("Gain (highlights)"), &ColorGrade::gain},
    }};
    for (std::size_t i = 0; i < wheels.size(); ++i) {
        c.wheels[i] = new WheelControl(wheels[i].first, binding->wheel(wheels[i].second), c.page);
        columns->addWidget(c.wheels[i], 0, Qt::AlignTop);
    }

    // 3. Curves and the look-up table.
    QBoxLayout* curves = nullptr;
    QWidget* curvesColumn = pointsBox(c.page, Qt::Vertical, 6, &curves);
    curves->setAlignment(Qt::AlignTop);
    QBoxLayout* header = nullptr;
    curves->addWidget(pointsBox(curvesColumn, Qt::Horizontal, 8, &header));
    header->addWidget(new PanelTitle(QStringLiteral("Curves"),
                                     QStringLiteral("point.topleft.down.curvedto.point.bottomright.up")),
                      1);
    // Starts from curveChannel_, so a rebuilt page keeps the channel picked earlier.
    c.channels = new ChromeSegmented<int>(
        curveChannel_, {{0, QStringLiteral("Y")}, {1, QStringLiteral("R")}, {2, QStringLiteral("G")}, {3, QStringLiteral("B")}});
    setFixedPoints(c.channels, pickerWidthPt, -1);
    // Captures this, so a pick goes through setCurveChannel and keeps the stored channel, the
    // picker and the editor in step.
    c.channels->onSelect = [this](const int& channel) { setCurveChannel(channel); };
    header->addWidget(c.channels, 0, Qt::AlignVCenter);

    c.curve = new CurveEditor(binding->curve(curveChannel_), curveTint(curveChannel_));
    const QSizeF curveSize = CurveEditor::sizeFor({curveWidthPt, curveHeightPt});
    setFixedPoints(c.curve, curveSize.width(), curveSize.height());
    curves->addWidget(c.curve, 0, Qt::AlignLeft);

    QBoxLayout* lutRow = nullptr;
    curves->addWidget(pointsBox(curvesColumn, Qt::Horizontal, 6, &lutRow));
    // Copies the id, since clip is only a reference for the length of this call.
    const Uuid id = clip.id;
    c.lut = new PillButton(QStringLiteral("LUT\u2026"), QStringLiteral("cube"), false,
                           QStringLiteral("Load a .cube look-up table"), [&m, id] { loadLUT(m, id); });
    lutRow->addWidget(c.lut, 0, Qt::AlignVCenter);
    c.lutName = new ThemedLabel(QString(), lutNameStyle, ThemeRole::dim);
    lutRow->addWidget(c.lutName, 0, Qt::AlignVCenter);
    c.lutRemove = new SymbolButton(QStringLiteral("xmark.circle.fill"), 11, false, ThemeRole::dim, QString());
    c.lutRemove->setAccessibleName(QStringLiteral("Remove LUT"));
    connect(c.lutRemove, &SymbolButton::clicked, this, [binding] { binding->removeLUT(); });
    lutRow->addWidget(c.lutRemove, 0, Qt::AlignVCenter);
    lutRow->addStretch(1);

    // The amount runs 0 to 1 and is shown as a whole percent.
    c.lutAmount = new SliderRow(QStringLiteral("LUT amount"), binding->lutAmount(), 0, 1, std::nullopt,
                                &PanelText::wholePercent, std::nullopt);
    curves->addWidget(c.lutAmount);
    columns->addWidget(curvesColumn, 1, Qt::AlignTop);

    return c.page;
}

void ColorControls::showValues(const Clip& clip) {
    Controls& c = *controls_;
    // One snapshot of the grade drives the switch and the LUT row.
    const ColorGrade grade = c.binding->grade();
    c.name->setText(QString::fromStdString(clip.name));
    // Each knob reads through its own binding, so a missing clip shows the knob's default value,
    // not the neutral grade's field.
    for (std::size_t i = 0; i < c.knobs.size(); ++i) c.knobs[i]->setValue(c.binding->knob(primaryKnobs()[i]).get());
    c.on->setChecked(grade.enabled);
    for (WheelControl* wheel : c.wheels) wheel->refresh();
    // The editor reads its curve through the binding, so a repaint is enough to show the current
    // curve.
    c.curve->update();

    // The name and remove button appear only when a non-empty path is set.
    const bool named = grade.lutPath && !grade.lutPath->empty();
    if (named) {
        const QFontMetricsF metrics(lutNameStyle.font());
        // Elides on the right to at most 80 pt in the label's own font, so a long table name ends
        // in an ellipsis.
        c.lutName->setText(metrics.elidedText(GradeRules::lutName(*grade.lutPath), Qt::ElideRight, lutNameWidthPt));
    }
    c.lutName->setVisible(named);
    c.lutRemove->setVisible(named);
    // The amount row shows whenever a path is set at all.
    c.lutAmount->setVisible(grade.lutPath.has_value());
    c.lutAmount->refresh();
}

}  // namespace orv

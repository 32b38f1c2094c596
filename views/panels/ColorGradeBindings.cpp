/*
 * Defines the colour panel's non-widget rules: the five knob specs, the channel-to-curve and
 * channel-to-colour maps, and the LUT name. It also defines GradeBinding, whose getters and
 * setters read a clip's grade by id from the active sequence. Each setter copies the grade,
 * applies one edit and writes it back through change.
 */
#include "views/panels/ColorGradeBindings.h"

#include <filesystem>

#include "editor/EditorModel.h"
#include "views/panels/PanelText.h"

namespace orv {

namespace GradeRules {

namespace {
// The plus flag always shows a sign: 1.5 becomes "+1.5" and -0.25 with two decimals becomes
// "-0.25".
QString oneDecimal(double v) { return PanelText::formatted("%+.1f", v); }
QString twoDecimals(double v) { return PanelText::formatted("%+.2f", v); }
QString percent(double v) { return PanelText::wholePercent(v); }
}  // namespace

const std::array<KnobSpec, 5>& primaryKnobs() {
    // Built once on first call. Saturation alone is unipolar, running 0–2 with default 1 (shown as
    // a percent); the others are bipolar with default 0.
    static const std::array<KnobSpec, 5> specs{{
        {"Exposure", &ColorGrade::exposure, -3, 3, 0, true, &oneDecimal},
        {"Contrast", &ColorGrade::contrast, -1, 1, 0, true, &twoDecimals},
        {"Saturation", &ColorGrade::saturation, 0, 2, 1, false, &percent},
        {"Temperature", &ColorGrade::temperature, -1, 1, 0, true, &twoDecimals},
        {"Tint", &ColorGrade::tint, -1, 1, 0, true, &twoDecimals},
    }};
    return specs;
}

ColorGrade neutralGrade() { return ColorGrade{}; }

ToneCurve ColorGrade::*curveField(int channel) {
    switch (channel) {
    case 0: return &ColorGrade::master;
    case 1: return &ColorGrade::red;
    case 2: return &ColorGrade::green;
    // Any channel other than 0–2, negative ones included, gives blue.
    default: return &ColorGrade::blue;
    }
}

QColor curveTint(int channel) {
    switch (channel) {
    case 0: return QColor(255, 255, 255);
    case 1: return QColor(255, 69, 58);
    case 2: return QColor(48, 209, 88);
    default: return QColor(10, 132, 255);
    }
}

QString lutName(const std::string& path) {
    // Takes the file stem, so both the folder and the last extension are dropped.
    return QString::fromStdString(std::filesystem::path(path).stem().string());
}

}  // namespace GradeRules

ColorGrade GradeBinding::grade() const {
    const std::optional<Clip> clip = m_.project().active().clip(clipID_);
    // A clip missing from the active sequence reads as the neutral grade.
    return clip ? *clip->grade : GradeRules::neutralGrade();
}

void GradeBinding::change(const std::string& name, bool coalesce, const std::function<void(ColorGrade&)>& edit) const {
    m_.updateClip(clipID_, name, coalesce, true, [&](Clip& c) {
        ColorGrade next = *c.grade;
        edit(next);
        // Writes back only when the edited copy differs, so an edit that changes nothing leaves
        // the stored grade untouched.
        if (next != *c.grade) c.grade.edit() = std::move(next);
    });
}

Binding<double> GradeBinding::knob(const GradeRules::KnobSpec& spec) const {
    // The lambdas capture a copy holding the model reference and the id, so the Binding doesn't
    // need this object to stay alive.
    const GradeBinding self = *this;
    double ColorGrade::*field = spec.field;
    const double fallback = spec.defaultValue;
    const std::string name = spec.title;
    return {[self, field, fallback] {
                const std::optional<Clip> clip = self.m_.project().active().clip(self.clipID_);
                // Reads the clip directly rather than through grade(), so a gone clip gives the
                // spec's own default; Saturation then shows 1.
                return clip ? (*clip->grade).*field : fallback;
            },
            [self, field, name](const double& v) {
                self.change(name, true, [&](ColorGrade& g) { g.*field = v; });
            }};
}

Binding<ColorWheel> GradeBinding::wheel(ColorWheel ColorGrade::*field) const {
    const GradeBinding self = *this;
    return {[self, field] { return self.grade().*field; },
            [self, field](const ColorWheel& w) { self.change("Color Wheel", true, [&](ColorGrade& g) { g.*field = w; }); }};
}

Binding<ToneCurve> GradeBinding::curve(int channel) const {
    const GradeBinding self = *this;
    ToneCurve ColorGrade::*field = GradeRules::curveField(channel);
    return {[self, field] { return self.grade().*field; },
            [self, field](const ToneCurve& c) { self.change("Curve", true, [&](ColorGrade& g) { g.*field = c; }); }};
}

Binding<double> GradeBinding::lutAmount() const {
    const GradeBinding self = *this;
    return {[self] { return self.grade().lutAmount; },
            [self](const double& v) { self.change("LUT Amount", true, [&](ColorGrade& g) { g.lutAmount = v; }); }};
}

void GradeBinding::setEnabled(bool on) {
    // Not coalesced: each toggle is its own undo step, as are reset and removeLUT.
    change("Grade On/Off", false, [on](ColorGrade& g) { g.enabled = on; });
}

void GradeBinding::reset() {
    change("Reset Grade", false, [](ColorGrade& g) { g = GradeRules::neutralGrade(); });
}

void GradeBinding::removeLUT() {
    // Clears only the path; the amount stays for when a table is loaded again.
    change("Remove LUT", false, [](ColorGrade& g) { g.lutPath.reset(); });
}

}  // namespace orv

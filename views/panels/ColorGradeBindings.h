#pragma once
// What the colour controls show and write, without widgets: the five primary
// knobs with their ranges and texts, the curve channels, the LUT name shown,
// and the bindings of one clip's grade (by the clip's id in the active
// sequence). Every write is one undoable edit of that clip's grade through the
// controller with rebuild on; a clip that is gone makes a write change nothing.
// Main thread (the controller's).
#include <QColor>
#include <QString>

#include <array>
#include <functional>
#include <string>

#include "model/Project.h"
#include "widgets/Binding.h"

namespace orv {

class EditorModel;

namespace GradeRules {

inline constexpr double knobPt = 50;

// One primary knob: title (also its undo name), field, range, default, bipolar, value text.
struct KnobSpec {
    const char* title;
    double ColorGrade::*field;
    double lower;
    double upper;
    double defaultValue;
    bool bipolar;
    QString (*text)(double);
};
// Exposure, Contrast, Saturation, Temperature, Tint, in the panel's order.
const std::array<KnobSpec, 5>& primaryKnobs();

// The grade "Reset" writes and a missing clip shows.
ColorGrade neutralGrade();

// Curve channels 0 "Y" (master), 1 "R", 2 "G", 3 "B"; any other value is blue.
ToneCurve ColorGrade::*curveField(int channel);
// White, red, green, blue.
QColor curveTint(int channel);

// The last path component without its extension ("/x/Film Look.cube": "Film Look").
QString lutName(const std::string& path);

}  // namespace GradeRules

// The grade of the clip with `clipID` in the active sequence.
class GradeBinding {
public:
    GradeBinding(EditorModel& m, Uuid clipID) : m_(m), clipID_(clipID) {}

    const Uuid& clipID() const { return clipID_; }
    // The clip's grade now, or the neutral grade when it is gone.
    ColorGrade grade() const;

    // A primary knob: reads the field (its default when the clip is gone);
    // writes are coalesced under the knob's title.
    Binding<double> knob(const GradeRules::KnobSpec& spec) const;
    // A wheel ("Color Wheel", coalesced), the curve of a channel ("Curve",
    // coalesced), the LUT amount ("LUT Amount", coalesced).
    Binding<ColorWheel> wheel(ColorWheel ColorGrade::*field) const;
    Binding<ToneCurve> curve(int channel) const;
    Binding<double> lutAmount() const;

    void setEnabled(bool on);  // "Grade On/Off"
    void reset();              // "Reset Grade": the neutral grade
    void removeLUT();          // "Remove LUT": no path, the amount kept

private:
    void change(const std::string& name, bool coalesce, const std::function<void(ColorGrade&)>& edit) const;
    EditorModel& m_;
    Uuid clipID_;
};

}  // namespace orv

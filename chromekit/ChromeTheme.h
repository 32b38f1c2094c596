#pragma once
// ChromeTheme: the chrome kit's theme value (base colour, accent colour,
// mirror-polished caps) and every colour and gradient derived from it.
// ChromeThemes: the 21 built-in themes, the fallback ("midnight") and lookup.
// Immutable values; any thread. Derived members are computed on each call.
#include "chromekit/Rgb.h"

#include <QConicalGradient>
#include <QLinearGradient>
#include <QString>

#include <optional>
#include <vector>

namespace orv {

class ChromeTheme {
public:
    // Grouping for pickers; no formula reads it.
    enum class Family { masculine, feminine, dark, neutral, light, metal };
    static QString familyName(Family family);
    // Exactly the six case names; anything else yields nothing.
    static std::optional<Family> familyNamed(const QString& name);

    ChromeTheme(QString id, QString name, Family family, RGB base, RGB accent, bool mirror);

    const QString& id() const { return id_; }
    const QString& name() const { return name_; }
    Family family() const { return family_; }
    const RGB& base() const { return base_; }
    const RGB& accent() const { return accent_; }
    bool mirror() const { return mirror_; }

    // Luminance of base > 0.22.
    bool isLight() const;
    RGB windowTop() const;
    RGB windowBottom() const;
    RGB panelTop() const;
    RGB panelBottom() const;
    RGB chromeLight() const;
    RGB chromeMid() const;
    RGB chromeDark() const;
    RGB capTop() const;
    RGB capMid() const { return base_; }
    RGB capBottom() const;
    // Near-black (0.06, 0.06, 0.08) when it contrasts with base at least as
    // well as white does, else white.
    RGB capText() const;
    RGB text() const;
    RGB dimText() const;
    RGB glow() const { return accent_; }
    RGB lcdBack() const;
    RGB lcdText() const;

    // Gradients are in QGradient::ObjectMode: their coordinates are fractions
    // of the bounding box of whatever they fill, so one brush fits any shape.
    // Top to bottom.
    QLinearGradient windowGradient() const;
    QLinearGradient panelGradient() const;
    QLinearGradient bezelGradient() const;
    QLinearGradient capGradient() const;
    // White 0.75 (mirror) or 0.55 to white 0.05, from the top to the centre.
    QLinearGradient gloss() const;
    // Nine colours spread clockwise around the centre from three o'clock.
    QConicalGradient spunMetal() const;

    // A text that differs whenever any field differs; for caches of painted layers.
    const QString& cacheKey() const { return key_; }

    friend bool operator==(const ChromeTheme& a, const ChromeTheme& b) {
        return a.id_ == b.id_ && a.name_ == b.name_ && a.family_ == b.family_ && a.base_ == b.base_ &&
               a.accent_ == b.accent_ && a.mirror_ == b.mirror_;
    }

private:
    QString id_;
    QString name_;
    Family family_;
    RGB base_;
    RGB accent_;
    bool mirror_;
    QString key_;  // derived from the fields once
};

size_t qHash(const ChromeTheme& theme, size_t seed = 0);

// A linear gradient in ObjectMode from (0.5, 0) to (0.5, endY) with stops.
QLinearGradient verticalGradient(std::initializer_list<std::pair<double, QColor>> stops, double endY = 1.0);
// An angular gradient in ObjectMode about the centre, its colours evenly
// spread clockwise on screen starting at startDegrees (clockwise from three
// o'clock). Qt's conical gradient runs counter-clockwise, so stops are mirrored.
QConicalGradient clockwiseAngularGradient(const std::vector<QColor>& colors, double startDegrees = 0);

namespace ChromeThemes {
// The 21 built-in themes in their fixed order.
const std::vector<ChromeTheme>& all();
// The theme whose id is "midnight".
const ChromeTheme& fallback();
// The first theme whose id equals `id` exactly (case-sensitive), else fallback().
const ChromeTheme& named(const QString& id);
}  // namespace ChromeThemes

}  // namespace orv



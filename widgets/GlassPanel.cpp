/*
 * Rounded panels that keep their content inside padding measured in points and paint in two steps:
 * paintBody fills the shape in paintEvent, and paintOverlay draws the border. GlassPanel fills
 * with the theme's panel gradient at its top and bottom opacities and attaches a DropShadow;
 * TAPanel fills opaque with no shadow.
 */
#include "widgets/GlassPanel.h"

#include "chromekit/ChromeZoom.h"
#include "widgets/DropShadow.h"
#include "widgets/TAPaint.h"
#include "widgets/TAVOKitHost.h"

#include <QLayout>
#include <QPainter>

#include <cmath>

namespace orv {

using namespace tapaint;

namespace {

// Non-finite values become 0, and others are clamped to 0 ... 10000, so the layout and shape never
// see negative or runaway sizes.
double finiteNonNegative(double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 10000.0) : 0.0; }

}  // namespace

TARoundedPanel::TARoundedPanel(double radius, double padding, QWidget* content, QWidget* parent)
    : ChromeContainer(QMargins(), parent), radius_(finiteNonNegative(radius)), padding_(finiteNonNegative(padding)) {
    // The padding is applied in points on all four sides, so it follows the zoom.
    followLayoutPoints(this, layout(), 0, QMarginsF(padding_, padding_, padding_, padding_));
    setContent(content);
}

void TARoundedPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintBody(p, paintInPoints(p, this));
}

void TARoundedPanel::paintOverlay(QPainter& p) { paintBorder(p, paintInPoints(p, this)); }

GlassPanel::GlassPanel(double radius, double padding, QWidget* content, QWidget* parent)
    : TARoundedPanel(radius, padding, content, parent) {
    // The reach of 13, 9, 13 and 17 pt is 13 pt on every side shifted 4 pt down, matching the {0,
    // 4} offset passed to dropShadow.
    shadow_ = DropShadow::attach(this, {13, 9, 13, 17}, [this](QPainter& p, const QRectF& owner) {
        // The shadow's name carries the radius, and its shape uses the same radius as the body.
        dropShadow(p, QStringLiteral("glass-panel") + QString::number(this->radius()), shape(owner, this->radius()),
                   black(0.45), 8, {0, 4});
    });
}

void GlassPanel::paintBody(QPainter& p, const QRectF& panel) {
    const TAKitTheme theme = TAVOKitHost::theme();
    p.fillPath(shape(panel, radius()),
               topToBottom(panel, {withOpacity(theme.panelTop, topOpacity), withOpacity(theme.panelBottom, bottomOpacity)}));
}

void GlassPanel::paintBorder(QPainter& p, const QRectF& panel) {
    // The border fades from a light top through a faint middle to a dark bottom.
    innerBorder(p, panel, radius(), 1, topToBottom(panel, {white(0.38), white(0.06), black(0.55)}));
}

TAPanel::TAPanel(double radius, double padding, QWidget* content, QWidget* parent)
    : TARoundedPanel(radius, padding, content, parent) {}

void TAPanel::paintBody(QPainter& p, const QRectF& panel) {
    const TAKitTheme theme = TAVOKitHost::theme();
    p.fillPath(shape(panel, radius()), topToBottom(panel, {theme.panelTop, theme.panelBottom}));
}

void TAPanel::paintBorder(QPainter& p, const QRectF& panel) {
    // This border has two stops, light to dark, with no middle step.
    innerBorder(p, panel, radius(), 1, topToBottom(panel, {white(0.35), black(0.5)}));
}

}  // namespace orv

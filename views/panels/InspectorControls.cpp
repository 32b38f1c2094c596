/*
 * Paints the Inspector's small controls in points and converts colours between the stored RGBA
 * form and QColor. ColorWell draws its title at the left and a rounded swatch flush right. A click
 * opens one non-native QColorDialog, and every colour the dialog moves to is reported through
 * picked after conversion by toRGBA; setColor only changes what is drawn. ElidedLabel draws one
 * line cut at the right to fit its width. withRoomAbove and followChromeTheme are layout and theme
 * helpers.
 */
#include "views/panels/InspectorControls.h"

#include <QColorDialog>
#include <QMenu>
#include <QFontMetricsF>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "chromekit/ChromeEnvironment.h"
#include "chromekit/ChromeFocus.h"
#include "chromekit/ChromeSymbols.h"
#include "chromekit/ChromeZoom.h"
#include "widgets/TAVOKitHost.h"
#include "widgets/TAVOSettings.h"

namespace orv {

using namespace tapaint;

namespace {

// Non-finite components become 0 and the rest are clamped to 0 … 1: 1.7 gives 1, NaN gives 0.
float unit(double component) { return std::isfinite(component) ? static_cast<float>(std::clamp(component, 0.0, 1.0)) : 0.0f; }

// A small chessboard under a translucent swatch.
void paintChecks(QPainter& p, const QRectF& area) {
    // 4-pt cells over light grey, with a darker square wherever column plus row index is even;
    // cells at the right or bottom edge are clipped to the area.
    constexpr double cell = 4;
    p.fillRect(area, grey(0.85));
    for (double y = area.top(); y < area.bottom(); y += cell)
        for (double x = area.left(); x < area.right(); x += cell)
            if (static_cast<int>(std::lround((x - area.left()) / cell + (y - area.top()) / cell)) % 2 == 0)
                p.fillRect(QRectF(x, y, cell, cell).intersected(area), grey(0.55));
}

}  // namespace

QColor toQColor(const RGBA& rgba, bool opaque) {
    // With `opaque` set the stored alpha is ignored and 1 is used.
    return QColor::fromRgbF(unit(rgba.r), unit(rgba.g), unit(rgba.b), opaque ? 1.0f : unit(rgba.a));
}

std::optional<RGBA> toRGBA(const QColor& color) {
    if (!color.isValid()) return std::nullopt;
    // The picked colour may be in another spec such as HSV, so it is converted to RGB before its
    // components are read.
    const QColor srgb = color.toRgb();
    if (!srgb.isValid()) return std::nullopt;
    return RGBA{srgb.redF(), srgb.greenF(), srgb.blueF(), srgb.alphaF()};
}

// ---- ColorWell ----

ColorWell::ColorWell(const QString& title, TextStyle style, bool alpha, QWidget* parent)
    : QAbstractButton(parent), style_(style), alpha_(alpha), color_(Qt::black) {
    setText(title);
    setAccessibleName(title);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
    connect(this, &QAbstractButton::clicked, this, &ColorWell::openPicker);
    // The ring follows the swatch; Space and Return open the picker, as a click does.
    ChromeFocus::attach(
        this, FocusKey::press,
        [](const QRectF& own) {
            // The ring outlines the swatch rectangle at the widget's right edge, the same
            // rectangle paintEvent fills.
            return FocusOutline{AnyInsettableShape(RoundedRectShape{4, 0}),
                                QRectF(own.right() - swatchWidthPt, own.center().y() - swatchHeightPt / 2,
                                       swatchWidthPt, swatchHeightPt)};
        },
        TAVOKitHost::accent);
}

void ColorWell::setColor(const QColor& color) {
    // An equal colour skips the repaint.
    if (color == color_) return;
    color_ = color;
    update();
}

// Emits even for an unchanged colour; the owner writes it and then calls setColor.
void ColorWell::pick(const QColor& color) { Q_EMIT picked(toRGBA(color)); }

void ColorWell::openPicker() {
    // picker_ is a QPointer: once the dialog closes and deletes itself it reads null, and the next
    // click builds a fresh dialog starting from the current colour. While it is open, a click only
    // brings it forward.
    if (!picker_) {
        // Not modal: like the system's colour panel it applies each colour as it is picked.
        picker_ = new QColorDialog(window());
        picker_->setAttribute(Qt::WA_DeleteOnClose);
        picker_->setOption(QColorDialog::DontUseNativeDialog);
        picker_->setOption(QColorDialog::ShowAlphaChannel, alpha_);
        // With no OK or Cancel, closing the dialog is the only way out, and each colour has
        // already been reported.
        picker_->setOption(QColorDialog::NoButtons);
        picker_->setWindowTitle(text());
        picker_->setCurrentColor(color_);
        connect(picker_, &QColorDialog::currentColorChanged, this, &ColorWell::pick);
    }
    picker_->show();
    picker_->raise();
    picker_->activateWindow();
}

QSize ColorWell::sizeHint() const {
    const QSizeF label = textSize(text(), style_);
    // Width is label plus the 6-pt gap plus the 34-pt swatch; height is the taller of swatch and
    // label; the result is scaled by the interface zoom.
    return zoomedSize(this, {label.width() + gapPt + swatchWidthPt, std::max(swatchHeightPt, label.height())});
}

void ColorWell::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF area = paintInPoints(p, this);
    const TAKitTheme theme = TAVOKitHost::theme();
    const QSizeF label = textSize(text(), style_);
    p.setFont(style_.font());
    p.setPen(theme.text);
    p.drawText(QRectF(area.left(), area.top(), label.width(), area.height()),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip, text());
    const QRectF swatch(area.right() - swatchWidthPt, area.center().y() - swatchHeightPt / 2, swatchWidthPt,
                        swatchHeightPt);
    // Clipping to the rounded outline keeps the checks and the fill inside the corners.
    const QPainterPath outline = shape(swatch, 4.0);
    p.save();
    p.setClipPath(outline);
    // The checks show only under a translucent colour.
    if (color_.alphaF() < 1) paintChecks(p, swatch);
    p.fillRect(swatch, color_);
    p.restore();
    // The border brightens while the button is held down.
    innerBorder(p, swatch, 4.0, 1, isDown() ? white(0.6) : white(0.3));
}

// ---- ElidedLabel ----

ElidedLabel::ElidedLabel(const QString& text, TextStyle style, QColor (*color)(), QWidget* parent)
    : QWidget(parent), text_(text), style_(style), color_(color) {
    // Ignored horizontally so layouts may shrink it below its text, which is then elided.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setAccessibleName(text_);
}

void ElidedLabel::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    // The accessible name holds the full text, not the elided one.
    setAccessibleName(text_);
    update();
}

QSize ElidedLabel::sizeHint() const { return zoomedSize(this, textSize(text_, style_)); }

// A minimum width of 0 lets it shrink fully while keeping one line's height.
QSize ElidedLabel::minimumSizeHint() const { return zoomedSize(this, {0, textSize(text_, style_).height()}); }

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF area = paintInPoints(p, this);
    const QFont font = style_.font();
    p.setFont(font);
    p.setPen(color_());
    p.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               QFontMetricsF(font).elidedText(text_, Qt::ElideRight, area.width()));
}

QWidget* withRoomAbove(QWidget* content, double topPt) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    // No spacing, and room only at the top.
    followLayoutPoints(box, column, 0, QMarginsF(0, topPt, 0, 0));
    column->addWidget(content);
    return box;
}

void followChromeTheme(QWidget* container) {
    setChromeTheme(container, OV::chrome());
    // The connection has `container` as context, so it ends when the container is destroyed; other
    // settings keys are ignored.
    QObject::connect(&TAVOSettings::shared(), &TAVOSettings::changed, container, [container](const QString& key) {
        if (key == TAVOSettings::themeKey) setChromeTheme(container, OV::chrome());
    });
}

}  // namespace orv

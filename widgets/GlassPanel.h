#pragma once
// The application's rounded panels around one content widget:
// GlassPanel (slightly translucent, raised border, soft drop shadow) for
// every workspace panel and sheet, and TAPanel (opaque, no shadow) for the
// Help viewer. A panel is as large as its content plus `padding` on each
// side; its border is drawn over the content. Colours from
// TAVOKitHost::theme() at each paint. Lengths in points. Main thread only.
#include "chromekit/ChromeContainer.h"

namespace orv {

class DropShadow;

// The common part: body, content inset by the padding, border on top.
class TARoundedPanel : public ChromeContainer {
    Q_OBJECT
public:
    double radius() const { return radius_; }
    double padding() const { return padding_; }

protected:
    TARoundedPanel(double radius, double padding, QWidget* content, QWidget* parent);
    virtual void paintBody(QPainter& p, const QRectF& panel) = 0;
    virtual void paintBorder(QPainter& p, const QRectF& panel) = 0;
    void paintEvent(QPaintEvent* event) override;
    void paintOverlay(QPainter& p) override;

private:
    double radius_;
    double padding_;
};

class GlassPanel : public TARoundedPanel {
    Q_OBJECT
public:
    // `content` (may be null) is reparented into the panel.
    GlassPanel(double radius, double padding, QWidget* content, QWidget* parent = nullptr);

    // The body's opacity over the window: panelTop at its top, panelBottom at its bottom.
    static constexpr double topOpacity = 0.92;
    static constexpr double bottomOpacity = 0.95;

protected:
    // panelTop at topOpacity to panelBottom at bottomOpacity, top to bottom.
    void paintBody(QPainter& p, const QRectF& panel) override;
    // 1 pt inside the edge: white 38 %, white 6 %, black 55 %.
    void paintBorder(QPainter& p, const QRectF& panel) override;

private:
    DropShadow* shadow_ = nullptr;  // black 45 %, blur 8, offset (0, 4)
};

class TAPanel : public TARoundedPanel {
    Q_OBJECT
public:
    TAPanel(double radius, double padding, QWidget* content, QWidget* parent = nullptr);

protected:
    // panelTop to panelBottom, opaque.
    void paintBody(QPainter& p, const QRectF& panel) override;
    // 1 pt inside the edge: white 35 %, black 50 %.
    void paintBorder(QPainter& p, const QRectF& panel) override;
};

}  // namespace orv

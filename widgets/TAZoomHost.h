#pragma once
// TAZoomHost: magnifies the main window's content by the "tavo.zoom" factor.
//
// How: the host holds one canvas widget that carries the factor as its
// chrome zoom (setChromeZoom), so every widget below it reads the factor up
// its parent chain and keeps its lengths in points x factor (ChromeZoom.h
// tells a view what to do). The canvas is sized to the scaled layout,
// max(window, minSize x factor) in pixels, i.e. a layout of
// max(window / factor, minSize) points; when that exceeds the window the
// canvas scrolls under two scroll bars laid over the edges (painted as the
// panels' bars, TAScrollArea.h). Every widget stays
// a real widget at real pixels, so menus, pop-ups, tool-tips and text input
// behave as anywhere else and video paints at full speed.
//
// What the window itself takes beside the host (its menu bar, which lies
// inside the window here), setReservedPx, is left to it: the layout is at
// least minSize less that, so a window of minSize x factor shows the whole
// layout without scrolling.
//
// Scroll bars show only when the scaled content exceeds the window by more
// than 1 pt. The view returns to its top-leading corner when first shown,
// when the stored factor changes and when the window is resized (TAZoom::scrollHome).
// Main thread only; follows TAVOSettings::shared().
#include "widgets/TAZoom.h"

#include <QPoint>
#include <QSizeF>
#include <QWidget>

class QScrollBar;

namespace orv {

class TAZoomHost : public QWidget {
    Q_OBJECT
public:
    // `minSize`: the smallest layout in points (the main window passes 1400 x 880).
    // `content` (may be null) is reparented onto the canvas and fills it.
    TAZoomHost(QSizeF minSize, QWidget* content, QWidget* parent = nullptr);

    QSizeF minSize() const { return minSize_; }
    // Pixels the window takes beside the host (none at first).
    void setReservedPx(QSize reserved);
    QSize reservedPx() const { return reserved_; }
    QWidget* content() const { return content_; }
    // The zoom scope: the content's parent, sized to the scaled layout.
    QWidget* canvas() const { return canvas_; }
    QScrollBar* horizontalBar() const { return horizontal_; }
    QScrollBar* verticalBar() const { return vertical_; }

    // The factor in use and the layout it gives in the current window.
    double factor() const { return factor_; }
    TAZoom::HostLayout currentLayout() const { return layout_; }
    // How far the canvas is scrolled (pixels right and down).
    QPoint scrollOffset() const;
    void scrollTo(QPoint offset);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void relayout();
    void placeCanvas();
    void goHome();

    QSizeF minSize_;
    QSize reserved_{0, 0};
    QWidget* canvas_ = nullptr;
    QWidget* content_ = nullptr;
    QScrollBar* horizontal_ = nullptr;
    QScrollBar* vertical_ = nullptr;
    double factor_ = 1.0;
    TAZoom::HostLayout layout_;
    bool shownOnce_ = false;
};

}  // namespace orv

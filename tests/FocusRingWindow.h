#pragma once
// The window the focus tests show their controls in, and how they press Tab
// and grab it (the pixels are read with FocusRingPixels.h).
#include <QApplication>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>
#include <vector>

#include "tests/FocusRingPixels.h"
#include "widgets/TAVOKitHost.h"
#include "widgets/TAVOThemeRoot.h"

namespace orv::testing {

// The focus tests' window: controls in a column in a themed window, shown
// and active, with no focus yet. Owns the window; main thread.
class FocusRingWindow {
public:
    // Shows `controls` (taken over) left-aligned in a column; whether the window became active.
    bool show(const std::vector<QWidget*>& controls) {
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(14);
        for (QWidget* w : controls) column->addWidget(w, 0, Qt::AlignLeft);
        window = std::make_unique<TAVOThemeRoot>(content);
        window->show();
        accent = TAVOKitHost::theme().accent;
        if (!activate()) return false;
        // Activation hands a control the focus, silently: start from none.
        if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
        return true;
    }
    bool activate() {
        window->activateWindow();
        return QTest::qWaitForWindowActive(window.get());
    }
    // Tab (or Shift+Tab) as the window system delivers it: to the focused widget, else the window.
    void tab(Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : window.get(), Qt::Key_Tab, modifiers);
    }
    QImage grab() {
        QApplication::processEvents();
        return window->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    }
    // `w` in the window's pixels, grown by `grow` on each side (room for its ring).
    QRect area(const QWidget* w, int grow = 7) const {
        return QRect(w->mapTo(window.get(), QPoint(0, 0)), w->size()).adjusted(-grow, -grow, grow, grow);
    }
    void close() { window.reset(); }

    std::unique_ptr<TAVOThemeRoot> window;
    QColor accent;
};

}  // namespace orv::testing

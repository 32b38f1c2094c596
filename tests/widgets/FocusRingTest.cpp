// Keyboard focus on the application's widgets: Tab reaches each control
// that acts on keys, the focused one draws a ring in the theme's accent and
// nothing else changes; the slider's ring follows its handle as the arrows
// move it; the search field's ring goes round the whole capsule while its
// text field has the keys; Return clicks a button that shows its ring.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "chromekit/ChromeFocus.h"
#include "tests/FocusRingWindow.h"
#include "tests/QtPrinters.h"
#include "tests/widgets/WidgetsTestSupport.h"
#include "widgets/OrbButton.h"
#include "widgets/PillButton.h"
#include "widgets/SliderRow.h"
#include "widgets/TAScrollArea.h"
#include "widgets/TASearchField.h"
#include "widgets/TAVOKitHost.h"
#include "widgets/TAVOThemeCommands.h"
#include "widgets/TAVOThemeRoot.h"
#include "widgets/ThemedLabel.h"

namespace orv {
namespace {

using widgetstest::grabImage;

class FocusRingTest : public widgetstest::SettingsTest, public ::testing::WithParamInterface<QString> {
protected:
    void SetUp() override {
        widgetstest::SettingsTest::SetUp();
        settings().setThemeID(GetParam());
        pill = new PillButton(QStringLiteral("Import"), QStringLiteral("plus"), false, QString(), {});
        orb = new OrbButton(QStringLiteral("play.fill"), 26, false, std::nullopt, QStringLiteral("Play"), {});
        dot = new ThemeDot(TAVOThemes::builtIn().back().id);
        row = new SliderRow(QStringLiteral("Gain"), Binding<double>::to(&gain), 0, 10, 1, {}, 0.0);
        search = new TASearchField(QStringLiteral("Search"), Binding<QString>::to(&query));
        auto* list = new QWidget;
        auto* lines = new QVBoxLayout(list);
        for (int i = 0; i < 30; ++i) lines->addWidget(new ThemedLabel(QStringLiteral("Line %1").arg(i), {}, ThemeRole::text));
        scroll = new TAScrollArea(Qt::Vertical, list);
        scroll->setFixedHeight(120);
        row->setFixedWidth(300);
        search->setFixedWidth(300);
        scroll->setFixedWidth(300);
        ASSERT_TRUE(ring.show({pill, orb, dot, row, search, scroll}));
        window = ring.window.get();
        accent = ring.accent;
    }
    void TearDown() override {
        ring.close();
        widgetstest::SettingsTest::TearDown();
    }

    void tab() { ring.tab(); }
    QRect area(QWidget* w, int grow = 7) const { return ring.area(w, grow); }

    testing::FocusRingWindow ring;
    TAVOThemeRoot* window = nullptr;
    PillButton* pill = nullptr;
    OrbButton* orb = nullptr;
    ThemeDot* dot = nullptr;
    SliderRow* row = nullptr;
    TASearchField* search = nullptr;
    TAScrollArea* scroll = nullptr;
    double gain = 4;
    QString query;
    QColor accent;
};

TEST_P(FocusRingTest, TabRingsEachControlInTheAccentAndNothingElse) {
    QApplication::processEvents();
    const QImage before = grabImage(*window);
    struct Stop {
        QWidget* focus;  // what takes the keys
        QWidget* ring;   // what the ring goes round
    };
    for (const Stop& stop : {Stop{pill, pill}, Stop{orb, orb}, Stop{dot, dot}, Stop{row->slider(), row->slider()},
                             Stop{row->resetButton(), row->resetButton()}, Stop{search->lineEdit(), search},
                             Stop{scroll, scroll}}) {
        SCOPED_TRACE(stop.ring->metaObject()->className());
        tab();
        ASSERT_EQ(QApplication::focusWidget(), stop.focus);
        EXPECT_TRUE(ChromeFocus::showsRing(stop.ring));
        QApplication::processEvents();
        const QImage after = grabImage(*window);
        widgetstest::keepForViewing(after, QStringLiteral("focus-%1-%2").arg(GetParam(), stop.ring->metaObject()->className()));
        EXPECT_GT(testing::accentPixelsGained(before, after, accent, area(stop.ring)), 25);
        // The text field's caret blinks inside the capsule: only the ring's own band counts there.
        if (stop.ring != search) {
            EXPECT_EQ(testing::changedOutside(before, after, area(stop.ring)), 0);
        }
    }
}

TEST_P(FocusRingTest, TheSliderRingFollowsItsHandleAndReturnClicksAButton) {
    TASlider* slider = row->slider();
    slider->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 5; ++i) QTest::keyClick(slider, Qt::Key_Right);
    EXPECT_EQ(gain, 9);
    QApplication::processEvents();
    const QImage ringed = grabImage(*window);
    slider->clearFocus();
    QApplication::processEvents();
    const QImage bare = grabImage(*window);
    // The ring went along with the handle (it reaches 5 points out, and a soft pixel).
    const QRectF handle = slider->knobRect(QRectF(QPointF(0, 0), QSizeF(slider->size())));
    const QRect around = QRect(slider->mapTo(window, handle.topLeft().toPoint()), handle.size().toSize()).adjusted(-6, -6, 6, 6);
    EXPECT_GT(testing::accentPixelsGained(bare, ringed, accent, around), 15);
    EXPECT_EQ(testing::changedOutside(bare, ringed, around), 0);

    QSignalSpy clicks(pill, &QAbstractButton::clicked);
    pill->setFocus(Qt::BacktabFocusReason);
    QTest::keyClick(pill, Qt::Key_Return);
    EXPECT_EQ(clicks.count(), 1);
    // Given the focus by the program (no ring), it leaves Return alone.
    pill->clearFocus();
    pill->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(pill, Qt::Key_Return);
    EXPECT_EQ(clicks.count(), 1);
}

// A row no taller than its buttons (the top bar's tabs) does not cut the
// ring: it shows above and below the button as well as at its ends.
TEST_P(FocusRingTest, TheRingIsWholeInARowNoTallerThanItsButtons) {
    auto* row = new QWidget(pill->parentWidget());
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto* tight = new PillButton(QStringLiteral("Tight"), QString(), false, QString(), {});
    line->addWidget(tight);
    row->setFixedSize(tight->sizeHint());
    static_cast<QVBoxLayout*>(pill->parentWidget()->layout())->addWidget(row, 0, Qt::AlignLeft);
    QApplication::processEvents();
    const QImage before = grabImage(*window);
    tight->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(ChromeFocus::showsRing(tight));
    QApplication::processEvents();
    const QImage after = grabImage(*window);
    const QRect button(tight->mapTo(window, QPoint(0, 0)), tight->size());
    const QRect above(button.left() + button.width() / 4, button.top() - 5, button.width() / 2, 5);
    const QRect below(button.left() + button.width() / 4, button.bottom() + 1, button.width() / 2, 5);
    EXPECT_GT(testing::accentPixelsGained(before, after, accent, above), 10);
    EXPECT_GT(testing::accentPixelsGained(before, after, accent, below), 10);
    // The window grows: the ring moves with the button, which its row carries along.
    window->resize(window->width() + 40, window->height() + 60);
    QApplication::processEvents();
    const QImage moved = grabImage(*window);
    tight->clearFocus();
    QApplication::processEvents();
    const QImage bare = grabImage(*window);
    const QRect now = QRect(tight->mapTo(window, QPoint(0, 0)), tight->size()).adjusted(-6, -6, 6, 6);
    EXPECT_GT(testing::accentPixelsGained(bare, moved, accent, now), 40);
    EXPECT_EQ(testing::changedOutside(bare, moved, now), 0);
}

// A stop the keyboard reaches inside a scrolled view is scrolled into sight
// with its ring, however the focus got there: Tab inside the view, or
// Shift+Tab wrapping round from outside it. A click scrolls nothing.
TEST_P(FocusRingTest, AStopReachedByTheKeyboardScrollsIntoSight) {
    ring.close();
    auto* before = new PillButton(QStringLiteral("Before"), QString(), false, QString(), {});
    auto* list = new QWidget;
    auto* lines = new QVBoxLayout(list);
    std::vector<PillButton*> buttons;
    for (int i = 0; i < 12; ++i) {
        buttons.push_back(new PillButton(QStringLiteral("Item %1").arg(i), QString(), false, QString(), {}));
        lines->addWidget(buttons.back());
    }
    auto* area = new TAScrollArea(Qt::Vertical, list);
    area->setFixedSize(200, 120);
    ASSERT_TRUE(ring.show({before, area}));
    QApplication::processEvents();
    QScrollBar* bar = area->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);

    const auto expectShownWithRing = [&](QWidget* stop) {
        ASSERT_EQ(QApplication::focusWidget(), stop);
        EXPECT_TRUE(testing::insideScrolledViews(stop)) << bar->value();
        const QImage ringed = ring.grab();
        stop->clearFocus();
        const QImage bare = ring.grab();
        stop->setFocus(Qt::TabFocusReason);
        EXPECT_GT(testing::accentPixelsGained(bare, ringed, ring.accent, ring.area(stop)), 25);
    };
    {
        SCOPED_TRACE("Shift+Tab from outside wraps to the last item, below the view");
        before->setFocus(Qt::TabFocusReason);
        ring.tab(Qt::ShiftModifier);
        expectShownWithRing(buttons.back());
        EXPECT_GT(bar->value(), 0);
    }
    {
        SCOPED_TRACE("Tab goes down the items from the top");
        bar->setValue(0);
        area->setFocus(Qt::TabFocusReason);
        for (PillButton* button : buttons) {
            SCOPED_TRACE(button->text().toStdString());
            ring.tab();
            expectShownWithRing(button);
        }
    }
    {
        SCOPED_TRACE("a click on an item out of sight scrolls nothing");
        bar->setValue(0);
        QWidget* low = buttons[4];
        ASSERT_FALSE(testing::insideScrolledViews(low));
        low->setFocus(Qt::MouseFocusReason);
        EXPECT_EQ(bar->value(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(TwoThemes, FocusRingTest,
                         ::testing::Values(TAVOThemes::defaultID, QStringLiteral("candy-red-titanium")));

}  // namespace
}  // namespace orv

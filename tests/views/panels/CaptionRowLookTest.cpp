// A caption row is readable and shows where the keys are: its start
// timecode reads at 4.5:1 or more on the row's fill in every theme, current
// or not (and keeps the accent where the accent reads so), as seen in the
// real list on its glass panel; its text field shows the focus ring when
// Tab reaches it.
#include <gtest/gtest.h>

#include <QTest>

#include "chromekit/ChromeFocus.h"
#include "tests/FocusRingPixels.h"
#include "tests/views/panels/CaptionDeliverSupport.h"
#include "views/panels/CaptionList.h"
#include "views/panels/CaptionListView.h"
#include "views/panels/CaptionRow.h"
#include "views/panels/CaptionRowColors.h"
#include "views/panels/PanelControls.h"
#include "widgets/TAVOKitHost.h"
#include "widgets/TAVOThemeRoot.h"

using namespace orv;
using namespace orv::capdeliver;

namespace {

RGB rgbOf(QRgb c) { return {qRed(c) / 255.0, qGreen(c) / 255.0, qBlue(c) / 255.0}; }
QImage grab(QWidget& w) { return w.grab().toImage().convertToFormat(QImage::Format_ARGB32); }

TEST(CaptionRowColours, TheStartTimecodeReadsOnTheRowInEveryTheme) {
    ASSERT_EQ(TAVOThemes::builtIn().size(), 6U);
    for (const TAVOTheme& theme : TAVOThemes::builtIn()) {
        for (const bool current : {true, false}) {
            SCOPED_TRACE(theme.id.toStdString() + (current ? " current" : " other"));
            const QColor text = CaptionRowColors::startText(theme, current);
            const RGB shown{text.redF(), text.greenF(), text.blueF()};
            for (const RGB& beneath : CaptionRowColors::backgrounds(theme, current))
                EXPECT_GE(RGB::contrast(shown, beneath), CaptionRowColors::minTextContrast);
        }
    }
    // Where the accent reads, it stays: Midnight Black's other rows.
    const TAVOTheme midnight = TAVOThemes::resolve(QStringLiteral("midnight-black"));
    EXPECT_EQ(CaptionRowColors::startText(midnight, false), midnight.accent.color());
}

class CaptionRowLookTest : public PanelTest {
protected:
    // The caption list of a sequence with 20 captions in `themeID`, the
    // playhead inside the first, in a themed window.
    void showList(const QString& themeID) {
        TAVOSettings::shared().setThemeID(themeID);
        make(captionProject(captions(20)));
        model->setPlayheadValue(10);
        list = new CaptionList(*model);
        window = std::make_unique<TAVOThemeRoot>(list);
        window->resize(560, 520);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
        QApplication::processEvents();
        row = list->rows()->rowFor(liveCaptions()[0].id);
        ASSERT_NE(row, nullptr);
        ASSERT_TRUE(row->isCurrent());
    }
    QRect inWindow(QWidget* w, int grow = 0) const {
        return QRect(w->mapTo(window.get(), QPoint(0, 0)), w->size()).adjusted(-grow, -grow, grow, grow);
    }

    CaptionList* list = nullptr;
    std::unique_ptr<TAVOThemeRoot> window;
    CaptionRow* row = nullptr;
};

TEST_F(CaptionRowLookTest, TheCurrentRowsStartTimeReadsOnScreenInBrushedGray) {
    showList(QStringLiteral("brushed-gray"));
    const QImage shown = grab(*window);
    const QRect start = inWindow(row->startButton());
    // The row's fill beside the text, and the strongest text pixel against it.
    const RGB fill = rgbOf(shown.pixel(start.right() + 2, start.center().y()));
    double best = 1;
    for (int y = start.top(); y <= start.bottom(); ++y)
        for (int x = start.left(); x <= start.right(); ++x) best = std::max(best, RGB::contrast(rgbOf(shown.pixel(x, y)), fill));
    EXPECT_GE(best, CaptionRowColors::minTextContrast);
}

class CaptionFieldRingTest : public CaptionRowLookTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(CaptionFieldRingTest, TabIntoTheTextFieldShowsTheRing) {
    showList(QString::fromLatin1(GetParam()).replace(QLatin1Char('_'), QLatin1Char('-')));
    const QImage before = grab(*window);
    CaptionTextField* field = row->textField();
    field->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(field->hasFocus());
    EXPECT_TRUE(ChromeFocus::showsRing(field));
    QApplication::processEvents();
    const QImage after = grab(*window);
    const QRect around = inWindow(field, 7);
    EXPECT_GT(orv::testing::accentPixelsGained(before, after, TAVOKitHost::theme().accent, around), 60);
    // Nothing but the ring and the caret changes.
    EXPECT_EQ(orv::testing::changedOutside(before, after, around), 0);
}

INSTANTIATE_TEST_SUITE_P(TwoThemes, CaptionFieldRingTest, ::testing::Values("cobalt_gunmetal", "brushed_gray"));

}  // namespace

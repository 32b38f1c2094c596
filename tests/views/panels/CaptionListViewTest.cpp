// The caption list's rows offscreen: a thousand captions follow a moving
// playhead with a screenful of row widgets, each current caption centred;
// the list starts at its top, stays put in gaps and when captions change,
// and keeps the row being typed in.
#include <gtest/gtest.h>

#include <QScrollBar>

#include "tests/views/panels/CaptionDeliverSupport.h"
#include "views/panels/CaptionListView.h"
#include "views/panels/CaptionRow.h"

using namespace orv;
using namespace orv::capdeliver;

namespace {

class CaptionListViewTest : public PanelTest {
protected:
    std::unique_ptr<CaptionListView> showList(int width = 500, int height = 400) {
        auto view = std::make_unique<CaptionListView>(*model);
        view->resize(width, height);
        view->show();
        return view;
    }
    // The row's centre relative to the viewport's, in pixels.
    static double centreError(const CaptionListView& view, const CaptionRow& row) {
        return row.y() + row.height() / 2.0 - view.viewport()->height() / 2.0;
    }
    static bool atAnEnd(const CaptionListView& view) {
        const QScrollBar* bar = view.verticalScrollBar();
        return bar->value() == bar->minimum() || bar->value() == bar->maximum();
    }
};

}  // namespace

TEST_F(CaptionListViewTest, AThousandCaptionsFollowThePlayheadWithAScreenfulOfRows) {
    make(captionProject(captions(1000)));
    auto view = showList();
    const int madeAtFirst = view->rowsMade();
    EXPECT_GT(madeAtFirst, 3);
    EXPECT_LT(madeAtFirst, 40);

    int centred = 0;
    for (int i = 0; i < 1000; i += 3) {
        model->setPlayheadValue(i * 40 + 10);  // as playback moves it
        const Caption& c = liveCaptions()[static_cast<std::size_t>(i)];
        CaptionRow* row = view->rowFor(c.id);
        ASSERT_NE(row, nullptr) << i;
        EXPECT_TRUE(row->isVisible());
        EXPECT_TRUE(row->isCurrent());
        EXPECT_EQ(row->caption()->text, c.text);
        if (!atAnEnd(*view)) {
            // The offset, the row's top and its height are each rounded to whole pixels.
            EXPECT_LE(std::abs(centreError(*view, *row)), 1.25) << i;
            ++centred;
        }
        for (CaptionRow* other : view->shownRows())
            if (other != row) EXPECT_FALSE(other->isCurrent());
    }
    EXPECT_GT(centred, 300);
    // Rows are bound again, never made for every caption.
    EXPECT_LE(view->rowsMade(), madeAtFirst + 2);
    EXPECT_LT(view->shownRows().size(), 40u);
}

TEST_F(CaptionListViewTest, TheListStartsAtItsTopAndStaysPutInGapsAndOnTheSameFrame) {
    make(captionProject(captions(200)));
    model->setPlayheadValue(100 * 40 + 5);  // inside caption 100 before the list exists
    auto view = showList();
    EXPECT_EQ(view->offsetPt(), 0);
    EXPECT_TRUE(view->rowFor(liveCaptions()[0].id));

    model->setPlayheadValue(100 * 40 + 6);
    const double followed = view->offsetPt();
    EXPECT_GT(followed, 0);
    model->setPlayheadValue(100 * 40 + 35);  // the gap after caption 100
    EXPECT_EQ(view->offsetPt(), followed);

    view->verticalScrollBar()->setValue(0);
    model->setPlayheadValue(100 * 40 + 35);  // the same frame: no change, no move
    EXPECT_EQ(view->offsetPt(), 0);
    model->setPlayheadValue(100 * 40 + 7);
    EXPECT_EQ(view->offsetPt(), followed);
}

TEST_F(CaptionListViewTest, OverlapsFollowTheFirstAndEditsNeverScroll) {
    SharedList<Caption> list = captions(100);
    Caption overlap;
    overlap.start = 50 * 40 + 5;  // inside caption 50, listed right after it
    overlap.end = 50 * 40 + 60;
    overlap.text = "Overlap";
    list.insert(51, overlap);
    make(captionProject(list));
    auto view = showList();
    model->setPlayheadValue(50 * 40 + 20);
    EXPECT_TRUE(view->rowFor(liveCaptions()[50].id)->isCurrent());
    EXPECT_TRUE(view->rowFor(overlap.id)->isCurrent());
    const double offset = view->offsetPt();
    EXPECT_NEAR(offset, view->listLayout().centredOffset(50, view->viewport()->height()), 1);

    model->editSeq("Add Caption", false, true, [](OrvSequence& s) { s.captions.erase(0); });
    model->editSeq("Edit Caption", true, true, [](OrvSequence& s) {
        s.captions.mut(60).text = "A much longer line that wraps onto the next one and the one after that as well";
    });
    EXPECT_EQ(view->offsetPt(), offset);
}

TEST_F(CaptionListViewTest, TheRowBeingTypedInKeepsItsWidgetAndCaret) {
    make(captionProject(captions(30)));
    auto view = showList();
    CaptionRow* row = view->rowFor(liveCaptions()[2].id);
    ASSERT_TRUE(row);
    row->textField()->setFocus();
    row->textField()->moveCursor(QTextCursor::End);
    QTest::keyClicks(row->textField(), " more");
    EXPECT_EQ(liveCaptions()[2].text, "Line 2 more");
    EXPECT_EQ(view->rowFor(liveCaptions()[2].id), row);
    EXPECT_EQ(row->textField()->textCursor().position(), 11);
    EXPECT_EQ(undoNames(), std::vector<std::string>{"Edit Caption"});
}

TEST_F(CaptionListViewTest, LongTextsGetUpToThreeLines) {
    SharedList<Caption> list = captions(3);
    list.mut(1).text = std::string(400, 'w') + " end";
    list.mut(2).text = "one\ntwo";
    make(captionProject(list));
    auto view = showList();
    EXPECT_EQ(view->rowFor(liveCaptions()[0].id)->lines(), 1);
    EXPECT_EQ(view->rowFor(liveCaptions()[1].id)->lines(), 3);
    EXPECT_EQ(view->rowFor(liveCaptions()[2].id)->lines(), 2);
    const CaptionListLayout& layout = view->listLayout();
    EXPECT_GT(layout.height(1), layout.height(2));
    EXPECT_GT(layout.height(2), layout.height(0));
    EXPECT_EQ(layout.top(1), layout.top(0) + layout.height(0) + CaptionListLayout::rowSpacing);
}

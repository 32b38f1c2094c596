// The panels' one scroll area: the thumb's rules, and a panel shorter than
// its content that scrolls with the painted bar.
#include <QTest>
#include <QVBoxLayout>

#include "chromekit/ChromeZoom.h"
#include "tests/widgets/WidgetsTestSupport.h"
#include "widgets/GlassPanel.h"
#include "widgets/TAScrollArea.h"

namespace orv {
namespace {

using namespace scrollthumb;

TEST(ScrollThumb, LengthPlaceAndPress) {
    // 400 points of content in a 200-point view: half the track, at the top, the middle, the end.
    const Thumb top = thumb(100, 0, 200, 200);
    EXPECT_EQ(top, (Thumb{50, 0}));
    EXPECT_EQ(thumb(100, 100, 200, 200).offset, 25);
    EXPECT_EQ(thumb(100, 200, 200, 200).offset, 50);
    // Never shorter than 30 points, never longer than the track; nothing to scroll: the whole track.
    EXPECT_EQ(thumb(100, 0, 100'000, 10).length, 30);
    EXPECT_EQ(thumb(20, 0, 100, 100).length, 20);
    EXPECT_EQ(thumb(100, 0, 0, 50), (Thumb{100, 0}));
    // A press holds the thumb's centre; the ends give 0 and the maximum.
    EXPECT_EQ(valueAt(25, 100, top, 200), 0);
    EXPECT_EQ(valueAt(50, 100, top, 200), 100);
    EXPECT_EQ(valueAt(100, 100, top, 200), 200);
    EXPECT_EQ(valueAt(-10, 100, top, 200), 0);
    EXPECT_EQ(valueAt(50, 100, thumb(100, 0, 0, 50), 0), 0);
}

class ScrollAreaTest : public widgetstest::SettingsTest {};

TEST_F(ScrollAreaTest, APanelShorterThanItsContentScrollsWithThePaintedBar) {
    for (const Qt::Orientation scrolling : {Qt::Vertical, Qt::Horizontal}) {
        SCOPED_TRACE(scrolling == Qt::Vertical ? "vertical" : "horizontal");
        auto* content = new QWidget;
        content->setMinimumSize(600, 600);  // larger than the panel both ways
        auto* area = new TAScrollArea(scrolling, content);
        GlassPanel panel(18, 10, area);
        // Across the scrolling direction the panel asks for the whole content and the bar; along it, for nothing.
        const QSize least = panel.minimumSizeHint();
        if (scrolling == Qt::Vertical) {
            EXPECT_GE(least.width(), 600 + 10);
            EXPECT_LT(least.height(), 100);
        } else {
            EXPECT_GE(least.height(), 600 + 10);
            EXPECT_LT(least.width(), 100);
        }
        panel.resize(scrolling == Qt::Vertical ? QSize(640, 300) : QSize(300, 640));
        panel.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
        QApplication::processEvents();
        auto* bar = qobject_cast<TAScrollBar*>(scrolling == Qt::Vertical ? area->verticalScrollBar()
                                                                          : area->horizontalScrollBar());
        ASSERT_NE(bar, nullptr);
        EXPECT_TRUE(bar->isVisible());
        EXPECT_GT(bar->maximum(), 0);
        // A press at the far end brings the end of the content into view.
        const QPoint end = scrolling == Qt::Vertical ? QPoint(bar->width() / 2, bar->height() - 1)
                                                     : QPoint(bar->width() - 1, bar->height() / 2);
        QTest::mousePress(bar, Qt::LeftButton, {}, end);
        QTest::mouseRelease(bar, Qt::LeftButton, {}, end);
        EXPECT_EQ(bar->value(), bar->maximum());
        const QRect shown = QRect(content->mapTo(area->viewport(), QPoint(0, 0)), content->size()) & area->viewport()->rect();
        if (scrolling == Qt::Vertical) EXPECT_EQ(shown.bottom(), content->mapTo(area->viewport(), QPoint(0, 599)).y());
        else EXPECT_EQ(shown.right(), content->mapTo(area->viewport(), QPoint(599, 0)).x());
    }
}

}  // namespace
}  // namespace orv

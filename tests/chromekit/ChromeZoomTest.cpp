// The zoom scope: a factor set on a container reaches every widget below it,
// changes are announced, and followers re-apply point sizes when the factor
// that reaches them changes, also after a move to another container.
#include "chromekit/ChromeZoom.h"

#include <gtest/gtest.h>

#include "chromekit/ChromeTestSupport.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>

#include <cmath>

namespace orv {
namespace {

class ChromeZoomTest : public ::testing::Test {
protected:
    void SetUp() override { chrometest::ensureApplication(); }
};

// Counts the zoom change events it receives.
class Listener : public QWidget {
public:
    using QWidget::QWidget;
    int changes = 0;

protected:
    bool event(QEvent* e) override {
        if (e->type() == chromeZoomChangeEvent()) ++changes;
        return QWidget::event(e);
    }
};

TEST_F(ChromeZoomTest, factorIsFoundUpTheParentChain) {
    QWidget root;
    auto* middle = new QWidget(&root);
    auto* leaf = new Listener(middle);
    EXPECT_EQ(chromeZoom(leaf), 1.0);
    setChromeZoom(middle, 1.5);
    EXPECT_EQ(chromeZoom(leaf), 1.5);
    EXPECT_EQ(chromeZoom(middle), 1.5);
    EXPECT_EQ(chromeZoom(&root), 1.0);
    EXPECT_EQ(leaf->changes, 1);
    setChromeZoom(middle, 1.5);  // the same again: no announcement
    EXPECT_EQ(leaf->changes, 1);
    setChromeZoom(&root, 2.0);  // the nearer container still rules
    EXPECT_EQ(chromeZoom(leaf), 1.5);
    for (double bad : {0.0, -1.0, std::nan(""), 100.0}) {
        setChromeZoom(middle, bad);
        EXPECT_EQ(chromeZoom(leaf), 1.0) << bad;
    }
}

TEST_F(ChromeZoomTest, pointsToPixelsAndBack) {
    QWidget root;
    setChromeZoom(&root, 1.15);
    EXPECT_EQ(zoomedLength(&root, 12), 14);  // 13.8
    EXPECT_EQ(zoomedSize(&root, {100, 40}), QSize(115, 46));
    setChromeZoom(&root, 0.85);
    EXPECT_EQ(zoomedSize(&root, {124, 64}), QSize(106, 55));  // 105.4 and 54.4, rounded up
    setChromeZoom(&root, 2.0);
    EXPECT_EQ(toPoints(&root, {30, 10}), QPointF(15, 5));
    root.resize(200, 100);
    QPixmap pixmap(200, 100);
    QPainter p(&pixmap);
    EXPECT_EQ(paintInPoints(p, &root), QRectF(0, 0, 100, 50));
    EXPECT_EQ(p.worldTransform().m11(), 2.0);
}

TEST_F(ChromeZoomTest, followersApplyNowOnChangeAndAfterAMove) {
    QWidget zoomed;
    setChromeZoom(&zoomed, 2.0);
    QWidget plain;

    // Built detached, with a child that follows too.
    auto* box = new QWidget;
    auto* layout = new QHBoxLayout(box);
    followLayoutPoints(box, layout, 8, {4, 2, 4, 2});
    auto* inner = new QWidget(box);
    std::vector<double> seen;
    followChromeZoom(inner, [&seen](double z) { seen.push_back(z); });
    EXPECT_EQ(seen, std::vector<double>{1.0});
    EXPECT_EQ(layout->spacing(), 8);

    box->setParent(&zoomed);  // the move reaches the child through the box's follower
    EXPECT_EQ(layout->spacing(), 16);
    EXPECT_EQ(layout->contentsMargins(), QMargins(8, 4, 8, 4));
    EXPECT_EQ(seen, (std::vector<double>{1.0, 2.0}));

    setChromeZoom(&zoomed, 0.85);
    EXPECT_EQ(layout->spacing(), 7);  // 6.8
    EXPECT_EQ(seen.back(), 0.85);

    box->setParent(&plain);
    EXPECT_EQ(layout->spacing(), 8);
    EXPECT_EQ(seen.back(), 1.0);
    const auto count = seen.size();
    setChromeZoom(&zoomed, 1.3);  // no longer below it
    EXPECT_EQ(seen.size(), count);
}

}  // namespace
}  // namespace orv

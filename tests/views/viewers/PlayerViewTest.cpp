// The player surface over a real player showing fixed pictures: the whole
// picture fitted on black, new pictures after seeks while paused, no copy
// of the player's pixels, the same player never attached twice, black
// without an item.
#include <gtest/gtest.h>

#include "tests/views/viewers/ViewersTestSupport.h"
#include "views/viewers/PlayerView.h"

using namespace orv;
using namespace orv::viewerstest;

namespace {

// Each test builds its own players from silent(), so all of them share the single clock held in
// the clock field.
class PlayerViewTest : public ::testing::Test {
protected:
    // A QApplication has to exist before any PlayerView widget is made.
    void SetUp() override { ensureApplication(); }

    // Sets silent and passes the fixture's clock in as the host clock.
    media::PlayerOptions silent() const {
        media::PlayerOptions options;
        options.silent = true;
        options.hostClock = clock;
        return options;
    }
    // Waits until the view shows the picture of frame k.
    static bool showsFrame(PlayerView& view, std::int64_t k) {
        // pumpUntil gives false if the condition never holds. The null check comes first so that a
        // view with no picture yet is never sampled. Only pixel (0, 0) is compared, against
        // colourOf(k), so each frame is told apart by that one colour.
        return pumpUntil([&] {
            return !view.picture().isNull() && view.picture().pixelColor(0, 0).rgb() == FixedPictures::colourOf(k).rgb();
        });
    }

    // Held by shared_ptr, so every options value returned by silent() points at this same clock
    // object.
    std::shared_ptr<media::ManualHostClock> clock = std::make_shared<media::ManualHostClock>(1'000'000'000);
};

TEST_F(PlayerViewTest, ShowsTheWholePictureCentredOnBlack) {
    // 64 × 36 is 16:9, which sets the bar positions in the cases below.
    const FixedPictures pictures = fixedPictures(10, 64, 36);  // 16:9
    media::Player player(silent());
    player.replaceCurrentItem(pictures.item());
    PlayerView view(&player);
    view.resize(200, 200);
    view.show();
    player.seek(media::MediaTime(3, 30));
    ASSERT_TRUE(showsFrame(view, 3));
    EXPECT_EQ(view.pictureTime(), media::MediaTime(3, 30));
    // wasDrawn is given the address of the view's pixels. This proves the view shows the buffer
    // the pictures drew into.
    EXPECT_TRUE(pictures.wasDrawn(view.picture().constBits()));  // the player's own pixels, not a copy

    struct Case {
        QSize size;
        QRectF picture;  // where the picture lands
    };
    // Fitting scales by the smaller ratio and centres the result. For 200×200 the scale is
    // min(200/64, 200/36) = 3.125, giving 200 × 112.5 at top (200 − 112.5)/2 = 43.75. For 400×100
    // the scale is 100/36 ≈ 2.78, giving 177.78 wide at left 111.11. For 320×180 both ratios are
    // 5.
    const std::vector<Case> cases = {
        {{200, 200}, {0, 43.75, 200, 112.5}},   // bars above and below
        {{400, 100}, {111.11, 0, 177.78, 100}}, // bars left and right
        {{320, 180}, {0, 0, 320, 180}},         // the same shape: no bars
    };
    const QColor colour = FixedPictures::colourOf(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size.width());
        view.resize(c.size);  // follows at once, nothing animates
        // fitted is static, so the expected geometry is checked apart from painting; only the left
        // edge is compared.
        EXPECT_NEAR(PlayerView::fitted(QSizeF(64, 36), QRectF(QPointF(), QSizeF(c.size))).left(), c.picture.left(), 0.01);
        const QImage shot = grabImage(view);
        keepForViewing(shot, QStringLiteral("player-view-%1x%2").arg(c.size.width()).arg(c.size.height()));
        // Samples are taken 2 points inside the picture, so the pixels where picture meets bar
        // never decide the result.
        const QRectF inner = c.picture.adjusted(2, 2, -2, -2);
        for (const QPointF point : {inner.topLeft(), inner.center(), inner.bottomRight()})
            EXPECT_TRUE(near(shot.pixelColor(point.toPoint()), colour)) << point.x() << "," << point.y();
        // Bars are only checked where they are wider than 2 points; the 320×180 case has none.
        if (c.picture.top() > 2) {
            EXPECT_EQ(shot.pixelColor(100, 1), QColor(Qt::black));
            EXPECT_EQ(shot.pixelColor(100, c.size.height() - 2), QColor(Qt::black));
        }
        if (c.picture.left() > 2) {
            EXPECT_EQ(shot.pixelColor(1, 50), QColor(Qt::black));
            EXPECT_EQ(shot.pixelColor(c.size.width() - 2, 50), QColor(Qt::black));
        }
    }
}

TEST_F(PlayerViewTest, EachSeekWhilePausedBringsItsPicture) {
    const FixedPictures pictures = fixedPictures(10, 32, 18);
    media::Player player(silent());
    player.replaceCurrentItem(pictures.item());
    PlayerView view(&player);
    view.resize(160, 90);
    view.show();
    // The order includes backward seeks, so each picture must come from its seek and not from
    // playing on.
    for (std::int64_t k : {3, 7, 1, 9}) {
        SCOPED_TRACE(k);
        player.seek(media::MediaTime(k, 30));
        ASSERT_TRUE(showsFrame(view, k));
    }
    // Four seeks give at least four pictures. Painting may skip pictures but never paints more
    // than it received.
    ASSERT_TRUE(pumpUntil([&] { return view.picturesPainted() >= 4; }));
    EXPECT_GE(view.picturesReceived(), 4);
    EXPECT_LE(view.picturesPainted(), view.picturesReceived());
}

TEST_F(PlayerViewTest, FollowsANewItemAndTurnsBlackWithout) {
    const FixedPictures first = fixedPictures(10, 32, 18);
    const FixedPictures second = fixedPictures(10, 32, 18);
    media::Player player(silent());
    PlayerView view(&player);
    view.resize(160, 90);
    view.show();
    EXPECT_TRUE(view.picture().isNull());  // no item: black
    EXPECT_EQ(grabImage(view).pixelColor(80, 45), QColor(Qt::black));

    player.replaceCurrentItem(first.item());
    player.seek(media::MediaTime(2, 30));
    ASSERT_TRUE(showsFrame(view, 2));
    auto item = second.item();
    // Both FixedPictures use the same colour for frame k, so the colour check alone cannot tell
    // the items apart; wasDrawn below does.
    player.replaceCurrentItem(item);  // a rebuild: the surface follows by itself
    player.seek(media::MediaTime(5, 30));
    ASSERT_TRUE(showsFrame(view, 5));
    EXPECT_TRUE(second.wasDrawn(view.picture().constBits()));

    // With no item, the picture becomes null again and pictureTime becomes invalid.
    player.replaceCurrentItem(nullptr);
    ASSERT_TRUE(pumpUntil([&] { return view.picture().isNull(); }));
    EXPECT_FALSE(view.pictureTime().isValid());
    EXPECT_EQ(grabImage(view).pixelColor(80, 45), QColor(Qt::black));
}

// attachments only counts changes to a different non-null player. Setting the same player again,
// or nullptr, leaves it unchanged.
TEST_F(PlayerViewTest, TheSamePlayerIsNeverAttachedAgain) {
    media::Player one(silent());
    media::Player two(silent());
    PlayerView view(&one);
    EXPECT_EQ(view.attachments(), 1);
    view.setPlayer(&one);
    view.setPlayer(&one);
    EXPECT_EQ(view.attachments(), 1);
    view.setPlayer(&two);
    EXPECT_EQ(view.attachments(), 2);
    EXPECT_EQ(view.player(), &two);
    view.setPlayer(nullptr);
    EXPECT_EQ(view.attachments(), 2);
}

TEST_F(PlayerViewTest, RoundedCornersAndTurnedPictures) {
    const FixedPictures pictures = fixedPictures(10, 64, 36);
    media::Player player(silent());
    player.replaceCurrentItem(pictures.item());
    QWidget backing;
    // The backing is white, so pixels cut away by the rounded corner read white instead of the
    // black of the bars.
    backing.setAutoFillBackground(true);
    QPalette palette;
    palette.setColor(QPalette::Window, Qt::white);
    backing.setPalette(palette);
    backing.resize(200, 200);
    auto* view = new PlayerView(&player, &backing);
    view->setGeometry(0, 0, 200, 200);
    view->setCornerRadius(12);
    backing.show();
    player.seek(media::MediaTime(4, 30));
    ASSERT_TRUE(showsFrame(*view, 4));
    QImage shot = grabImage(backing);
    EXPECT_EQ(shot.pixelColor(0, 0), QColor(Qt::white));  // outside the rounded corner
    // In the 200×200 view the picture runs from y 43.75, so y 20 lies in the top bar.
    EXPECT_EQ(shot.pixelColor(100, 20), QColor(Qt::black));
    EXPECT_TRUE(near(shot.pixelColor(100, 100), FixedPictures::colourOf(4)));

    // A portrait camera's turn: 64 × 36 stored, shown 36 × 64 upright.
    view->setPictureRotation(90);
    EXPECT_EQ(view->pictureRotation(), 90);
    shot = grabImage(backing);
    EXPECT_EQ(shot.pixelColor(20, 100), QColor(Qt::black));   // bars left and right now
    EXPECT_TRUE(near(shot.pixelColor(100, 20), FixedPictures::colourOf(4)));
    // Negative turns are normalised into 0 … 359, so −90 reads back as 270.
    view->setPictureRotation(-90);
    EXPECT_EQ(view->pictureRotation(), 270);
}

}  // namespace

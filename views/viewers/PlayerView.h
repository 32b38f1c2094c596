#pragma once
// PlayerView: the picture surface of both viewers. It shows the newest
// picture of one of our players for the current time, the whole picture
// with its aspect ratio kept, centred on black (black bars where the shapes
// differ; black without an item or before the first picture). It has no
// controls and knows nothing of the editor: clicks go to the widget below.
//
// Pictures are fetched only when one may be due: on the player's periodic
// observer, at the display's refresh interval while the player moves and
// once after every seek, rate change and new item; after such a jump, on a
// timer at the same interval until the jump's picture has arrived. A
// repaint is asked for only when a new picture was handed out. The picture
// is the player's own buffer wrapped without copying (the wrapper keeps it
// alive while drawn), so the one pass over its pixels per picture is the
// scaled draw into the window. The surface follows each new item of its
// player by itself; setting the same player again changes nothing.
//
// The player is owned elsewhere (the editor controller) and must outlive the
// view or be replaced first (setPlayer). Lengths in points. Main thread only.
#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/media/PixelBuffer.h"
#include "platform/media/Player.h"

class QPainter;

namespace orv {

class PlayerView : public QWidget {
    Q_OBJECT
public:
    explicit PlayerView(media::Player* player = nullptr, QWidget* parent = nullptr);
    ~PlayerView() override;

    media::Player* player() const { return player_; }
    // Another player (or none) is followed from now on; the same one changes nothing.
    void setPlayer(media::Player* player);

    // The surface's corners: the black area and the picture are clipped to a
    // rounded rectangle with continuous corners of this radius (0: square).
    void setCornerRadius(double radiusPt);
    double cornerRadius() const { return cornerRadius_; }

    // Files keep their camera's turn in the container: the picture is drawn
    // turned clockwise by this many degrees (a multiple of 90).
    void setPictureRotation(int degreesClockwise);
    int pictureRotation() const { return rotation_; }

    // Where a picture of `picture` pixels lands inside `area`: as large as fits,
    // aspect kept, centred.
    static QRectF fitted(const QSizeF& picture, const QRectF& area);
    // Black over `area` (rounded by `radius`, 0 for square corners) and the
    // picture fitted inside it, turned clockwise by `rotation` degrees.
    static void drawPicture(QPainter& p, const QImage& picture, const QRectF& area, double radius, int rotation);

    // The picture shown now (null before the first one and without an item).
    const QImage& picture() const { return picture_; }
    // The item time the shown picture belongs to (invalid while none is shown).
    const media::MediaTime& pictureTime() const { return pictureTime_; }
    // Pictures handed out by the player and pictures painted, since creation.
    std::int64_t picturesReceived() const { return received_; }
    std::int64_t picturesPainted() const { return painted_; }
    // How many times the surface attached itself to a player (setPlayer with another one).
    int attachments() const { return attachments_; }

    // Looks for a new picture now (what the observer does).
    void poll();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void attach();
    void detach();
    void observed();
    void showPicture(std::optional<media::PixelBuffer> buffer, media::MediaTime time = media::MediaTime::invalid());
    double refreshSeconds() const;

    media::Player* player_ = nullptr;
    int observer_ = 0;
    std::shared_ptr<media::PlayerItemVideoOutput> output_;
    std::weak_ptr<media::PlayerItem> followed_;
    bool hadItem_ = false;
    QImage picture_;  // wraps the player's buffer, which it keeps alive
    media::MediaTime pictureTime_ = media::MediaTime::invalid();
    bool pictureChanged_ = false;
    QTimer settle_;   // polls after a jump until the jump's picture is in
    QElapsedTimer settleAge_;
    double cornerRadius_ = 0;
    int rotation_ = 0;
    std::int64_t received_ = 0;
    std::int64_t painted_ = 0;
    int attachments_ = 0;
};

}  // namespace orv

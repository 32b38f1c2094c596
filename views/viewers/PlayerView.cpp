/*
 * Shows the newest picture of a media::Player, fitted and optionally turned and rounded, on black.
 * attach registers a periodic time observer at the display's refresh interval, and each callback
 * runs observed, which polls at once. While the player is stopped on an item, observed also starts
 * the settle timer, which keeps polling until the shown frame covers the current time, the player
 * moves, the item goes, or 5 s pass. poll hooks the one shared output onto each new item and
 * fetches a buffer for the output's current item time; showPicture wraps it in a QImage without
 * copying, and paintEvent hands it to drawPicture.
 */
#include "views/viewers/PlayerView.h"

#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QtGlobal>

#include <algorithm>
#include <cmath>

#include "chromekit/ChromeZoom.h"
#include "platform/media/PlayerItem.h"
#include "widgets/TAPaint.h"

namespace orv {

namespace {

// A jump's picture normally arrives within a few frames; a slow seek in a
// long-GOP 4K file takes about a second. Polling stops after this long.
constexpr int settleLimitMilliseconds = 5000;

static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "BGRA bytes read as QImage's ARGB32 words on little-endian machines only");

}  // namespace

// output_ is made once here and added to every item the view follows, so the same output object
// serves across players and items.
PlayerView::PlayerView(media::Player* player, QWidget* parent)
    : QWidget(parent), output_(std::make_shared<media::PlayerItemVideoOutput>()) {
    setAttribute(Qt::WA_OpaquePaintEvent);  // until corners are rounded
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    settle_.setTimerType(Qt::PreciseTimer);
    // The timer keeps going only while there is an item, the player is stopped, and the current
    // jump is younger than the limit.
    connect(&settle_, &QTimer::timeout, this, [this] {
        poll();
        auto item = player_ ? player_->currentItem() : nullptr;
        if (!item || player_->rate() != 0 || settleAge_.elapsed() > settleLimitMilliseconds) settle_.stop();
    });
    setPlayer(player);
}

// The observer callback captures this, so it must be removed before the widget goes.
PlayerView::~PlayerView() { detach(); }

void PlayerView::setPlayer(media::Player* player) {
    // The same player again is ignored, so it is not re-attached and attachments() does not grow.
    if (player == player_) return;
    detach();
    player_ = player;
    // The old player's last picture is cleared before the new one is attached, so it never shows
    // over the new player.
    showPicture(std::nullopt);
    attach();
}

void PlayerView::setCornerRadius(double radiusPt) {
    // A negative radius is treated as 0, which keeps the widget opaque.
    cornerRadius_ = std::max(radiusPt, 0.0);
    // Rounded corners let the panel behind show through.
    setAttribute(Qt::WA_OpaquePaintEvent, cornerRadius_ == 0);
    update();
}

double PlayerView::refreshSeconds() const {
    const QScreen* display = screen();
    const double hz = display ? display->refreshRate() : 60;
    // A missing screen or a non-finite or non-positive rate falls back to 60 Hz, and the rate is
    // clamped to 24–240 Hz. For example, a 120 Hz display gives 1/120 ≈ 0.0083 s, and a 10 Hz
    // report gives 1/24 ≈ 0.042 s.
    return 1 / std::clamp(std::isfinite(hz) && hz > 0 ? hz : 60, 24.0, 240.0);
}

void PlayerView::attach() {
    if (!player_) return;
    ++attachments_;
    const double seconds = refreshSeconds();
    // Milliseconds are truncated: at 60 Hz, 16.67 ms becomes 16 ms, and at 240 Hz, 4.17 ms becomes
    // 4 ms.
    settle_.setInterval(std::max(1, static_cast<int>(seconds * 1000)));
    observer_ = player_->addPeriodicTimeObserver(media::MediaTime::fromSeconds(seconds, 60000),
                                                 [this](const media::MediaTime&) { observed(); });
    // An immediate first call fetches a paused player's current picture without waiting for the
    // observer's first tick.
    observed();
}

void PlayerView::detach() {
    settle_.stop();
    if (player_ && observer_) player_->removeTimeObserver(observer_);
    observer_ = 0;
    // Forgetting the item makes the next poll add the output to the current item again.
    followed_.reset();
}

void PlayerView::observed() {
    poll();
    if (player_ && player_->rate() == 0 && player_->currentItem()) {
        // A seek, a pause or a new item: its picture may still be composing.
        settleAge_.restart();
        // The age restarts on each stopped observation, but a running timer is not restarted, so
        // its phase is kept.
        if (!settle_.isActive()) settle_.start();
    } else {
        settle_.stop();  // while playing, the observer itself comes at the refresh interval
    }
}

void PlayerView::poll() {
    if (!player_) return;
    const std::shared_ptr<media::PlayerItem> item = player_->currentItem();
    if (!item) {
        followed_.reset();
        if (!picture_.isNull()) showPicture(std::nullopt);
        return;
    }
    // Comparing against the weak pointer detects a new item even after the old one was destroyed,
    // since lock then returns null.
    if (followed_.lock() != item) {
        item->addOutput(output_);  // the old picture stays until the new item's first one
        followed_ = item;
    }
    const media::MediaTime now = output_->itemTimeForHostTime(output_->currentHostTime());
    // A non-numeric time, such as one from an item that is not ready, leaves the shown picture and
    // the timer unchanged.
    if (!now.isNumeric()) return;
    media::MediaTime shownAt;
    if (std::optional<media::PixelBuffer> buffer = output_->copyPixelBufferForItemTime(now, &shownAt)) {
        showPicture(std::move(buffer), shownAt);
        // Paused on this picture's own frame: nothing newer can come for this time.
        if (player_->rate() == 0 && item->videoComposition()) {
            const media::MediaTime frame = item->videoComposition()->frameDuration;
            // The frame covers the current time when shownAt ≤ now < shownAt + frame. At 30 fps
            // (frame ≈ 0.0333 s), shownAt 2.000 and now 2.010 stop the timer, while shownAt 1.967
            // keeps it polling. A frame that ends at or past the item's duration also counts,
            // since no later frame exists.
            if (shownAt <= now && (now < shownAt + frame || shownAt + frame >= item->duration())) settle_.stop();
        }
    }
}

void PlayerView::showPicture(std::optional<media::PixelBuffer> buffer, media::MediaTime time) {
    // A time is kept only when there is a non-empty buffer.
    pictureTime_ = buffer && !buffer->empty() ? time : media::MediaTime::invalid();
    if (!buffer || buffer->empty()) {
        // If the picture is already blank, no repaint is requested.
        if (picture_.isNull()) return;
        picture_ = QImage();
        update();
        return;
    }
    // The wrapper owns one reference to the pixels and drops it with the image.
    auto* kept = new media::PixelBuffer(std::move(*buffer));
    // Only bgra8 maps to ARGB32, which depends on the little-endian check above. Every other
    // format is read as RGBA8888, and both are treated as premultiplied.
    const QImage::Format format = kept->format == media::PixelFormat::bgra8 ? QImage::Format_ARGB32_Premultiplied
                                                                             : QImage::Format_RGBA8888_Premultiplied;
    picture_ = QImage(kept->data(), kept->width, kept->height, kept->bytesPerRow, format,
                      [](void* info) { delete static_cast<media::PixelBuffer*>(info); }, kept);
    ++received_;
    // This flag lets paintEvent count each picture once, however many repaints it gets.
    pictureChanged_ = true;
    update();
}

QRectF PlayerView::fitted(const QSizeF& picture, const QRectF& area) {
    if (picture.width() <= 0 || picture.height() <= 0) return {};
    // For example, a 1920×1080 picture in a 400×400 area gives scale min(0.208, 0.370) = 0.208, so
    // it is drawn 400×225 with 87.5 pt bars above and below. An empty picture gives a null rect.
    const double scale = std::min(area.width() / picture.width(), area.height() / picture.height());
    const QSizeF size = picture * std::max(scale, 0.0);
    return QRectF(area.center() - QPointF(size.width() / 2, size.height() / 2), size);
}

QSize PlayerView::sizeHint() const { return zoomedSize(this, {320, 180}); }

QSize PlayerView::minimumSizeHint() const { return QSize(0, 0); }

void PlayerView::setPictureRotation(int degreesClockwise) {
    // Division truncates before wrapping: 450 gives 90, −90 gives 270, 100 gives 90, and −100
    // gives 270.
    const int quarter = ((degreesClockwise / 90) % 4 + 4) % 4 * 90;
    if (quarter == rotation_) return;
    rotation_ = quarter;
    update();
}

void PlayerView::drawPicture(QPainter& p, const QImage& picture, const QRectF& area, double radius, int rotation) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, radius > 0);
    const QPainterPath outline = tapaint::shape(area, radius);
    if (radius > 0) p.fillPath(outline, Qt::black);
    else p.fillRect(area, Qt::black);
    if (!picture.isNull()) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QSizeF size = picture.size();
        // At 90 or 270 degrees the picture's sides are swapped before fitting, so the turned
        // picture is what fills the area.
        const QRectF target = fitted(rotation % 180 ? size.transposed() : size, area);
        // The unturned, square case draws the image straight into target.
        if (rotation == 0 && radius <= 0) {
            p.drawImage(target, picture);
        } else {
            // The picture as a brush: turned as stored, and antialiased at rounded corners.
            const double scale = (rotation % 180 ? target.height() : target.width()) / size.width();
            QTransform toTarget;
            toTarget.translate(target.center().x(), target.center().y());
            toTarget.rotate(rotation);
            toTarget.scale(scale, scale);
            // Qt applies these to points in reverse order: the picture's centre goes to the
            // origin, is scaled and turned, then lands on target's centre.
            toTarget.translate(-size.width() / 2, -size.height() / 2);
            QBrush brush(picture);
            brush.setTransform(toTarget);
            QPainterPath shown;
            shown.addRect(target);
            // Filling only target keeps the tiled brush out of the black bars.
            p.fillPath(radius > 0 ? outline.intersected(shown) : shown, brush);
        }
    }
    p.restore();
}

void PlayerView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    drawPicture(p, picture_, paintInPoints(p, this), cornerRadius_, rotation_);
    if (pictureChanged_) {
        ++painted_;
        pictureChanged_ = false;
    }
}

}  // namespace orv

/*
 * Draws the pill for a running job: a twelve-spoke spinner, the job text, and a progress track
 * when progress is above zero. An 80 ms timer advances the spinner, and it runs only while the
 * widget is shown. setJob stores the text and progress, then re-measures the widget. sizeHint and
 * paintEvent lay out the same widths from left to right with the same busyStyle, so the measured
 * pill and the painted pill match.
 */
#include "shell/BusyBar.h"

#include <QPainter>
#include <QTimer>

#include <cmath>

#include "chromekit/ChromeZoom.h"
#include "widgets/TAPaint.h"
#include "widgets/TAVOKitHost.h"

namespace orv {

using namespace tapaint;

namespace {
TextStyle busyStyle() { return {12, QFont::DemiBold, TextStyle::Design::rounded, 0}; }
// These are in points, like spinnerPt and barWidthPt. sizeHint and paintEvent must use the same
// values, or the text and bar will overflow the pill.
constexpr double padX = 16, padY = 10, gap = 10, barHeightPt = 6;
constexpr int spokes = 12;
}  // namespace

BusyBar::BusyBar(QWidget* parent) : QWidget(parent) {
    // Clicks pass through the floating pill to whatever lies beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    spin_ = new QTimer(this);
    spin_->setInterval(80);
    connect(spin_, &QTimer::timeout, this, [this] {
        // Wraps within 0..11. The spoke whose index equals spinStep_ has age 0 and is drawn
        // brightest.
        spinStep_ = (spinStep_ + 1) % spokes;
        update();
    });
}

void BusyBar::setJob(const QString& text, double progress) {
    text_ = text;
    progress_ = progress;
    setAccessibleName(text);
    // The text width changes the size hint, so the layout is told and the widget is resized before
    // it repaints.
    updateGeometry();
    adjustSize();
    update();
}

QSize BusyBar::sizeHint() const {
    const QSizeF t = textSize(text_, busyStyle());
    // Example: text 80 pt wide with progress 0.5 gives 16 + 10 + 80 + 10 + 120 = 236, plus 32 of
    // padding = 268 pt before zoom.
    double width = spinnerPt + gap + t.width();
    if (showsProgressBar()) width += gap + barWidthPt;
    return zoomedSize(this, {width + 2 * padX, std::max(spinnerPt, t.height()) + 2 * padY});
}

// Stopping the timer when hidden means a hidden bar schedules no repaints.
void BusyBar::showEvent(QShowEvent*) { spin_->start(); }
void BusyBar::hideEvent(QHideEvent*) { spin_->stop(); }

void BusyBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = paintInPoints(p, this);
    const TAKitTheme theme = TAVOKitHost::theme();
    p.fillPath(shape(r, std::nullopt), black(0.8));
    innerBorder(p, r, std::nullopt, 1, withOpacity(theme.accent, 0.7));

    // The spinner: twelve spokes, the brightest one turning.
    double x = r.left() + padX;
    const QPointF centre(x + spinnerPt / 2, r.center().y());
    for (int i = 0; i < spokes; ++i) {
        const double angle = 2 * M_PI * i / spokes;
        // Age counts steps since spoke i was lit. With spinStep_ 3, spoke 3 has age 0 (opacity
        // 1.0), spoke 2 has age 1, and spoke 4 has age 11 (1 - 0.75 * 11 / 12 = 0.3125).
        const int age = (spinStep_ - i + spokes) % spokes;
        QPen pen(white(1.0 - 0.75 * age / spokes), 1.6, Qt::SolidLine, Qt::RoundCap);
        p.setPen(pen);
        // Angle 0 points straight up because cos is negated for the downward y axis, so the spokes
        // run clockwise from twelve o'clock.
        const QPointF dir(std::sin(angle), -std::cos(angle));
        p.drawLine(centre + dir * (spinnerPt * 0.22), centre + dir * (spinnerPt * 0.46));
    }
    x += spinnerPt + gap;

    const QSizeF t = textSize(text_, busyStyle());
    p.setFont(busyStyle().font());
    p.setPen(theme.text);
    // The extra point of width leaves room for rounding in the measured text width.
    p.drawText(QRectF(x, r.top(), t.width() + 1, r.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               text_);
    x += t.width() + gap;

    if (showsProgressBar()) {
        const QRectF track(x, r.center().y() - barHeightPt / 2, barWidthPt, barHeightPt);
        p.fillPath(shape(track, std::nullopt), white(0.18));
        // min clamps progress above 1.0 to the full track width.
        const QRectF done(track.left(), track.top(), barWidthPt * std::min(progress_, 1.0), barHeightPt);
        if (done.width() > 0) p.fillPath(shape(done, std::nullopt), theme.accent);
    }
}

}  // namespace orv

/*
 * Holds a media item and the peaks the shared audio cache has for its path, re-reading them on a
 * media change or on refresh() and painting them through WaveformColumns in the clip audio colour.
 */
#include "views/viewers/WaveformStrip.h"

#include <QPainter>

#include "chromekit/ChromeZoom.h"
#include "engine/AudioCache.h"
#include "views/viewers/Viewers.h"
#include "widgets/TAVOTheme.h"

namespace orv {

WaveformStrip::WaveformStrip(MediaItem media, QWidget* parent) : QWidget(parent), media_(std::move(media)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    peaks_ = AudioCache::shared().cachedPeaks(media_.path);
}

void WaveformStrip::setMedia(MediaItem media) {
    // Equal media keep the current peaks without consulting the cache.
    if (media == media_) return;
    media_ = std::move(media);
    peaks_ = AudioCache::shared().cachedPeaks(media_.path);
    update();
}

void WaveformStrip::refresh() {
    auto peaks = AudioCache::shared().cachedPeaks(media_.path);
    // shared_ptr equality compares pointers, not contents, so a new vector with the same values
    // still triggers a repaint.
    if (peaks == peaks_) return;
    peaks_ = std::move(peaks);
    update();
}

void WaveformStrip::paintEvent(QPaintEvent*) {
    if (!peaks_ || peaks_->empty()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF area = paintInPoints(p, this);
    p.fillPath(WaveformColumns::path(*peaks_, area.width(), area.height()), OV::clipAudio());
}

}  // namespace orv

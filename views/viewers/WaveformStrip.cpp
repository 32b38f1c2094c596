#include "views/viewers/WaveformStrip.h"

#include <QPainter>

#include "chromekit/ChromeZoom.h"
#include "engine/AudioCache.h"
#include "views/viewers/Viewers.h"
#include "widgets/TAVOTheme.h"

namespace orv {

WaveformStrip::WaveformStrip(MediaItem media, QWidget* parent) : QWidget(parent), media_(std::move(media)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    peaks_ = cachedPeaks(media_);
}

void WaveformStrip::setMedia(MediaItem media) {
    if (media == media_) return;
    media_ = std::move(media);
    peaks_ = cachedPeaks(media_);
    update();
}

void WaveformStrip::refresh() {
    auto peaks = cachedPeaks(media_);
    if (peaks == peaks_) return;
    peaks_ = std::move(peaks);
    update();
}

std::shared_ptr<const std::vector<float>> WaveformStrip::cachedPeaks(const MediaItem& media) {
    // The cache answers from its table first and computes only for an item
    // with sound; asked for the same path as an item without sound, it can
    // only answer from the table.
    MediaItem lookupOnly = media;
    lookupOnly.hasAudio = false;
    return AudioCache::shared().peaks(lookupOnly);
}

void WaveformStrip::paintEvent(QPaintEvent*) {
    if (!peaks_ || peaks_->empty()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF area = paintInPoints(p, this);
    p.fillPath(WaveformColumns::path(*peaks_, area.width(), area.height()), OV::clipAudio());
}

}  // namespace orv

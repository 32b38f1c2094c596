#pragma once
// WaveformStrip: the waveform of a sound item, drawn by the Source viewer
// and the bin's media tiles: one bar 1 pt wide per point of width, the
// largest peak of its share of the item's peaks (WaveformColumns), centred
// on the middle line, in the fixed audio colour, filling whatever frame it
// is given; transparent elsewhere.
//
// It reads only the peaks already in the shared audio cache and never
// decodes: the controller computes them in the background and raises its
// thumbs version when they are ready; the owner then calls refresh(), which
// repaints only when the cached peaks changed. Nothing is drawn while there
// are none (no sound, not decodable, not made yet). Main thread only.
#include <QWidget>

#include <memory>
#include <vector>

#include "model/Project.h"

namespace orv {

class WaveformStrip : public QWidget {
    Q_OBJECT
public:
    explicit WaveformStrip(MediaItem media, QWidget* parent = nullptr);

    const MediaItem& media() const { return media_; }
    void setMedia(MediaItem media);
    // Reads the cache again.
    void refresh();
    // The peaks drawn now; null while there are none.
    const std::shared_ptr<const std::vector<float>>& peaks() const { return peaks_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MediaItem media_;
    std::shared_ptr<const std::vector<float>> peaks_;
};

}  // namespace orv

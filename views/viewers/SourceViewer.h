#pragma once
// SourceViewer: the monitor of one media item opened from the bin. A glass
// panel (radius 18, padding 8) holding, 6 pt apart:
//  1. the title row: "SOURCE" with its symbol, the item's name (or "Double-
//     click a clip in the bin"), room, and with an item the timecode of the
//     source playhead;
//  2. the picture area (ViewerScreen over the Source player) with, over the
//     surface, the poster of a picture item, the waveform of a sound item
//     (inset 20 pt on black) or, without an item, the placeholder;
//  3. with an item, the scrub bar over the item's length with the source marks;
//  4. the Source transport;
//  5. Insert, Overwrite and Append;
//  6. while a source mark is set, the In / Out / Length readout.
// Everything shown comes from the editor controller and every change goes
// through it; the view keeps no state of its own. Posters and peaks are read
// from their caches and redrawn when the controller's thumbs version moves.
// The controller must outlive the view. Main thread only.
#include <QImage>
#include <QWidget>

#include <optional>

#include "model/Project.h"
#include "widgets/GlassPanel.h"

namespace orv {

class EditorModel;
class LCDTime;
class PillButton;
class ScrubBar;
class ThemedLabel;
class TransportBar;
class ViewerLabel;
class ViewerScreen;
class WaveformStrip;

// What lies over the Source viewer's surface for the loaded item.
class SourcePicture : public QWidget {
    Q_OBJECT
public:
    enum class Mode { surface, poster, waveform, placeholder };
    static constexpr double waveformInsetPt = 20;

    explicit SourcePicture(QWidget* parent = nullptr);
    Mode mode() const { return mode_; }
    // `item`: the loaded item, none for the placeholder; `poster`: a picture
    // item's poster when the cache holds one.
    void setItem(const std::optional<MediaItem>& item, std::optional<QImage> poster);
    // Re-reads the waveform's peaks.
    void refreshWaveform();
    const std::optional<QImage>& poster() const { return poster_; }
    WaveformStrip* waveform() const { return waveform_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeWaveform();
    Mode mode_ = Mode::placeholder;
    std::optional<QImage> poster_;
    WaveformStrip* waveform_ = nullptr;
};

class SourceViewer : public GlassPanel {
    Q_OBJECT
public:
    explicit SourceViewer(EditorModel& model, QWidget* parent = nullptr);

    // Reads everything from the controller again.
    void refresh();

    // The parts, for the layout's owner and for tests.
    ViewerLabel* nameLabel() const { return name_; }
    LCDTime* timecode() const { return timecode_; }
    ViewerScreen* screen() const { return screen_; }
    SourcePicture* picture() const { return picture_; }
    ScrubBar* scrubBar() const { return scrub_; }
    TransportBar* transport() const { return transport_; }
    PillButton* insertButton() const { return insert_; }
    PillButton* overwriteButton() const { return overwrite_; }
    PillButton* appendButton() const { return append_; }
    ThemedLabel* readout() const { return readout_; }

private:
    void refreshPosition();
    void refreshPicture();

    EditorModel& model_;
    ViewerLabel* name_ = nullptr;
    LCDTime* timecode_ = nullptr;
    ViewerScreen* screen_ = nullptr;
    SourcePicture* picture_ = nullptr;
    ScrubBar* scrub_ = nullptr;
    TransportBar* transport_ = nullptr;
    PillButton* insert_ = nullptr;
    PillButton* overwrite_ = nullptr;
    PillButton* append_ = nullptr;
    ThemedLabel* readout_ = nullptr;
    std::string rotationPath_;  // the file whose stored turn the surface shows
};

}  // namespace orv

#pragma once
// ProgramViewer: the monitor of the open sequence. A glass panel (radius 18,
// padding 8) holding, 6 pt apart:
//  1. the title row: "PROGRAM" with its symbol, the sequence's name, its
//     size and rate ("1920×1080 · 29.97 fps"), room, the shuttle badge while
//     the program plays at a multiple of normal speed ("2×", "◀ 8×"), and the
//     playhead's timecode;
//  2. the picture area (ViewerScreen over the program player), with the
//     placeholder over it while the sequence is empty;
//  3. the scrub bar over the whole sequence with the program marks and the markers;
//  4. the Program transport.
// Everything shown comes from the editor controller and every change goes
// through it; playback moves the playhead, so the timecode, scrub bar and
// badge follow without a timer here. `showMarks` is the hosting layout's:
// the scrub bar shows the marks and markers whatever its value. The
// controller must outlive the view. Main thread only.
#include <QWidget>

#include "widgets/GlassPanel.h"

namespace orv {

class EditorModel;
class LCDTime;
class ScrubBar;
class TAAnodizedPill;
class ThemedLabel;
class TransportBar;
class ViewerLabel;
class ViewerPlaceholder;
class ViewerScreen;

class ProgramViewer : public GlassPanel {
    Q_OBJECT
public:
    // What the sequence's name keeps of the title row before the size text
    // beside it gives way (points): little enough that the narrowest row the
    // main window gives it (EDIT at the least layout, 1400 pt wide: 141 pt
    // for both texts) holds it beside a whole size text, "3840×2160 ·
    // 23.976 fps" included.
    static constexpr double nameKeptPt = 40;

    ProgramViewer(EditorModel& model, bool showMarks, QWidget* parent = nullptr);

    bool showMarks() const { return showMarks_; }
    // Reads everything from the controller again.
    void refresh();

    // The parts, for the layout's owner and for tests.
    ViewerLabel* nameLabel() const { return name_; }
    ViewerLabel* sizeLabel() const { return size_; }
    TAAnodizedPill* badge() const { return badge_; }
    LCDTime* timecode() const { return timecode_; }
    ViewerScreen* screen() const { return screen_; }
    ViewerPlaceholder* placeholder() const { return placeholder_; }
    ScrubBar* scrubBar() const { return scrub_; }
    TransportBar* transport() const { return transport_; }

protected:
    bool event(QEvent* event) override;

private:
    void refreshPosition();
    void refreshBadge();

    EditorModel& model_;
    bool showMarks_;
    ViewerLabel* name_ = nullptr;
    ViewerLabel* size_ = nullptr;
    TAAnodizedPill* badge_ = nullptr;
    LCDTime* timecode_ = nullptr;
    ViewerScreen* screen_ = nullptr;
    ViewerPlaceholder* placeholder_ = nullptr;
    ScrubBar* scrub_ = nullptr;
    TransportBar* transport_ = nullptr;
};

}  // namespace orv

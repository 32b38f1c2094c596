#pragma once
// TransportBar: the row of ten orb buttons under a viewer (go to start,
// frame back, play backward, play / stop, play forward, frame forward, go to
// end; after a spacer: mark In, mark Out, clear marks) that drive the editor
// controller for the Source side (`source` true) or the Program side. Every
// button but the two "go to" buttons first gives its side the focus, since
// the controller's operations act on the focused viewer.
//
// The play / stop button shows "pause.fill" lit while its side plays: the
// program's published play rate, or the Source player's own rate, read at
// each refresh (after every click, and when the side's playhead or play
// rate changes). The controller must outlive the bar. Lengths in points.
// Main thread only.
#include <QWidget>

#include <array>

#include "views/viewers/Viewers.h"

namespace orv {

class EditorModel;
class OrbButton;

class TransportBar : public QWidget {
    Q_OBJECT
public:
    static constexpr double spacingPt = 6;
    static constexpr double minimumSpacerPt = 4;

    TransportBar(EditorModel& model, bool source, QWidget* parent = nullptr);

    bool isSource() const { return source_; }
    OrbButton* button(TransportAction action) const;
    // Whether this bar's side plays now.
    bool playing() const;
    // Reads the play state again.
    void refresh();

    // What a button does on one side.
    static void run(EditorModel& model, bool source, TransportAction action);

private:
    EditorModel& model_;
    bool source_;
    std::array<OrbButton*, 10> buttons_{};
};

}  // namespace orv

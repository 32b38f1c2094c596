#pragma once
// CaptionsWorkspace: the CAPTIONS workspace: the Program viewer (taking the
// width left over) and the caption list (520 pt) side by side, 10 pt apart
// and centred vertically, over the compact timeline (240 pt high), 10 pt
// below. Lengths in points. Main thread; the controller outlives it.
#include <QWidget>

namespace orv {

class CaptionList;
class EditorModel;

class CaptionsWorkspace : public QWidget {
    Q_OBJECT
public:
    explicit CaptionsWorkspace(EditorModel& m, QWidget* parent = nullptr);

    QWidget* viewer() const { return viewer_; }
    CaptionList* captionList() const { return list_; }
    QWidget* timeline() const { return timeline_; }

    static constexpr double spacingPt = 10;
    static constexpr double timelineHeightPt = 240;

private:
    QWidget* viewer_ = nullptr;
    CaptionList* list_ = nullptr;
    QWidget* timeline_ = nullptr;
};

}  // namespace orv

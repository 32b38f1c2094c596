#pragma once
// CaptionListView: the scrolling rows of the caption list, built lazily.
// Only the captions near the visible band have a CaptionRow; rows are kept
// in a pool and bound to other captions as the list scrolls, so a sequence
// with thousands of captions costs a screenful of widgets. Heights come from
// CaptionRowGeometry (line counts remembered per text and width).
//
// It follows the playhead: each time the controller's playhead changes to
// another frame, the first caption of the list that contains it (if any) is
// scrolled to the vertical centre, without animation; the list starts at its
// top. Changes of the captions never scroll it. Focused by Tab it shows
// the focus ring inside its edges and scrolls on the arrow keys.
// Lengths in points. Main thread; the controller outlives the view.
#include <QAbstractScrollArea>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/Project.h"
#include "views/panels/CaptionListLayout.h"

namespace orv {

class CaptionRow;
class EditorModel;

class CaptionListView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit CaptionListView(EditorModel& m, QWidget* parent = nullptr);

    // Reads the active sequence's captions again.
    void refresh();

    // For the panel's tests: the scroll offset in points, the rows that
    // exist now (bound and shown), and how many rows were ever made.
    double offsetPt() const;
    std::vector<CaptionRow*> shownRows() const;
    CaptionRow* rowFor(const Uuid& captionID) const;
    int rowsMade() const { return rowsMade_; }
    const CaptionListLayout& listLayout() const { return layout_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Rows are made this far beyond the visible band, above and below.
    static constexpr double overscanPt = 120;

protected:
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void playheadChanged();
    void measure();
    void updateScrollRange();
    void placeRows();
    void scrollToOffset(double offsetPt);
    double viewportHeightPt() const;
    CaptionRow* takeRow();

    EditorModel& m_;
    SharedList<Caption> captions_;
    FrameRate rate_;
    std::int64_t playhead_ = 0;
    CaptionListLayout layout_;
    double measuredWidth_ = -1;
    std::unordered_map<std::string, int> lineCache_;  // text → lines at measuredWidth_
    std::vector<int> lines_;                          // per caption
    std::vector<CaptionRow*> shown_;                  // bound, in list order
    std::vector<CaptionRow*> spare_;                  // hidden, ready to bind
    int rowsMade_ = 0;
};

}  // namespace orv

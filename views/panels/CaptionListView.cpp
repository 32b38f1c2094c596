/*
 * Keeps a pool of CaptionRow widgets for just the captions that meet the visible band plus
 * overscan. refresh copies the active sequence's captions, measures line counts again only when
 * the list changed, then sets the scroll range and places the rows. Scrolling, resizing and zoom
 * changes go through the same placeRows. Heights stay in points in CaptionListLayout and become
 * pixels through the chrome zoom only for the scroll bar and the row geometry.
 */
#include "views/panels/CaptionListView.h"

#include <QScrollBar>

#include <algorithm>
#include <cmath>

#include "chromekit/ChromeFocus.h"
#include "chromekit/ChromeZoom.h"
#include "editor/EditorModel.h"
#include "views/panels/CaptionRow.h"
#include "views/panels/CaptionRowGeometry.h"
#include "views/panels/CaptionRules.h"
#include "widgets/TAScrollArea.h"
#include "widgets/TAVOKitHost.h"

namespace orv {

CaptionListView::CaptionListView(EditorModel& m, QWidget* parent) : QAbstractScrollArea(parent), m_(m) {
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBar(new TAScrollBar(Qt::Vertical));  // painted as every panel's
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    // Reached by Tab, the list rings itself just inside its edges and scrolls on the arrows.
    ChromeFocus::attach(
        this, FocusKey::arrows, [](const QRectF& own) { return ChromeFocus::insideOutline(own, 8); },
        TAVOKitHost::accent);
    // Taking the current frame here makes the first playheadChanged for that same frame return
    // early, so the list does not scroll until the playhead moves.
    playhead_ = m_.playhead();  // the list starts at its top, whatever lies under the playhead
    connect(&m_, &EditorModel::projectChanged, this, &CaptionListView::refresh);
    connect(&m_, &EditorModel::playheadChanged, this, &CaptionListView::playheadChanged);
    refresh();
}

QSize CaptionListView::sizeHint() const { return zoomedSize(this, {500, 300}); }
QSize CaptionListView::minimumSizeHint() const { return zoomedSize(this, {120, 60}); }

double CaptionListView::viewportHeightPt() const { return viewport()->height() / chromeZoom(this); }

double CaptionListView::offsetPt() const { return verticalScrollBar()->value() / chromeZoom(this); }

void CaptionListView::refresh() {
    const OrvSequence& seq = m_.project().active();
    // Shared storage plus as many measured entries as captions is taken to mean the texts, and so
    // the heights, are unchanged, and measuring is skipped.
    const bool sameCaptions = seq.captions.sharesStorageWith(captions_) && lines_.size() == seq.captions.size();
    captions_ = seq.captions;
    rate_ = seq.rate;
    if (!sameCaptions) measure();
    updateScrollRange();
    placeRows();
}

void CaptionListView::measure() {
    const double width = viewport()->width() / chromeZoom(this);
    // Line counts depend on the width, so a new width empties the cache; at an unchanged width, a
    // text measured before costs one lookup.
    if (width != measuredWidth_) {
        lineCache_.clear();
        measuredWidth_ = width;
    }
    const double textWidth = CaptionRowGeometry::textWidth(width);
    lines_.resize(captions_.size());
    std::vector<double> heights(captions_.size());
    for (std::size_t i = 0; i < captions_.size(); ++i) {
        const std::string& text = captions_[i].text;
        auto found = lineCache_.find(text);
        if (found == lineCache_.end())
            found = lineCache_.emplace(text, CaptionRowGeometry::lines(QString::fromStdString(text), textWidth)).first;
        lines_[i] = found->second;
        heights[i] = CaptionRowGeometry::rowHeight(lines_[i]);
    }
    layout_.setHeights(std::move(heights));
}

void CaptionListView::updateScrollRange() {
    const double z = chromeZoom(this);
    QScrollBar* bar = verticalScrollBar();
    // The range is in pixels: 800 pt of rows in a 300 pt viewport at zoom 1.5 gives 0 to 750.
    bar->setRange(0, static_cast<int>(std::lround(layout_.maxOffset(viewportHeightPt()) * z)));
    // The max keeps both steps at least one pixel while the viewport has no height yet.
    bar->setPageStep(std::max(1, viewport()->height()));
    bar->setSingleStep(std::max(1, static_cast<int>(std::lround(20 * z))));
}

CaptionRow* CaptionListView::takeRow() {
    if (!spare_.empty()) {
        CaptionRow* row = spare_.back();
        spare_.pop_back();
        return row;
    }
    ++rowsMade_;
    return new CaptionRow(m_, viewport());
}

void CaptionListView::placeRows() {
    const double z = chromeZoom(this);
    const double offset = offsetPt();
    // At offset 400 pt with a 300 pt viewport, the band runs from 280 to 820 pt.
    const auto [first, last] = layout_.rowsMeeting(offset - overscanPt, offset + viewportHeightPt() + overscanPt);

    std::vector<CaptionRow*> old = std::move(shown_);
    shown_.clear();
    std::vector<std::size_t> unbound;  // visible captions without a row yet
    // Rows are matched to captions by id, so a caption that stays in the band keeps its widget and
    // any focus or caret in it.
    for (std::size_t i = first; i < last; ++i) {
        // Keep the row that showed this caption before (its text field may be in use).
        const auto same = std::find_if(old.begin(), old.end(), [&](CaptionRow* row) {
            return row && row->caption() && row->caption()->id == captions_[i].id;
        });
        if (same != old.end()) {
            shown_.push_back(*same);
            *same = nullptr;
        } else {
            shown_.push_back(nullptr);
            unbound.push_back(i - first);
        }
    }
    for (CaptionRow* row : old) {
        if (!row) continue;
        if (row->editing()) row->textField()->clearFocus();  // hiding would pass the focus to another row
        row->hide();
        spare_.push_back(row);
    }
    // Filled only after the leaving rows went to spare_, so a scroll reuses them and the widget
    // count stays near one band's worth.
    for (std::size_t slot : unbound) shown_[slot] = takeRow();

    const int width = viewport()->width();
    for (std::size_t i = first; i < last; ++i) {
        CaptionRow* row = shown_[i - first];
        const Caption& c = captions_[i];
        const QString text = QString::fromStdString(CaptionRules::liveText(m_.project().active(), c.id));
        row->bind(c, rate_, text, lines_[i], CaptionRules::isCurrent(c, playhead_));
        // Positions are in viewport pixels: the layout top minus the scroll offset, times the
        // zoom.
        const int top = static_cast<int>(std::lround((layout_.top(i) - offset) * z));
        const int height = static_cast<int>(std::lround(layout_.height(i) * z));
        row->setGeometry(0, top, width, height);
        row->show();
    }
}

void CaptionListView::scrollToOffset(double offset) {
    verticalScrollBar()->setValue(static_cast<int>(std::lround(offset * chromeZoom(this))));
}

void CaptionListView::playheadChanged() {
    const std::int64_t p = m_.playhead();
    if (p == playhead_) return;
    // Stored before the scroll, because the scroll places and binds rows, and those rows must
    // judge whether they are current against the new frame.
    playhead_ = p;
    if (const auto row = CaptionRules::followIndex(captions_, p))
        scrollToOffset(layout_.centredOffset(*row, viewportHeightPt()));
    // Rows kept through the scroll still hold their earlier current flag, so every shown row is
    // updated here without rebinding.
    for (CaptionRow* row : shown_) row->setCurrent(row->caption() && CaptionRules::isCurrent(*row->caption(), p));
}

// The shift is ignored, because placeRows reads the new scroll value and lays out every row from
// scratch.
void CaptionListView::scrollContentsBy(int, int) { placeRows(); }

void CaptionListView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // A resize can change the width and so the line counts, so it measures again before setting
    // the range and the rows.
    measure();
    updateScrollRange();
    placeRows();
}

bool CaptionListView::event(QEvent* event) {
    // Zoom leaves the heights in points as they are; only the pixel range and the row geometry
    // need redoing.
    if (event->type() == chromeZoomChangeEvent()) {
        updateScrollRange();
        placeRows();
    }
    return QAbstractScrollArea::event(event);
}

std::vector<CaptionRow*> CaptionListView::shownRows() const { return shown_; }

CaptionRow* CaptionListView::rowFor(const Uuid& captionID) const {
    for (CaptionRow* row : shown_)
        if (row->caption() && row->caption()->id == captionID) return row;
    return nullptr;
}

}  // namespace orv

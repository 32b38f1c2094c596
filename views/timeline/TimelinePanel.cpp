#include "views/timeline/TimelinePanel.h"

#include <QHBoxLayout>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

#include "chromekit/ChromeFocus.h"
#include "chromekit/ChromeZoom.h"
#include "editor/EditorModel.h"
#include "views/timeline/RulerView.h"
#include "views/timeline/TimelineMediaCache.h"
#include "views/timeline/TimelineState.h"
#include "views/timeline/TimelineToolbar.h"
#include "views/timeline/TrackHeaders.h"
#include "views/timeline/TracksCanvas.h"
#include "widgets/GlassPanel.h"
#include "widgets/TAScrollArea.h"
#include "widgets/TAVOKitHost.h"

namespace orv {

namespace {

// The part under the toolbar whose width decides the visible track width.
class PanelBody : public QWidget {
public:
    PanelBody(TimelineState& st, QWidget* parent) : QWidget(parent), st_(st) {}

protected:
    void resizeEvent(QResizeEvent* event) override {
        st_.width = timeline::visibleWidth(event->size().width() / chromeZoom(this));
        QWidget::resizeEvent(event);
    }

private:
    TimelineState& st_;
};

}  // namespace

TimelinePanel::TimelinePanel(EditorModel& m, bool compact, QWidget* parent, CanvasMedia* media)
    : QWidget(parent), m_(m), compact_(compact), st_(new TimelineState(this)) {
    CanvasMedia& canvasMedia = media ? *media : TimelineMediaCache::shared();

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    followLayoutPoints(content, column, 6, QMarginsF());
    if (!compact) {
        toolbar_ = new TimelineToolbar(m, *st_, content);
        column->addWidget(toolbar_);
    }

    auto* body = new PanelBody(*st_, content);
    auto* bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(0);
    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    crumb_ = new SequenceCrumb(m, body);
    ruler_ = new RulerView(m, *st_, body);
    top->addWidget(crumb_, 0, Qt::AlignLeft | Qt::AlignVCenter);
    top->addWidget(ruler_, 1);
    bodyColumn->addLayout(top);

    // The rows take the panel's width (the canvas follows it); only the bar is every panel's.
    rowsView_ = new QScrollArea(body);
    rowsView_->setFrameShape(QFrame::NoFrame);
    rowsView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rowsView_->setVerticalScrollBar(new TAScrollBar(Qt::Vertical));
    rowsView_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    rowsView_->setWidgetResizable(true);
    rowsView_->viewport()->setAutoFillBackground(false);
    rows_ = new QWidget;
    rows_->setAutoFillBackground(false);
    auto* rowLayout = new QHBoxLayout(rows_);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(0);
    headers_ = new TrackHeaders(m, *st_, rows_);
    canvas_ = new TracksCanvas(m, *st_, canvasMedia, rows_);
    rowLayout->addWidget(headers_);
    rowLayout->addWidget(canvas_, 1);
    rowsView_->setWidget(rows_);
    rows_->setAutoFillBackground(false);  // setWidget turns it on; the glass shows through
    bodyColumn->addWidget(rowsView_, 1);
    column->addWidget(body, 1);
    // The keyboard focus rests on the rows: from here Space, the arrows and
    // the letters act on the sequence. Tab rings them just inside their edges;
    // they keep no key of their own.
    ChromeFocus::attach(
        rowsView_, {}, [](const QRectF& own) { return ChromeFocus::insideOutline(own, 8); },
        TAVOKitHost::accent);
    ChromeFocus::setHome(rowsView_);

    auto* barRow = new QHBoxLayout;
    scrollBar_ = new TimelineScrollBar(m, *st_, content);
    barRow->addWidget(scrollBar_);
    followLayoutPoints(content, barRow, 0, QMarginsF(timeline::headerWidth, 0, 0, 0));
    column->addLayout(barRow);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new GlassPanel(18, 8, content, this));

    followChromeZoom(this, [this](double) { updateRowsHeight(); });

    auto redrawAll = [this] { redrawTimeline(); };
    connect(&m, &EditorModel::projectChanged, this, [this] {
        updateRowsHeight();
        redrawTimeline();
    });
    for (auto signal : {&EditorModel::markInChanged, &EditorModel::markOutChanged, &EditorModel::pixelsPerFrameChanged})
        connect(&m, signal, this, redrawAll);
    connect(&m, &EditorModel::playheadChanged, this, [this] {
        followPlayhead();
        ruler_->update();
        redrawPlayhead();
    });
    connect(&m, &EditorModel::selectionChanged, canvas_, qOverload<>(&QWidget::update));
    connect(&m, &EditorModel::thumbsVersionChanged, canvas_, qOverload<>(&QWidget::update));
    connect(&m, &EditorModel::targetVideoChanged, headers_, qOverload<>(&QWidget::update));
    connect(&m, &EditorModel::targetAudioChanged, headers_, qOverload<>(&QWidget::update));
    connect(st_, &TimelineState::scrollChanged, this, redrawAll);
    if (auto* cache = dynamic_cast<TimelineMediaCache*>(&canvasMedia))
        connect(cache, &TimelineMediaCache::changed, canvas_, qOverload<>(&QWidget::update));
    updateRowsHeight();
}

TimelinePanel::~TimelinePanel() {
    // Destroying the children hides the canvas, which restores the project if
    // a drag is under way: this panel must not hear of it half destroyed.
    disconnect(&m_, nullptr, this, nullptr);
    disconnect(st_, nullptr, this, nullptr);
}

TLGeometry TimelinePanel::timelineGeometry() const { return panelGeometry(m_, *st_); }

QSize TimelinePanel::sizeHint() const { return zoomedSize(this, {1400.0, compact_ ? 300.0 : 340.0}); }

void TimelinePanel::followPlayhead() {
    if (const auto scroll = followedScroll(st_->scroll(), m_.playhead(), st_->width, m_.pixelsPerFrame(), m_.playRate()))
        st_->setScroll(*scroll);
}

void TimelinePanel::redrawPlayhead() {
    // While playing the playhead moves 60 times a second: only the strips it
    // leaves and enters are drawn again (a scroll redraws everything anyway).
    const double zoom = chromeZoom(canvas_);
    const double x = timelineGeometry().x(static_cast<double>(m_.playhead())) * zoom;
    const auto strip = [&](double at) {
        return QRect(static_cast<int>(std::floor(at - 2 * zoom)) - 1, 0, static_cast<int>(std::ceil(4 * zoom)) + 3,
                     canvas_->height());
    };
    if (const auto drawn = canvas_->paintedPlayheadX()) canvas_->update(strip(*drawn * zoom));
    canvas_->update(strip(x));
}

void TimelinePanel::updateRowsHeight() {
    rows_->setMinimumHeight(zoomedLength(rows_, timelineGeometry().contentHeight()));
}

void TimelinePanel::redrawTimeline() {
    crumb_->update();
    ruler_->update();
    headers_->update();
    canvas_->update();
    scrollBar_->update();
}

}  // namespace orv

/*
 * Lays out and runs the media tile grid. MediaGridGeometry is pure arithmetic in points over a
 * width and an item count: columns, rows, tile rects, hit tests and the index range of visible
 * rows. MediaGrid owns the filtered items and a cache of tile states keyed by item id. The cache
 * is filled lazily while painting and emptied by renew, and the selection is laid onto a copy of
 * each state. Presses select, and a move past the drag distance starts a copy drag. Double clicks
 * and the context menu run actions through MediaBinActions.
 */
#include "views/panels/MediaGrid.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QHelpEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>

#include "chromekit/ChromeZoom.h"
#include "editor/EditorModel.h"
#include "views/panels/MediaBinActions.h"
#include "widgets/TAPaint.h"
#include "widgets/TAVOKitHost.h"

namespace orv {

// ---- MediaGridGeometry ----

int MediaGridGeometry::columns() const {
    // n tiles of width W with gaps S fit when n·W + (n−1)·S ≤ width, giving floor((width + S) / (W
    // + S)). A result that is not finite or below 2 falls back to one column, and the count is
    // capped at 1000.
    const double fit = std::floor((width + columnSpacingPt) / (MediaTile::widthPt + columnSpacingPt));
    return std::isfinite(fit) && fit > 1 ? static_cast<int>(std::min(fit, 1000.0)) : 1;
}

// Rounds up: 7 items in 3 columns take (7 + 2) / 3 = 3 rows.
int MediaGridGeometry::rows() const { return count <= 0 ? 0 : (count + columns() - 1) / columns(); }

double MediaGridGeometry::columnWidth() const {
    const int n = columns();
    // Width beyond the gaps is shared evenly among the columns, but a column is never narrower
    // than a tile, which matters when one tile is wider than the grid.
    return std::max(MediaTile::widthPt, (width - columnSpacingPt * (n - 1)) / n);
}

double MediaGridGeometry::height() const {
    const int r = rows();
    return r == 0 ? 0 : r * MediaTile::heightPt + (r - 1) * rowSpacingPt;
}

QRectF MediaGridGeometry::tileRect(int index) const {
    const int n = columns();
    const int row = index / n;
    const int column = index % n;
    // Each tile is centred horizontally in its column; rows have no slack, so top is the row's
    // index times its pitch.
    const double left = column * (columnWidth() + columnSpacingPt) + (columnWidth() - MediaTile::widthPt) / 2;
    const double top = row * (MediaTile::heightPt + rowSpacingPt);
    return {left, top, MediaTile::widthPt, MediaTile::heightPt};
}

std::optional<int> MediaGridGeometry::indexAt(QPointF point) const {
    if (point.x() < 0 || point.y() < 0) return std::nullopt;
    const int row = static_cast<int>(point.y() / (MediaTile::heightPt + rowSpacingPt));
    const int column = static_cast<int>(point.x() / (columnWidth() + columnSpacingPt));
    if (column >= columns()) return std::nullopt;
    const int index = row * columns() + column;
    // The containment test rejects points in the gaps and a column's side margins; the count test
    // rejects the empty slots of the last row.
    if (index >= count || !tileRect(index).contains(point)) return std::nullopt;
    return index;
}

std::pair<int, int> MediaGridGeometry::range(double top, double bottom) const {
    // Returns [first, end) over whole rows touching top..bottom: with pitch P, top 0 and bottom
    // 1.5·P, rows 0 and 1 give indices 0 to 2·columns, cut back to count.
    if (count <= 0 || bottom < 0) return {0, 0};
    const double pitch = MediaTile::heightPt + rowSpacingPt;
    const int firstRow = std::max(0, static_cast<int>(std::floor(std::max(top, 0.0) / pitch)));
    const int lastRow = static_cast<int>(std::floor(bottom / pitch));
    const int first = std::min(count, firstRow * columns());
    const int end = std::min(count, (lastRow + 1) * columns());
    return {first, std::max(first, end)};
}

// ---- MediaGrid ----

MediaGrid::MediaGrid(EditorModel& m, QWidget* parent) : QWidget(parent), m_(m) {
    // Fixed vertically, so the bin's layout gives the grid its hinted height rather than
    // stretching it.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setMouseTracking(false);
    setAccessibleName(QStringLiteral("Media"));
    // Peaks that arrived or a file that came or went: the tiles read again.
    connect(&watch_, &MediaWatch::changed, this, &MediaGrid::renew);
}

void MediaGrid::setItems(std::vector<MediaItem> items) {
    const bool sameCount = items.size() == items_.size();
    items_ = std::move(items);
    renew();
    // Only a new count can change the height for a given width, so an equal count skips the layout
    // pass.
    if (!sameCount) updateGeometry();
}

void MediaGrid::renew() {
    // States are rebuilt lazily on the next paint; statesBuilt_ counts how many have been built
    // since this reset.
    states_.clear();
    statesBuilt_ = 0;
    update();
}

MediaGridGeometry MediaGrid::geometry() const {
    return {width() / chromeZoom(this), static_cast<int>(items_.size())};
}

QRect MediaGrid::tilePixels(int index) const { return toPixels(this, geometry().tileRect(index)); }

int MediaGrid::heightForWidth(int width) const {
    const MediaGridGeometry g{width / chromeZoom(this), static_cast<int>(items_.size())};
    return zoomedLength(this, g.height());
}

QSize MediaGrid::sizeHint() const {
    const double w = MediaTile::widthPt * 2 + MediaGridGeometry::columnSpacingPt;
    return {zoomedLength(this, w), heightForWidth(zoomedLength(this, w))};
}

QSize MediaGrid::minimumSizeHint() const { return {zoomedLength(this, MediaTile::widthPt), 0}; }

const MediaTileState& MediaGrid::stateAt(int index) {
    const MediaItem& item = items_[static_cast<std::size_t>(index)];
    auto found = states_.find(item.id);
    if (found == states_.end()) {
        // Cached with selected false, because the selection is laid on at paint time and a
        // selection change does not empty the cache.
        found = states_.emplace(item.id, MediaTile::stateOf(item, false, watch_)).first;
        ++statesBuilt_;
    }
    return found->second;
}

MediaTileState MediaGrid::tileState(int index) {
    MediaTileState state = stateAt(index);
    state.selected = m_.selectedMediaID() == state.item.id;
    return state;
}

void MediaGrid::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    paintInPoints(p, this);
    const double zoom = chromeZoom(this);
    const QRect exposed = event->rect();
    const MediaGridGeometry g = geometry();
    // Only rows touching the exposed rect are visited, tiles of those rows outside it are skipped
    // below, and lastPainted_ counts what was drawn.
    const auto [first, end] = g.range(exposed.top() / zoom, exposed.bottom() / zoom);
    const TAKitTheme theme = TAVOKitHost::theme();
    const std::optional<Uuid> selected = m_.selectedMediaID();
    lastPainted_ = 0;
    for (int i = first; i < end; ++i) {
        const QRectF tile = g.tileRect(i);
        if (!toPixels(this, tile).intersects(exposed)) continue;
        MediaTileState state = stateAt(i);
        state.selected = selected == state.item.id;
        MediaTile::paint(p, tile.topLeft(), state, theme);
        ++lastPainted_;
    }
}

std::optional<int> MediaGrid::indexAt(QPointF pixels) const { return geometry().indexAt(toPoints(this, pixels)); }

void MediaGrid::mousePressEvent(QMouseEvent* event) {
    // Cleared first so a press of another button, or one between tiles, leaves no drag pending;
    // ignored presses pass on to the parent.
    pressed_.reset();
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    pressed_ = indexAt(event->position());
    pressPoint_ = event->position();
    if (pressed_) m_.setSelectedMediaID(items_[static_cast<std::size_t>(*pressed_)].id);
}

void MediaGrid::mouseMoveEvent(QMouseEvent* event) {
    if (!pressed_ || !(event->buttons() & Qt::LeftButton)) return;
    // Compares the Manhattan distance from the press with the platform's drag distance; resetting
    // pressed_ below lets one press start at most one drag.
    if ((event->position() - pressPoint_).manhattanLength() < QApplication::startDragDistance()) return;
    const Uuid id = items_[static_cast<std::size_t>(*pressed_)].id;
    pressed_.reset();
    auto* drag = new QDrag(this);
    drag->setMimeData(MediaTile::dragData(id).release());
    // QDrag owns the mime data once set; exec runs the drag until it ends and offers only a copy.
    drag->exec(Qt::CopyAction);
}

void MediaGrid::mouseReleaseEvent(QMouseEvent*) { pressed_.reset(); }

void MediaGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    if (const auto index = indexAt(event->position()))
        MediaBinActions::openInSource(m_, items_[static_cast<std::size_t>(*index)].id);
}

void MediaGrid::run(TileAction action, const MediaItem& item) {
    switch (action) {
    case TileAction::openInSource: MediaBinActions::openInSource(m_, item.id); break;
    case TileAction::makeProxy: MediaBinActions::makeProxy(m_, item.id); break;
    case TileAction::reveal: MediaBinActions::reveal(m_, item); break;
    // Relink ignores the item and looks for every missing file of the project.
    case TileAction::relink: MediaBinActions::relink(m_); break;
    case TileAction::remove: MediaBinActions::remove(m_, item.id); break;
    }
}

void MediaGrid::contextMenuEvent(QContextMenuEvent* event) {
    const auto index = indexAt(event->pos());
    if (!index) return;
    // Copied by value so each action still holds the item if the list is replaced before the menu
    // is used.
    const MediaItem item = items_[static_cast<std::size_t>(*index)];
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const TileMenuEntry& entry : MediaTile::menu(item, stateAt(*index).offline)) {
        if (entry.dividerBefore) menu->addSeparator();
        QAction* action = menu->addAction(entry.title);
        action->setEnabled(entry.enabled);
        connect(action, &QAction::triggered, this, [this, item, what = entry.action] { run(what, item); });
    }
    menu->popup(event->globalPos());
}

bool MediaGrid::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        // Passing the tile's pixel rect keeps the tip only while the pointer stays over that tile.
        // Over a gap the tip is hidden, and the event is taken either way.
        if (const auto index = indexAt(help->pos()))
            QToolTip::showText(help->globalPos(),
                               tapaint::plainToolTip(MediaTile::toolTip(items_[static_cast<std::size_t>(*index)])),
                               this, tilePixels(*index));
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

}  // namespace orv

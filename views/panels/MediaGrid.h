#pragma once
// MediaGrid: the media bin's lazy grid of tiles. One widget paints the tiles
// that intersect what is exposed (the visible part of the bin's scroll area)
// and builds a tile's state (cache lookups, never the disk) only when it
// first comes into view after a renewal; hundreds of items cost only the
// visible tiles. Its MediaWatch tests the files and makes the waveforms in the
// background and renews the tiles when something arrived. Clicks select, double clicks open in the Source viewer, a drag
// carries the item's id as text, the context menu offers the item's actions.
// MediaGridGeometry: the adaptive column layout, without a widget.
// Lengths in points. Main thread only.
#include <QWidget>

#include <functional>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "editor/MediaWatch.h"
#include "views/panels/MediaTile.h"

namespace orv {

class EditorModel;

// Columns at least one tile wide with 8 pt between them, as many as fit; each
// tile centred in its column; rows 8 pt apart.
struct MediaGridGeometry {
    static constexpr double columnSpacingPt = 8;
    static constexpr double rowSpacingPt = 8;

    double width = 0;  // points
    int count = 0;     // tiles

    int columns() const;
    int rows() const;
    double columnWidth() const;
    double height() const;
    // The tile's rectangle (MediaTile::widthPt × MediaTile::heightPt).
    QRectF tileRect(int index) const;
    // The tile under a point, if any.
    std::optional<int> indexAt(QPointF point) const;
    // The tiles whose rows meet top ... bottom: first and one past the last.
    std::pair<int, int> range(double top, double bottom) const;
};

class MediaGrid : public QWidget {
    Q_OBJECT
public:
    explicit MediaGrid(EditorModel& m, QWidget* parent = nullptr);

    // The items shown, in order. Tiles are rebuilt when they come into view.
    void setItems(std::vector<MediaItem> items);
    const std::vector<MediaItem>& items() const { return items_; }
    // Builds every tile anew when next shown (a new poster, a file that came back).
    void renew();
    // Where the tiles learn whether files exist and find their waveforms.
    MediaWatch& watch() { return watch_; }

    MediaGridGeometry geometry() const;
    // The tile's rectangle in the widget's pixels.
    QRect tilePixels(int index) const;

    // The tiles painted by the last paint and the tile states built since the last renewal (tests).
    int lastPaintedTiles() const { return lastPainted_; }
    int statesBuilt() const { return statesBuilt_; }
    // The state of an item's tile as it would be painted (tests).
    MediaTileState tileState(int index);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    // Runs a context-menu entry for the item (what the menu's actions call).
    void run(TileAction action, const MediaItem& item);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* event) override;

private:
    std::optional<int> indexAt(QPointF pixels) const;
    const MediaTileState& stateAt(int index);

    EditorModel& m_;
    MediaWatch watch_;
    std::vector<MediaItem> items_;
    std::unordered_map<Uuid, MediaTileState> states_;  // built since the last renewal
    std::optional<int> pressed_;
    QPointF pressPoint_;
    int lastPainted_ = 0;
    int statesBuilt_ = 0;
};

}  // namespace orv

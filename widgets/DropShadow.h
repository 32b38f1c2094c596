#pragma once
// DropShadow: a soft shadow under a widget that spreads beyond the widget's
// own rectangle. Qt clips a widget's painting to its rectangle, so the
// shadow is painted by a sibling stacked right below its owner that follows
// the owner's geometry, visibility, parent and zoom. The owner measures
// exactly its own shape; the shadow takes no clicks.
// Owned by the owner's parent; deleted with the owner. Main thread only.
#include <QMarginsF>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace orv {

class DropShadow : public QWidget {
    Q_OBJECT
public:
    // Paints the shadow of the owner whose rectangle is `owner` (in points,
    // in the painter's coordinates, which are scaled to points).
    using Painter = std::function<void(QPainter& p, const QRectF& owner)>;

    // `reachPt`: how far the shadow may spread past each edge of the owner, in points.
    static DropShadow* attach(QWidget* owner, QMarginsF reachPt, Painter paint);

    QWidget* owner() const { return owner_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    DropShadow(QWidget* owner, QMarginsF reachPt, Painter paint);
    void follow();
    QMargins reachPx() const;

    QPointer<QWidget> owner_;
    QMarginsF reach_;
    Painter paint_;
};

}  // namespace orv

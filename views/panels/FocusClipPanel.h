#pragma once
// FocusClipPanel: the common part of the panels that edit one clip the
// controller names (the clip sound panel, the colour controls): a glass
// panel (radius 18, padding 10) that shows a page of controls for the focus
// clip, or a centred hint when there is none. The page is made again when
// the focus moves to another clip (or the subclass says it is stale) and
// shows the live values after every project change; a selection or
// playhead change only looks for a new focus. Lengths in points.
// Main thread only; the controller outlives the panel.
#include <QWidget>

#include <optional>

#include "model/Project.h"
#include "widgets/GlassPanel.h"

namespace orv {

class EditorModel;
class ThemedLabel;

class FocusClipPanel : public GlassPanel {
    Q_OBJECT
public:
    // Finds the focus clip again and shows its values.
    void refresh();
    // The clip the page was made for; none in the empty state.
    const std::optional<Uuid>& shownClip() const { return shown_; }
    ThemedLabel* emptyLabel() const { return empty_; }

protected:
    // `wrap`: the hint wraps at the panel's width. Subclasses call refresh()
    // at the end of their constructor.
    FocusClipPanel(EditorModel& m, const QString& emptyText, bool wrap, QWidget* parent);
    EditorModel& model() const { return m_; }

    virtual std::optional<Clip> focus() const = 0;
    // A new page of controls for `clip`; the panel owns it and deletes the
    // previous one afterwards.
    virtual QWidget* makePage(const Clip& clip) = 0;
    // Whether the current page must be made again though the clip is the same.
    virtual bool pageStale(const Clip&) const { return false; }
    virtual void showValues(const Clip& clip) = 0;
    // The page was deleted (no focus clip): forget its parts.
    virtual void pageDropped() = 0;

private:
    void focusMoved();

    EditorModel& m_;
    QWidget* emptyState_ = nullptr;
    ThemedLabel* empty_ = nullptr;
    QWidget* page_ = nullptr;
    std::optional<Uuid> shown_;
};

}  // namespace orv

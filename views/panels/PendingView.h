#pragma once
// PendingView: stands in the workspace layouts for a view that is not in the
// build yet (the Program viewer, the scopes panel, the timeline), so the
// layouts keep their sizes. A glass panel with the view's name in dim text.
// Main thread only.
#include "widgets/GlassPanel.h"

namespace orv {

class PendingView : public GlassPanel {
    Q_OBJECT
public:
    explicit PendingView(const QString& name, QWidget* parent = nullptr);
};

}  // namespace orv

#pragma once
// ViewPlaceholder: holds the place of a view that is not in the build yet
// (the Program viewer, the compact timeline) in the CAPTIONS and DELIVER
// layouts, so that the layouts keep their sizes: a glass panel with the
// view's name in dim text. Main thread only.
#include "widgets/GlassPanel.h"

namespace orv {

class ViewPlaceholder : public GlassPanel {
    Q_OBJECT
public:
    explicit ViewPlaceholder(const QString& name, QWidget* parent = nullptr);
    QString name() const { return name_; }

private:
    QString name_;
};

}  // namespace orv

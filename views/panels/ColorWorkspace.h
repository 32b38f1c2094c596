#pragma once
// ColorWorkspace: the COLOR workspace's content. The Program viewer (marks
// shown, at least 560 pt wide) beside the scopes panel (420 pt wide), the
// colour controls (290 pt high) under them, and the compact timeline
// (220 pt high) along the bottom. It keeps the scopes current
// (ColorScopeRefresh): at once when shown, and after playhead and project
// changes. Lengths in points. Main thread only; the controller outlives the view.
#include <QWidget>

namespace orv {

class ColorControls;
class ColorScopeRefresh;
class EditorModel;

class ColorWorkspace : public QWidget {
    Q_OBJECT
public:
    explicit ColorWorkspace(EditorModel& m, QWidget* parent = nullptr);

    static constexpr double viewerMinimumWidthPt = 560;
    static constexpr double scopesWidthPt = 420;
    static constexpr double timelineHeightPt = 220;

    QWidget* viewer() const { return viewer_; }
    QWidget* scopes() const { return scopes_; }
    ColorControls* controls() const { return controls_; }
    QWidget* timeline() const { return timeline_; }
    ColorScopeRefresh& scopeRefresh() const { return *refresh_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* viewer_ = nullptr;
    QWidget* scopes_ = nullptr;
    ColorControls* controls_ = nullptr;
    QWidget* timeline_ = nullptr;
    ColorScopeRefresh* refresh_ = nullptr;
};

}  // namespace orv

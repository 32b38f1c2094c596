#pragma once
// MainView: the whole content of the main window: the top bar above the
// active workspace (12 pt around, 10 pt between), the busy bar floating at
// the bottom centre while a background job runs, the sheet and the alert
// that the controller names, and the single-key shortcuts (KeyFilter) while
// it is shown. Switching the workspace replaces the workspace's view; a
// control of the old view with the focus hands it to the new view's timeline.
// Lengths in points. Main thread only; the controller and the render queue
// outlive the view.
#include <QPointer>
#include <QWidget>

#include "editor/EditorTypes.h"

namespace orv {

class BusyBar;
class EditorModel;
class KeyFilter;
class RenderQueue;
class SheetPresenter;
class TopBar;

class MainView : public QWidget {
    Q_OBJECT
public:
    MainView(EditorModel& m, RenderQueue& queue, QWidget* parent = nullptr);
    ~MainView() override;

    TopBar* topBar() const { return topBar_; }
    QWidget* workspaceView() const { return workspaceView_; }
    Workspace shownWorkspace() const { return shown_; }
    BusyBar* busyBar() const { return busy_; }
    SheetPresenter* sheets() const { return sheets_; }
    KeyFilter* keys() const { return keys_; }

    static constexpr double paddingPt = 12;
    static constexpr double spacingPt = 10;
    static constexpr double busyLiftPt = 18;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void showWorkspace();
    void refreshBusy();
    void placeBusy();
    void presentAlert();

    EditorModel& m_;
    TopBar* topBar_ = nullptr;
    QWidget* workspaceView_ = nullptr;
    Workspace shown_ = Workspace::edit;
    BusyBar* busy_ = nullptr;
    SheetPresenter* sheets_ = nullptr;
    KeyFilter* keys_ = nullptr;
    bool alertPending_ = false;
};

}  // namespace orv

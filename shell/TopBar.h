#pragma once
// TopBar: the strip across the top of the main window: the product badge,
// the wordmark with the project's name (and " •" while unsaved), the "TAVO"
// capsule and the maker's link, the five workspace tabs, the export badge
// while an export renders, the theme dots, the interface zoom control and
// the Help button. It keeps no state: it redraws when the controller or the
// render queue publishes a change. Lengths in points. Main thread only; the
// controller and the queue outlive it.
#include <functional>

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include "editor/EditorTypes.h"
#include "shell/ExportBadge.h"

namespace orv {

class EditorModel;
class OrbButton;

namespace TopBarRules {
// "film", "paintpalette", "slider.horizontal", "captions.bubble", "paperplane".
QString tabSymbol(Workspace workspace);
// "Edit workspace" … "Deliver workspace".
QString tabToolTip(Workspace workspace);
// The project's name, then " •" while it has unsaved changes.
QString projectLine(const QString& name, bool dirty);
// The Help button's tool-tip, whatever the application's name.
QString helpToolTip();
}  // namespace TopBarRules

// One workspace tab: symbol and raw value on a capsule lit in the accent when
// selected. Tab reaches it; Space or Return chooses it, as a click does.
class WorkspaceTab : public QAbstractButton {
    Q_OBJECT
public:
    WorkspaceTab(Workspace workspace, QWidget* parent = nullptr);
    Workspace workspace() const { return workspace_; }
    bool selected() const { return selected_; }
    void setSelected(bool selected);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSizeF labelSize() const;
    Workspace workspace_;
    bool selected_ = false;
};

// The wordmark: "Orvanel" and the project line; "TAVO" and the maker's link.
class Wordmark : public QWidget {
    Q_OBJECT
public:
    Wordmark(std::function<void()> openLink, QWidget* parent = nullptr);
    void setProjectLine(const QString& line);
    QString projectLine() const { return projectLine_; }
    // The maker's link, in points.
    QRectF linkRect() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> openLink_;
    QString projectLine_;
};

class TopBar : public QWidget {
    Q_OBJECT
public:
    TopBar(EditorModel& m, RenderQueue& queue, QWidget* parent = nullptr);

    const std::vector<WorkspaceTab*>& tabs() const { return tabs_; }
    Wordmark* wordmark() const { return wordmark_; }
    // The export badge now shown, if any.
    QWidget* exportBadge() const;
    OrbButton* helpButton() const { return help_; }

    static constexpr double radius = 22;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refreshProject();
    void refreshTabs();
    void chooseTab(Workspace workspace);

    EditorModel& m_;
    Wordmark* wordmark_ = nullptr;
    std::vector<WorkspaceTab*> tabs_;
    ExportBadgeSlot* badge_ = nullptr;
    OrbButton* help_ = nullptr;
};

}  // namespace orv

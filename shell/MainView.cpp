#include "shell/MainView.h"

#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

#include "chromekit/ChromeFocus.h"
#include "chromekit/ChromeZoom.h"
#include "editor/EditorModel.h"
#include "shell/ExportBadge.h"
#include "shell/BusyBar.h"
#include "shell/KeyFilter.h"
#include "shell/Sheets.h"
#include "shell/TopBar.h"
#include "shell/Workspaces.h"

namespace orv {

MainView::MainView(EditorModel& m, RenderQueue& queue, QWidget* parent) : QWidget(parent), m_(m) {
    auto* column = new QVBoxLayout(this);
    followLayoutPoints(this, column, spacingPt, QMarginsF(paddingPt, paddingPt, paddingPt, paddingPt));
    topBar_ = new TopBar(m_, queue);
    column->addWidget(topBar_);
    shown_ = m_.workspace();
    workspaceView_ = WorkspaceRegistry::make(shown_, m_);
    column->addWidget(workspaceView_, 1);

    busy_ = new BusyBar(this);
    busy_->hide();
    sheets_ = new SheetPresenter(m_, this);
    keys_ = new KeyFilter(m_, this);
    keys_->setView(this);

    connect(&m_, &EditorModel::workspaceChanged, this, &MainView::showWorkspace);
    connect(&m_, &EditorModel::busyChanged, this, &MainView::refreshBusy);
    connect(&m_, &EditorModel::busyProgressChanged, this, &MainView::refreshBusy);
    connect(&m_, &EditorModel::alertChanged, this, [this] {
        // Shown on the next turn: the alert's modal loop must not run inside
        // the action that raised it.
        if (alertPending_ || !m_.alert()) return;
        alertPending_ = true;
        QTimer::singleShot(0, this, &MainView::presentAlert);
    });
    followChromeZoom(this, [this](double) { placeBusy(); });
    refreshBusy();
    if (m_.alert()) {
        alertPending_ = true;
        QTimer::singleShot(0, this, &MainView::presentAlert);
    }
}

MainView::~MainView() { keys_->remove(); }

void MainView::showWorkspace() {
    if (m_.workspace() == shown_ && workspaceView_) return;
    shown_ = m_.workspace();
    QWidget* next = WorkspaceRegistry::make(shown_, m_);
    auto* column = static_cast<QVBoxLayout*>(layout());
    // The layout hands back the old view's item: it is ours to delete.
    delete column->replaceWidget(workspaceView_, next);
    QWidget* focused = window()->focusWidget();
    const bool focusGoes = focused && workspaceView_ && workspaceView_->isAncestorOf(focused);
    delete workspaceView_;
    workspaceView_ = next;
    // A control of the old view had the focus: the new view's timeline takes
    // it (the layout would show the view only on the next turn).
    if (focusGoes) {
        next->show();
        ChromeFocus::returnHome(window());
    }
    busy_->raise();
}

void MainView::refreshBusy() {
    const auto& text = m_.busy();
    if (!text) {
        busy_->hide();
        return;
    }
    busy_->setJob(QString::fromStdString(*text), m_.busyProgress());
    busy_->show();
    busy_->raise();
    placeBusy();
}

void MainView::placeBusy() {
    if (!busy_) return;
    const QSize size = busy_->sizeHint();
    busy_->resize(size);
    const int lift = zoomedLength(this, busyLiftPt);
    busy_->move((width() - size.width()) / 2, height() - lift - size.height());
}

void MainView::presentAlert() {
    alertPending_ = false;
    while (const std::optional<AlertInfo> alert = m_.alert()) {
        m_.host().showAlert(*alert);
        // An alert raised while this one was open replaces it; show that one next.
        if (m_.alert() == alert) m_.setAlert(std::nullopt);
    }
}

void MainView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeBusy();
}

void MainView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    keys_->install();
}

void MainView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    keys_->remove();
}

}  // namespace orv

#pragma once
// The Help window and its content. TAVOHelpViewer shows HelpViewerModel:
// a search field and the topic list on the left, the current topic's page
// (title, blocks of its body, the maker's credit link) on the right, in the
// current theme. TAVOHelpWindow::showWindow shows the one Help window,
// created on first use, hidden on close and reused, its frame remembered
// under "TAVOHelpWindow"; every call gives it a fresh viewer.
// Lengths in points (the Help window is not zoomed). Main thread only.
#include <optional>

#include <QAbstractButton>
#include <QWidget>

#include "shell/HelpViewer.h"

class QLabel;
class QVBoxLayout;

namespace orv {

class TAScrollArea;
class TASearchField;

// One row of the topic list: the title on a rounded rectangle lit in the
// accent when it is the current topic.
class HelpTopicRow : public QAbstractButton {
    Q_OBJECT
public:
    HelpTopicRow(const HelpViewerModel::Row& row, QWidget* parent = nullptr);
    const HelpViewerModel::Row& row() const { return row_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    HelpViewerModel::Row row_;
};

class TAVOHelpViewer : public QWidget {
    Q_OBJECT
public:
    explicit TAVOHelpViewer(std::optional<QString> initialTopic, QWidget* parent = nullptr);

    const HelpViewerModel& model() const { return model_; }
    TASearchField* searchField() const { return search_; }
    QList<HelpTopicRow*> rows() const;
    // "Nothing found for …" while the search finds nothing.
    QLabel* emptyLabel() const { return empty_; }
    // The page's title label; empty text when there is no current topic.
    QString pageTitle() const;
    QWidget* page() const { return page_; }

    void setQuery(const QString& query);
    void select(const QString& id);

private:
    void rebuildList();
    void rebuildPage();

    HelpViewerModel model_;
    TASearchField* search_ = nullptr;
    QWidget* list_ = nullptr;
    QVBoxLayout* listRows_ = nullptr;
    QLabel* empty_ = nullptr;
    TAScrollArea* pageScroll_ = nullptr;
    QWidget* page_ = nullptr;
    QString shownTopic_;
};

// Escape and Ctrl+W (and the desktop's other Close keys) close `window`
// while it is the active window, as its close button does.
void closeOnKeys(QWidget* window);

namespace TAVOHelpWindow {

// Shows the Help window on the topic with that id (none: the first topic).
void showWindow(std::optional<QString> topic);
// The window, once created; null before.
QWidget* window();
// The viewer it shows now; null before the first showWindow.
TAVOHelpViewer* viewer();

}  // namespace TAVOHelpWindow

}  // namespace orv

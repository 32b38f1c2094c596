#pragma once
// MediaBin: the EDIT workspace's panel of the project's material: a glass
// panel with the "Media Bin" title and the import orb, the search field
// (bound to EditorModel::binFilter), and one scroll area holding the lazy
// tile grid of the items that match (MediaGrid), the import hint while the
// project has no media, and the "Sequences" rows. Files dropped anywhere on
// the panel are imported, one import per file.
// SequenceRow: one sequence: its symbol, name and size · rate · length; a
// double click opens it; its menu opens, nests or renames it.
//
// The bin keeps no document state: it follows the controller's project,
// search text, selection and thumbsVersion (which renews every tile). The
// rename question goes through the controller's host.
// Lengths in points. Main thread only.
#include <QWidget>

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "model/Project.h"

class QMimeData;

namespace orv {

class EditorModel;
class TAScrollArea;
class MediaGrid;
class OrbButton;
class TASearchField;

class SequenceRow : public QWidget {
    Q_OBJECT
public:
    SequenceRow(EditorModel& m, const OrvSequence& s, QWidget* parent = nullptr);

    const Uuid& sequenceID() const { return id_; }
    QString name() const { return name_; }
    QString detail() const { return detail_; }
    bool isActive() const { return active_; }
    // Shows the sequence as it is now.
    void refresh(const OrvSequence& s);

    // "Open", "Put in the Timeline as a Nested Clip", "Rename…", in that order.
    static QStringList menuTitles();
    // Runs menu entry `index` (what the menu's actions call).
    void runMenu(int index);

    static constexpr double paddingPt = 6;
    static constexpr double radiusPt = 10;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // The row's "Rename…".
    void renameRequested(const Uuid& sequenceID, const QString& current);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    EditorModel& m_;
    Uuid id_;
    QString name_;
    QString detail_;
    bool active_ = false;
};

class MediaBin : public QWidget {
    Q_OBJECT
public:
    explicit MediaBin(EditorModel& m, QWidget* parent = nullptr);

    // "Rename…" of a sequence row: the host's "Rename sequence" question, then MediaBinRules::rename.
    void rename(const Uuid& sequenceID);
    // The local files of a drop, in order; other URLs are skipped.
    static std::vector<std::filesystem::path> droppedFiles(const QMimeData& data);
    // Dropped files, each imported on its own, in order, at the next turn of the main loop.
    void importDropped(const std::vector<std::filesystem::path>& files);

    MediaGrid* grid() const { return grid_; }
    TASearchField* searchField() const { return search_; }
    OrbButton* importButton() const { return import_; }
    QWidget* importHint() const { return hint_; }
    TAScrollArea* scrollArea() const { return scroll_; }
    const std::vector<SequenceRow*>& sequenceRows() const { return rows_; }

    static constexpr double radiusPt = 18;
    static constexpr double paddingPt = 8;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void refreshProject();
    void refreshRows();

    EditorModel& m_;
    OrbButton* import_ = nullptr;
    TASearchField* search_ = nullptr;
    TAScrollArea* scroll_ = nullptr;
    MediaGrid* grid_ = nullptr;
    QWidget* hint_ = nullptr;
    QWidget* rowsBox_ = nullptr;
    std::vector<SequenceRow*> rows_;
};

}  // namespace orv

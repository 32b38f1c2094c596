#pragma once
// The three sheets over the main window: New Sequence, Recover Unsaved Work
// and Paste Attributes, each a glass panel with its title row and its
// buttons at the right, and SheetPresenter, which shows the sheet that the
// controller's `sheet` names as a window-modal dialog in its own theme root
// and sets `sheet` back to none when the dialog closes. The sheets change
// the document only through the controller and the autosave folder.
// Lengths in points. Main thread only; the controller outlives them.
#include <filesystem>
#include <functional>
#include <utility>
#include <vector>

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include "editor/EditorTypes.h"
#include "model/AutosaveRecord.h"
#include "shell/SheetModels.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QVBoxLayout;

namespace orv {

class EditorModel;
class TAButton;
class ThemedLabel;

// Closes the sheet (the presenter then clears the controller's `sheet`).
using Dismiss = std::function<void()>;

class NewSequenceSheet : public QWidget {
    Q_OBJECT
public:
    NewSequenceSheet(EditorModel& m, Dismiss dismiss, QWidget* parent = nullptr);
    NewSequenceChoices::State state() const;
    QLineEdit* nameField() const { return name_; }
    QComboBox* sizePicker() const { return size_; }
    QComboBox* ratePicker() const { return rate_; }
    TAButton* createButton() const { return create_; }
    TAButton* cancelButton() const { return cancel_; }
    static constexpr double widthPt = 440;

private:
    QLineEdit* name_ = nullptr;
    QComboBox* size_ = nullptr;
    QComboBox* rate_ = nullptr;
    TAButton* cancel_ = nullptr;
    TAButton* create_ = nullptr;
};

class RecoverySheet : public QWidget {
    Q_OBJECT
public:
    using Items = std::vector<std::pair<std::filesystem::path, AutosaveRecord>>;
    // `items`: Autosave::pending() as the sheet opens.
    RecoverySheet(EditorModel& m, Items items, Dismiss dismiss, QWidget* parent = nullptr);
    const Items& items() const { return items_; }
    // One pair per row: Restore, Move to Trash.
    const std::vector<std::pair<TAButton*, TAButton*>>& rowButtons() const { return rowButtons_; }
    TAButton* laterButton() const { return later_; }
    static constexpr double widthPt = 560;

private:
    void rebuildRows();
    EditorModel& m_;
    Items items_;
    Dismiss dismiss_;
    QVBoxLayout* rows_ = nullptr;
    QWidget* rowsBox_ = nullptr;
    std::vector<std::pair<TAButton*, TAButton*>> rowButtons_;
    TAButton* later_ = nullptr;
};

class PasteAttributesSheet : public QWidget {
    Q_OBJECT
public:
    PasteAttributesSheet(EditorModel& m, Dismiss dismiss, QWidget* parent = nullptr);
    QString line() const;
    const std::vector<QCheckBox*>& checkBoxes() const { return boxes_; }
    TAButton* pasteButton() const { return paste_; }
    TAButton* cancelButton() const { return cancel_; }
    static constexpr double widthPt = 460;

private:
    void refresh();
    EditorModel& m_;
    ThemedLabel* line_ = nullptr;
    std::vector<QCheckBox*> boxes_;
    TAButton* cancel_ = nullptr;
    TAButton* paste_ = nullptr;
};

// Presents the controller's sheet over `window`.
class SheetPresenter : public QObject {
    Q_OBJECT
public:
    SheetPresenter(EditorModel& m, QWidget* window);
    ~SheetPresenter() override;
    // The open sheet's dialog and its content, if any.
    QDialog* dialog() const { return dialog_; }
    QWidget* content() const { return content_; }

private:
    void sync();
    void closeDialog();
    EditorModel& m_;
    QPointer<QWidget> window_;
    QPointer<QDialog> dialog_;
    QPointer<QWidget> content_;
    std::optional<SheetKind> shown_;
};

}  // namespace orv

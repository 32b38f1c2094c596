/*
 * Builds the three sheets as widgets, together with `SheetPresenter`, which opens them. Each sheet
 * lays itself out with `frame`, adds its fields, then adds `addButtonRow`. Its buttons act through
 * `EditorModel` and then call `Dismiss`, which closes the dialog. `SheetPresenter::sync` runs on
 * each `sheetChanged`: it closes a dialog whose kind is no longer wanted and opens a window-modal
 * dialog for the new kind. When that dialog finishes, the presenter clears its own state and sets
 * the controller's sheet back to none.
 */
#include "shell/Sheets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "editor/EditorModel.h"
#include "model/Autosave.h"
#include "widgets/GlassPanel.h"
#include "widgets/PanelTitle.h"
#include "widgets/TAChromeButton.h"
#include "widgets/TAVOThemeRoot.h"
#include "widgets/ThemedLabel.h"

namespace orv {

using tapaint::TextStyle;

namespace {

// This margin sits around the glass panel on every side. A sheet's fixed width is its content
// width plus twice this: New Sequence's 440 becomes 460.
constexpr double outerPaddingPt = 10;
// This is the glass panel's inner padding. Wrapped labels subtract it twice from the sheet width:
// 560 − 32 = 528 for the recovery note.
constexpr double panelPaddingPt = 16;

TextStyle rounded(double size, QFont::Weight weight) { return {size, weight, TextStyle::Design::rounded, 0}; }

// The shared frame: a glass panel (radius 18, padding 16) holding a leading
// column that starts with the title row, 10 pt around it, the given width.
QVBoxLayout* frame(QWidget* sheet, const QString& title, const QString& symbol, double spacing, double width) {
    // `inner` carries the title row and every row the caller adds through the returned layout;
    // `GlassPanel` wraps it.
    auto* inner = new QWidget;
    auto* stack = new QVBoxLayout(inner);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(static_cast<int>(spacing));
    stack->setAlignment(Qt::AlignTop);
    stack->addWidget(new PanelTitle(title, symbol));
    auto* outer = new QVBoxLayout(sheet);
    const int pad = static_cast<int>(outerPaddingPt);
    outer->setContentsMargins(pad, pad, pad, pad);
    outer->addWidget(new GlassPanel(18, panelPaddingPt, inner));
    // The width is fixed and the height is left free, so a sheet grows downward as rows are added.
    sheet->setFixedWidth(static_cast<int>(width + 2 * outerPaddingPt));
    sheet->setAccessibleName(title);
    return stack;
}

TAButton* button(const QString& title, bool prominent, std::function<void()> action) {
    auto* b = new TAButton(title, QString(), TAChromeButton{prominent, true});
    // `b` is the connection's context, so the action stops being called once the button is
    // destroyed.
    QObject::connect(b, &QAbstractButton::clicked, b, std::move(action));
    return b;
}

// Flexible space, then the buttons: they sit at the right.
void addButtonRow(QVBoxLayout* stack, std::initializer_list<QWidget*> buttons) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    // The stretch comes before the buttons, which pushes them to the right edge in the order
    // given.
    row->addStretch(1);
    for (QWidget* b : buttons) row->addWidget(b);
    stack->addLayout(row);
}

QFont fieldFont() { return TextStyle{12, QFont::Normal, TextStyle::Design::standard, 0}.fontAt(1.0); }

QWidget* pickerRow(const QString& title, QComboBox* picker) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(new ThemedLabel(title, rounded(12, QFont::Normal), ThemeRole::text));
    picker->setFont(fieldFont());
    layout->addWidget(picker, 1);
    return row;
}

}  // namespace

// ---- New Sequence ------------------------------------------------------------

NewSequenceSheet::NewSequenceSheet(EditorModel& m, Dismiss dismiss, QWidget* parent) : QWidget(parent) {
    using namespace NewSequenceChoices;
    // A default `State` supplies the starting values, so the widgets and `State`'s defaults cannot
    // disagree.
    const State start;
    QVBoxLayout* stack = frame(this, QStringLiteral("New Sequence"), QStringLiteral("plus.rectangle.on.rectangle"), 12,
                               widthPt);
    name_ = new QLineEdit(start.name);
    name_->setPlaceholderText(QStringLiteral("Name"));
    name_->setAccessibleName(QStringLiteral("Name"));
    name_->setFont(fieldFont());
    stack->addWidget(name_);

    size_ = new QComboBox;
    for (const FrameSize& s : frameSizes) size_->addItem(QString::fromUtf16(s.label));
    size_->setCurrentIndex(start.preset);
    stack->addWidget(pickerRow(QStringLiteral("Frame size"), size_));

    rate_ = new QComboBox;
    for (const FrameRate& r : rates) rate_->addItem(rateLabel(r));
    // The default {30, 1} is at index 4. A rate missing from the table would give -1, which leaves
    // no selection; `state` then falls back to index 0.
    rate_->setCurrentIndex(rateIndex(start.rate));
    stack->addWidget(pickerRow(QStringLiteral("Frame rate"), rate_));

    cancel_ = button(QStringLiteral("Cancel"), false, dismiss);
    // The sheet keeps `m` by reference, so the controller must outlive it. The fields are read
    // when Create is clicked, not when the sheet is built.
    create_ = button(QStringLiteral("Create"), true, [this, &m, dismiss] {
        const State s = state();
        const FrameSize& size = frameSizes[static_cast<std::size_t>(s.preset)];
        m.newSequence(s.name.toStdString(), size.width, size.height, s.rate);
        dismiss();
    });
    addButtonRow(stack, {cancel_, create_});
}

NewSequenceChoices::State NewSequenceSheet::state() const {
    NewSequenceChoices::State s;
    s.name = name_->text();
    // A combo box with no current item reports -1. Clamping it to 0 keeps the `frameSizes` and
    // `rates` lookups in range.
    s.preset = std::max(size_->currentIndex(), 0);
    s.rate = NewSequenceChoices::rates[static_cast<std::size_t>(std::max(rate_->currentIndex(), 0))];
    return s;
}

// ---- Recovery ------------------------------------------------------------------

RecoverySheet::RecoverySheet(EditorModel& m, Items items, Dismiss dismiss, QWidget* parent)
    : QWidget(parent), m_(m), items_(std::move(items)), dismiss_(std::move(dismiss)) {
    QVBoxLayout* stack = frame(this, QStringLiteral("Recover Unsaved Work"), QStringLiteral("lifepreserver"), 10, widthPt);
    auto* note = new ThemedLabel(RecoveryTexts::note(), rounded(12, QFont::Normal), ThemeRole::dim);
    note->setWrapping(true);
    // The wrap width is the sheet width minus the panel padding on both sides, so the note fills
    // the panel exactly.
    note->setFixedWidthPt(widthPt - 2 * panelPaddingPt);
    stack->addWidget(note);
    rowsBox_ = new QWidget;
    rows_ = new QVBoxLayout(rowsBox_);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(10);
    stack->addWidget(rowsBox_);
    later_ = button(QStringLiteral("Later"), false, dismiss_);
    addButtonRow(stack, {later_});
    rebuildRows();
}

// Clears the button list first, then deletes every old row widget and its layout item, and builds
// one row per entry in `items_`.
void RecoverySheet::rebuildRows() {
    rowButtons_.clear();
    // `takeAt(0)` returns null once the layout is empty, and that ends the loop.
    while (QLayoutItem* item = rows_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const auto& [file, record] : items_) {
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(new ThemedLabel(QString::fromStdString(record.project.name), rounded(12, QFont::Bold),
                                         ThemeRole::text));
        texts->addWidget(new ThemedLabel(RecoveryTexts::savedLine(record.saved), rounded(10, QFont::Normal),
                                         ThemeRole::dim));
        layout->addLayout(texts);
        layout->addStretch(1);
        // The path and the record are copied into the lambdas, because clicking Move to Trash
        // replaces `items_` and would leave references into it dangling.
        const std::filesystem::path path = file;
        const AutosaveRecord content = record;
        auto* restore = button(QStringLiteral("Restore"), true, [this, path, content] {
            m_.recover(path, content);
            dismiss_();
        });
        auto* trash = button(QStringLiteral("Move to Trash"), false, [this, path] {
            Autosave::trash(path);
            // The list is reloaded from the autosave folder instead of being edited in place, so
            // it shows what is really left on disk.
            items_ = Autosave::pending();
            if (items_.empty()) {
                dismiss_();
                return;
            }
            // Rebuilt after this click has finished: the button being clicked goes away.
            QMetaObject::invokeMethod(this, [this] { rebuildRows(); }, Qt::QueuedConnection);
        });
        layout->addWidget(restore, 0, Qt::AlignVCenter);
        layout->addWidget(trash, 0, Qt::AlignVCenter);
        rows_->addWidget(row);
        rowButtons_.emplace_back(restore, trash);
    }
    // Hidden when empty so that an empty box adds no spacing above the button row.
    rowsBox_->setVisible(!items_.empty());
    // The top-level window is resized to fit the new number of rows. This is skipped when the
    // sheet is itself the top level.
    if (QWidget* top = window(); top && top != this) top->adjustSize();
}

// ---- Paste Attributes -------------------------------------------------------------

PasteAttributesSheet::PasteAttributesSheet(EditorModel& m, Dismiss dismiss, QWidget* parent) : QWidget(parent), m_(m) {
    QVBoxLayout* stack = frame(this, QStringLiteral("Paste Attributes"), QStringLiteral("doc.on.clipboard"), 10, widthPt);
    line_ = new ThemedLabel(QString(), rounded(12, QFont::Normal), ThemeRole::text);
    line_->setWrapping(true);
    line_->setFixedWidthPt(widthPt - 2 * panelPaddingPt);
    stack->addWidget(line_);
    for (const auto& choice : PasteAttributesChoices::choices()) {
        auto* box = new QCheckBox(QString::fromUtf16(choice.label));
        box->setFont(fieldFont());
        const AttributeSet bit = choice.bit;
        // The new set is built from the controller's current set. It is written only when it
        // changes, so a toggle that refresh caused cannot echo back as a further `setPasteWhat`.
        connect(box, &QCheckBox::toggled, this, [this, bit](bool on) {
            AttributeSet what = m_.pasteWhat();
            if (on) what.insert(bit);
            else what.remove(bit);
            if (what != m_.pasteWhat()) m_.setPasteWhat(what);
        });
        stack->addWidget(box);
        boxes_.push_back(box);
    }
    cancel_ = button(QStringLiteral("Cancel"), false, dismiss);
    paste_ = button(QStringLiteral("Paste"), true, [this, dismiss] {
        m_.pasteAttributes();
        dismiss();
    });
    addButtonRow(stack, {cancel_, paste_});
    // Any of these signals can change the line, the ticks or whether Paste is possible, so all of
    // them refresh the sheet.
    for (auto signal : {&EditorModel::selectionChanged, &EditorModel::statusChanged, &EditorModel::pasteWhatChanged,
                        &EditorModel::projectChanged})
        connect(&m_, signal, this, &PasteAttributesSheet::refresh);
    refresh();
}

QString PasteAttributesSheet::line() const { return line_->text(); }

void PasteAttributesSheet::refresh() {
    line_->setText(PasteAttributesChoices::line(m_.attributeSource(), m_.selection().size()));
    const auto& choices = PasteAttributesChoices::choices();
    for (std::size_t i = 0; i < boxes_.size(); ++i) {
        // Blocking the box's signals keeps `setChecked` from firing `toggled` and writing the same
        // set back to the controller.
        const QSignalBlocker quiet(boxes_[i]);
        boxes_[i]->setChecked(m_.pasteWhat().contains(choices[i].bit));
    }
    // Paste stays disabled until a clip has been copied; the line then asks for a copy.
    paste_->setEnabled(m_.attributeSource().has_value());
}

// ---- Presenter ----------------------------------------------------------------------

SheetPresenter::SheetPresenter(EditorModel& m, QWidget* window) : QObject(window), m_(m), window_(window) {
    // Connected first and then run once, so a sheet already requested before the presenter existed
    // is shown.
    connect(&m_, &EditorModel::sheetChanged, this, &SheetPresenter::sync);
    sync();
}

SheetPresenter::~SheetPresenter() { closeDialog(); }

// The members are cleared before `close`, and this presenter is disconnected from the dialog. The
// `finished` handler therefore does not run for this close and leaves the controller's `sheet` as
// it is.
void SheetPresenter::closeDialog() {
    if (!dialog_) return;
    QDialog* d = dialog_;
    dialog_ = nullptr;
    content_ = nullptr;
    shown_.reset();
    d->disconnect(this);
    d->close();
    d->deleteLater();
}

void SheetPresenter::sync() {
    const std::optional<SheetKind> wanted = m_.sheet();
    // Returns early when the wanted kind is already shown in a live dialog, or when none is wanted
    // and none is shown. `dialog_` is a `QPointer`, so a deleted dialog reads as null and forces a
    // reopen.
    if (wanted == shown_ && (dialog_ || !wanted)) return;
    closeDialog();
    // None, relink and about open no dialog here; any earlier dialog has already been closed
    // above.
    if (!wanted || *wanted == SheetKind::relink || *wanted == SheetKind::about) return;

    auto* dialog = new QDialog(window_ ? window_->window() : nullptr);
    dialog->setWindowModality(Qt::WindowModal);
    // `Dismiss` only closes the dialog. The `finished` handler below then does the cleanup for
    // every way of closing.
    const Dismiss dismiss = [dialog] { dialog->close(); };
    QWidget* content = nullptr;
    switch (*wanted) {
    case SheetKind::newSequence: content = new NewSequenceSheet(m_, dismiss); break;
    case SheetKind::recovery: content = new RecoverySheet(m_, Autosave::pending(), dismiss); break;
    case SheetKind::pasteAttributes: content = new PasteAttributesSheet(m_, dismiss); break;
    default: break;
    }
    // The window title reuses the accessible name that `frame` set from the sheet's title.
    dialog->setWindowTitle(content->accessibleName());
    auto* fill = new QVBoxLayout(dialog);
    fill->setContentsMargins(0, 0, 0, 0);
    // A fixed-size constraint makes the dialog follow its content. When the recovery rows are
    // rebuilt, the dialog shrinks or grows with them.
    fill->setSizeConstraint(QLayout::SetFixedSize);
    fill->addWidget(new TAVOThemeRoot(content));
    dialog_ = dialog;
    content_ = content;
    shown_ = wanted;
    // Closed by its own buttons, Escape or the window manager: the controller's sheet goes back to none.
    connect(dialog, &QDialog::finished, this, [this, dialog] {
        // A late `finished` from an older dialog is ignored, so it cannot clear a sheet that has
        // since replaced it.
        if (dialog_ != dialog) return;
        dialog_ = nullptr;
        content_ = nullptr;
        shown_.reset();
        dialog->deleteLater();
        // The controller's sheet is reset only while it is still set, which avoids an extra
        // `sheetChanged`. The `sync` that follows sees nothing wanted and nothing shown, and
        // returns.
        if (m_.sheet()) m_.setSheet(std::nullopt);
    });
    dialog->open();
}

}  // namespace orv

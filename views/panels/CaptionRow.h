#pragma once
// CaptionRow: one row of the caption list: the start timecode as a button
// (it moves the playhead there) over the end timecode, the caption's text in
// a 1- to 3-line field, the start and end nudge columns and the delete
// button, on a rounded background lit in the accent while the playhead lies
// inside the caption. The list makes rows only for the captions near its
// visible area and binds them again as it scrolls (bind); every change goes
// through CaptionRowBindings.
// CaptionTextField: the text field: plain text, wrapped, as tall as the
// owner says; each keystroke is reported (typed); Return ends the editing
// and Alt+Return starts a new line.
// Lengths in points. Main thread; the controller outlives the row.
#include <QPlainTextEdit>
#include <QWidget>

#include <memory>
#include <optional>

#include "model/Project.h"
#include "views/panels/CaptionBindings.h"

namespace orv {

class EditorModel;
class LinkButton;
class SymbolButton;
class ThemedLabel;

class CaptionTextField : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit CaptionTextField(QWidget* parent = nullptr);
    // Shows `text` unless it is already shown (the cursor stays while typing).
    void showText(const QString& text);

Q_SIGNALS:
    void typed(const QString& text);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void applyColours();
    bool showing_ = false;
};

class CaptionRow : public QWidget {
    Q_OBJECT
public:
    explicit CaptionRow(EditorModel& m, QWidget* parent = nullptr);

    // Shows caption `c` (the list's copy) at `rate`: its timecodes, the live
    // text `text`, a field of `lines` lines, current when `current`.
    void bind(const Caption& c, FrameRate rate, const QString& text, int lines, bool current);
    void setCurrent(bool current);

    const std::optional<Caption>& caption() const { return c_; }
    bool isCurrent() const { return current_; }
    int lines() const { return lines_; }
    // Whether the keyboard focus is in the row (its text field).
    bool editing() const;

    // The parts, for the list and for tests.
    LinkButton* startButton() const { return start_; }
    ThemedLabel* endLabel() const { return end_; }
    CaptionTextField* textField() const { return text_; }
    SymbolButton* startEarlierButton() const { return startEarlier_; }
    SymbolButton* startLaterButton() const { return startLater_; }
    SymbolButton* endEarlierButton() const { return endEarlier_; }
    SymbolButton* endLaterButton() const { return endLater_; }
    SymbolButton* deleteButton() const { return delete_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void placeParts();
    // Runs `use` with the bindings of the bound caption (nothing when unbound).
    template <class F>
    void withBindings(F&& use);

    EditorModel& m_;
    std::optional<Caption> c_;
    bool current_ = false;
    int lines_ = 1;
    LinkButton* start_ = nullptr;
    ThemedLabel* end_ = nullptr;
    CaptionTextField* text_ = nullptr;
    SymbolButton* startEarlier_ = nullptr;
    SymbolButton* startLater_ = nullptr;
    SymbolButton* endEarlier_ = nullptr;
    SymbolButton* endLater_ = nullptr;
    SymbolButton* delete_ = nullptr;
};

}  // namespace orv

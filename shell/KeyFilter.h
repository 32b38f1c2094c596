#pragma once
// KeyFilter: the main view's key monitor. Installed on the application, it
// sees every key press of every window before the focused control does,
// asks decideKey (KeyRules.h) with the gates and runs the editor command,
// swallowing the press; anything else passes on unchanged. While a
// text field is being edited, the six text commands (Ctrl+Z …) go to the
// field when it takes them and to the menus when it declines them.
// It also ends the editing of a text field, so the keys come back to the
// editor: on Escape (and a single-line field's Return, see endsEditing) and
// on a mouse press anywhere else in the field's window. Ended by a key, the
// editing hands the focus back home (ChromeFocus::returnHome: the timeline);
// so does Escape on any other control of the main view's window
// (letsGoOfControl), after which Space plays again.
// Main thread only; the controller outlives the filter.
#include <QObject>
#include <QPointer>

#include <functional>

#include "shell/KeyRules.h"

class QKeyEvent;
class QWidget;

namespace orv {

class EditorModel;

class KeyFilter : public QObject {
    Q_OBJECT
public:
    explicit KeyFilter(EditorModel& m, QObject* parent = nullptr);
    ~KeyFilter() override;

    // The main view: Escape lets go of a control only in its window (the
    // other windows keep their own Escape). None: in no window.
    void setView(QWidget* view) { view_ = view; }

    // Installs on the application (once); uninstalls.
    void install();
    void remove();
    bool installed() const { return installed_; }

    // The gates as they stand now, but for the one that depends on the key
    // (controlTakesKey, which handleKey adds).
    KeyGates currentGates() const;
    // What the monitor does with a key press: true when it handled it.
    bool handleKey(const QKeyEvent& event);

    // Runs the decided commands (performKey unless replaced; tests record them).
    using Performer = std::function<void(EditorModel&, const KeyCommand&)>;
    void setPerformer(Performer perform) { perform_ = std::move(perform); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static void endEditing(QWidget* field, bool byKey);
    // Escape on a focused control of the main view's window: true when it let go.
    bool letGo(QWidget* receiver, const QKeyEvent& key) const;
    EditorModel& m_;
    QPointer<QWidget> view_;
    Performer perform_ = performKey;
    bool installed_ = false;
};

}  // namespace orv

#pragma once
// Small painted controls the CAPTIONS and DELIVER panels (and the Inspector's
// editors) use where the platform would offer a stock one: a check box
// (CheckToggle), a stepper with its label (LabelledStepper), a pop-up choice
// with its title (PopUpPicker),
// a link-style text button (LinkButton) and a thin progress bar
// (ProgressLine). Each shows what its owner sets and reports user edits by a
// signal; the owner writes through its bindings and sets the shown value
// again. The buttons among them show the keyboard focus ring (ChromeFocus)
// round their box or text and then take Space and Return as a click.
// Colours from TAVOKitHost::theme() at each paint. Lengths in points.
// Main thread only.
#include <QAbstractButton>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

#include "chromekit/ChromeFocus.h"
#include "widgets/TAPaint.h"

namespace orv {

// The box of a check box (CheckToggle, PanelCheckBox) in a control of `own`
// points: 14 pt square at its leading edge, centred in its height. The box is
// painted there and the focus ring follows it (checkBoxOutline).
inline constexpr double checkBoxPt = 14;
inline constexpr double checkBoxRadiusPt = 3.5;
QRectF checkBoxRect(const QRectF& own);
FocusOutline checkBoxOutline(const QRectF& own);

// A check box and its title; a click asks for the other value (edited) and
// leaves the shown state to the owner. Disabled: dimmed, no clicks.
class CheckToggle : public QAbstractButton {
    Q_OBJECT
public:
    CheckToggle(const QString& title, tapaint::TextStyle style, QWidget* parent = nullptr);

    bool isOn() const { return on_; }
    void setOn(bool on);

    static constexpr double boxPt = checkBoxPt;
    static constexpr double gapPt = 5;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    void edited(bool on);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

private:
    tapaint::TextStyle style_;
    bool on_ = false;
};

// A label ("Size 46") and a small up/down stepper; a click on the upper
// half steps up (+1), on the lower half down (-1); reached by Tab, Up and
// Right step up, Down and Left down. Either half can be switched off when
// the value is at its end.
class LabelledStepper : public QWidget {
    Q_OBJECT
public:
    LabelledStepper(const QString& label, tapaint::TextStyle style, QWidget* parent = nullptr);

    QString label() const { return label_; }
    void setLabel(const QString& label);
    void setCanStep(bool up, bool down);
    bool canStepUp() const { return up_; }
    bool canStepDown() const { return down_; }
    // The stepper's halves in points, for the owner's tests.
    QRectF upRect() const;
    QRectF downRect() const;

    static constexpr double stepperWidthPt = 13;
    static constexpr double stepperHeightPt = 22;
    static constexpr double gapPt = 5;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    void stepped(int direction);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QRectF stepperRect() const;
    QString label_;
    tapaint::TextStyle style_;
    bool up_ = true;
    bool down_ = true;
    int pressed_ = 0;  // the half held down
};

// A title and a pop-up button showing the chosen entry; a click on the
// button (Space and Return while it shows its ring) opens a menu of the
// entries, the chosen one checked and active. A menu choice, or choose(),
// reports the entry's value (chosen) and leaves the shown value to the owner.
// Two looks: the Inspector's capsule, as wide as its entry, and the DELIVER
// panel's bezel button in a row 300 points wide.
class PopUpPicker : public QAbstractButton {
    Q_OBJECT
public:
    // (value, title) of each entry, in menu order.
    using Choices = std::vector<std::pair<QString, QString>>;
    enum class Look { capsule, bezel };
    // `title`: shown before the button; empty for none.
    PopUpPicker(const QString& title, tapaint::TextStyle style, Choices choices, Look look = Look::capsule,
                QWidget* parent = nullptr);

    QString value() const { return value_; }
    // What the picker shows (a value without an entry shows as itself); emits nothing.
    void setValue(const QString& value);
    const Choices& choices() const { return choices_; }
    // The title shown for the current value.
    QString shownTitle() const;
    // A user's choice (what the menu calls).
    void choose(const QString& value);

    static constexpr double capsuleMinPt = 90;
    static constexpr double gapPt = 6;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void chosen(const QString& value);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    void openMenu();
    double labelWidth() const;
    // The button in `area` (the widget's points).
    QRectF buttonRect(const QRectF& area) const;
    void paintCapsule(QPainter& p, const QRectF& button) const;
    void paintBezelButton(QPainter& p, const QRectF& button) const;
    tapaint::TextStyle style_;
    Choices choices_;
    Look look_;
    QString value_;
};

// Link-style text in the accent colour; a click runs the owner's slot (clicked).
class LinkButton : public QAbstractButton {
    Q_OBJECT
public:
    LinkButton(const QString& title, tapaint::TextStyle style, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // The text's colour, asked at each paint, where the owner's background
    // needs another than the accent; none: the accent.
    void setColor(std::function<QColor()> color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    tapaint::TextStyle style_;
    std::function<QColor()> color_;
};

// Plain text in a colour asked for at each paint (so theme colours follow
// the theme): one line cut with an ellipsis when the room is short, or
// wrapped onto as many lines as it needs.
class ColoredText : public QWidget {
    Q_OBJECT
public:
    ColoredText(const QString& text, tapaint::TextStyle style, std::function<QColor()> color, bool wrap,
                QWidget* parent = nullptr);
    QString text() const { return text_; }
    void setText(const QString& text);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return wrap_; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    tapaint::TextStyle style_;
    std::function<QColor()> color_;
    bool wrap_;
};

// A thin horizontal bar: `value` (0 ... 1) of it filled in the accent colour.
class ProgressLine : public QWidget {
    Q_OBJECT
public:
    explicit ProgressLine(QWidget* parent = nullptr);
    double value() const { return value_; }
    void setValue(double value);  // held to 0 ... 1; NaN reads 0

    static constexpr double barHeightPt = 5;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double value_ = 0;
};

}  // namespace orv

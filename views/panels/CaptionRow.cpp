/*
 * Builds one caption row and its text field. bind fills the row from the list's copy of a caption
 * and places the child widgets again only when the line count differs, since the list reuses the
 * row for other captions as it scrolls. Every control runs through withBindings, which makes a
 * fresh CaptionRowBindings from the caption bound at that moment, so clicks and typing address the
 * row's present caption. The field reports each user edit through typed and stays silent while
 * showText replaces its contents.
 */
#include "views/panels/CaptionRow.h"

#include <QKeyEvent>
#include <QPainter>
#include <QTextBlock>

#include "chromekit/ChromeEnvironment.h"
#include "chromekit/ChromeFocus.h"
#include "chromekit/ChromeZoom.h"
#include "views/panels/CaptionRowColors.h"
#include "views/panels/CaptionRowGeometry.h"
#include "views/panels/PanelControls.h"
#include "widgets/TAVOKitHost.h"
#include "widgets/ThemedLabel.h"

namespace orv {

using namespace tapaint;
namespace geo = CaptionRowGeometry;

// ---- CaptionTextField ----

CaptionTextField::CaptionTextField(QWidget* parent) : QPlainTextEdit(parent) {
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Tab leaves the field instead of inserting a tab character.
    setTabChangesFocus(true);
    setBackgroundVisible(false);
    setPlaceholderText(QStringLiteral("Caption"));
    setAttribute(Qt::WA_MacShowFocusRect, false);
    // Reached by Tab, the field shows the ring round its text; the keys are all the field's.
    ChromeFocus::attach(
        this, {}, ChromeFocus::roundedOutline(4),
        TAVOKitHost::accent);
    // With no document margin, the text sits exactly where the row's geometry puts the field.
    document()->setDocumentMargin(0);
    viewport()->setAutoFillBackground(false);
    // The font is set again from the geometry's text style at each zoom level.
    followChromeZoom(this, [this](double z) { setFont(geo::textStyle().fontAt(z)); });
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        // showing_ is set only around showText's setPlainText, so text put in from the caption is
        // not reported back as typing.
        if (!showing_) Q_EMIT typed(toPlainText());
    });
    applyColours();
}

void CaptionTextField::showText(const QString& text) {
    // While the user types, the caption's new text comes back equal to the field's own, and
    // returning here leaves the caret untouched.
    if (toPlainText() == text) return;
    // The text changed elsewhere (an undo, another row): keep the caret where it was, as far as it can stay.
    const int position = textCursor().position();
    showing_ = true;
    setPlainText(text);
    showing_ = false;
    QTextCursor cursor = textCursor();
    // A caret at 12 in a text now 5 characters long lands at 5.
    cursor.setPosition(std::min<int>(position, static_cast<int>(text.size())));
    setTextCursor(cursor);
}

void CaptionTextField::applyColours() {
    const TAKitTheme theme = TAVOKitHost::theme();
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, theme.text);
    palette.setColor(QPalette::PlaceholderText, withOpacity(theme.dim, 0.75));
    palette.setColor(QPalette::Highlight, withOpacity(theme.accent, 0.6));
    palette.setColor(QPalette::HighlightedText, theme.text);
    setPalette(palette);
}

bool CaptionTextField::event(QEvent* event) {
    // A theme change rebuilds the palette from the new theme before the base class handles the
    // event.
    if (event->type() == chromeThemeChangeEvent()) applyColours();
    return QPlainTextEdit::event(event);
}

void CaptionTextField::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Both Return keys are consumed here, so neither reaches the base class: with Alt the
        // field adds a line break, and otherwise it drops focus.
        if (event->modifiers() & Qt::AltModifier) {
            insertPlainText(QStringLiteral("\n"));
        } else {
            clearFocus();  // Return ends the editing, as a text field's does
        }
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

// ---- CaptionRow ----

CaptionRow::CaptionRow(EditorModel& m, QWidget* parent) : QWidget(parent), m_(m) {
    // The start button's colour is a function read at paint time together with current_, which is
    // why setCurrent also updates the button.
    start_ = new LinkButton(QString(), geo::timecodeStyle(), this);
    // The accent, lightened where the row's fill would leave it hard to read.
    start_->setColor([this] { return CaptionRowColors::startText(TAVOKitHost::currentTheme(), current_); });
    end_ = new ThemedLabel(QString(), geo::timecodeStyle(), ThemeRole::dim, this);
    text_ = new CaptionTextField(this);
    const auto nudge = [this](const char* symbol, const char* help) {
        return new SymbolButton(QString::fromLatin1(symbol), geo::nudgeFontPt, false, ThemeRole::dim,
                                QString::fromLatin1(help), this);
    };
    startEarlier_ = nudge("arrow.left.to.line", "Start one frame earlier");
    startLater_ = nudge("arrow.right.to.line", "Start one frame later");
    endEarlier_ = nudge("arrow.left.to.line", "End one frame earlier");
    endLater_ = nudge("arrow.right.to.line", "End one frame later");
    delete_ = new SymbolButton(QStringLiteral("trash"), geo::deleteFontPt, false, ThemeRole::dim,
                               QStringLiteral("Delete caption"), this);

    connect(start_, &QAbstractButton::clicked, this, [this] { withBindings([](CaptionRowBindings& b) { b.seekToStart(); }); });
    connect(text_, &CaptionTextField::typed, this, [this](const QString& typed) {
        withBindings([&](CaptionRowBindings& b) { b.setText(typed.toStdString()); });
    });
    // Each nudge button sends a one-frame change to the start or the end only; for example,
    // startEarlier sends -1 and 0.
    const auto nudgeBy = [this](std::int64_t ds, std::int64_t de) {
        return [this, ds, de] { withBindings([&](CaptionRowBindings& b) { b.nudge(ds, de); }); };
    };
    connect(startEarlier_, &QAbstractButton::clicked, this, nudgeBy(-1, 0));
    connect(startLater_, &QAbstractButton::clicked, this, nudgeBy(1, 0));
    connect(endEarlier_, &QAbstractButton::clicked, this, nudgeBy(0, -1));
    connect(endLater_, &QAbstractButton::clicked, this, nudgeBy(0, 1));
    connect(delete_, &QAbstractButton::clicked, this, [this] { withBindings([](CaptionRowBindings& b) { b.remove(); }); });
}

template <class F>
void CaptionRow::withBindings(F&& use) {
    if (!c_) return;
    // Built for each action from the caption bound now, so a row rebound to another caption never
    // edits the one it showed before.
    CaptionRowBindings bindings(m_, *c_);
    use(bindings);
}

void CaptionRow::bind(const Caption& c, FrameRate rate, const QString& text, int lines, bool current) {
    // A first bind or a different id counts as moving; binding the same caption again, as each
    // refresh does, keeps the field's focus.
    const bool moved = !c_ || c_->id != c.id;
    c_ = c;
    start_->setText(QString::fromStdString(rate.timecode(c.start)));
    start_->setAccessibleName(start_->text());
    end_->setText(QString::fromStdString(rate.timecode(c.end)));
    if (moved && text_->hasFocus()) text_->clearFocus();  // never type into another caption
    text_->showText(text);
    // The parts are placed again only when the field's line count changes, since new timecodes or
    // text do not move them.
    if (lines != lines_) {
        lines_ = lines;
        placeParts();
    }
    setCurrent(current);
}

void CaptionRow::setCurrent(bool current) {
    // An unchanged flag skips the repaint; every playhead change calls this for all shown rows.
    if (current == current_) return;
    current_ = current;
    update();
    start_->update();  // its colour follows the fill
}

bool CaptionRow::editing() const { return text_->hasFocus(); }

void CaptionRow::placeParts() {
    // Every part comes from CaptionRowGeometry in points, from the row's width and line count, and
    // is then turned into pixels.
    const geo::Parts parts = geo::parts(rectInPoints(this).width(), lines_);
    start_->setGeometry(toPixels(this, parts.start));
    end_->setGeometry(toPixels(this, parts.end));
    text_->setGeometry(toPixels(this, parts.text));
    startEarlier_->setGeometry(toPixels(this, parts.startEarlier));
    startLater_->setGeometry(toPixels(this, parts.startLater));
    endEarlier_->setGeometry(toPixels(this, parts.endEarlier));
    endLater_->setGeometry(toPixels(this, parts.endLater));
    delete_->setGeometry(toPixels(this, parts.remove));
}

void CaptionRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeParts();
}

bool CaptionRow::event(QEvent* event) {
    // A zoom change keeps the width in points but changes the pixels, so the parts are placed
    // again.
    if (event->type() == chromeZoomChangeEvent()) placeParts();
    return QWidget::event(event);
}

void CaptionRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF area = paintInPoints(p, this);
    // The fill is the accent at a quarter opacity while the row is current, and black at the same
    // opacity otherwise.
    p.fillPath(shape(area, geo::cornerRadius), CaptionRowColors::fill(TAVOKitHost::theme().accent, current_));
}

}  // namespace orv

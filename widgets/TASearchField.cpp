/*
 * A search capsule with a magnifier symbol, a frameless line edit and a clear button in one row,
 * bound to outside text through get and set functions. Typing and the clear button write through
 * the binding, then refresh reads it back into the edit and shows the clear button only while
 * there is text. Colours come from the theme at construction and on each theme change; the capsule
 * itself is painted here.
 */
#include "widgets/TASearchField.h"

#include "chromekit/ChromeEnvironment.h"
#include "chromekit/ChromeFocus.h"
#include "chromekit/ChromeZoom.h"
#include "widgets/TAPaint.h"
#include "widgets/TAVOKitHost.h"
#include "widgets/ThemedLabel.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>

namespace orv {

using namespace tapaint;

TASearchField::TASearchField(const QString& prompt, Binding<QString> text, QWidget* parent)
    : QWidget(parent), text_(std::move(text)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    followLayoutPoints(this, row, spacingPt, {paddingX, paddingY, paddingX, paddingY});

    glass_ = new SymbolView(QStringLiteral("magnifyingglass"), fontPt, false, ThemeRole::dim, this);
    row->addWidget(glass_, 0, Qt::AlignVCenter);

    edit_ = new QLineEdit(this);
    edit_->setFrame(false);
    edit_->setPlaceholderText(prompt);
    edit_->setAttribute(Qt::WA_MacShowFocusRect, false);
    edit_->setAutoFillBackground(false);
    row->addWidget(edit_, 1, Qt::AlignVCenter);
    const TextStyle style{fontPt, QFont::Normal, TextStyle::Design::standard, 0};
    followChromeZoom(edit_, [edit = edit_, style](double z) { edit->setFont(style.fontAt(z)); });
    connect(edit_, &QLineEdit::textEdited, this, [this](const QString& typed) {
        // If the binding has no setter, refresh puts the edit back to whatever the getter holds.
        if (text_.set) text_.set(typed);
        refresh();
    });

    clear_ = new SymbolButton(QStringLiteral("xmark.circle.fill"), fontPt, false, ThemeRole::dim,
                              QStringLiteral("Clear search"), this);
    // Without focus the button never takes the focus or a Tab stop from the edit.
    clear_->setFocusPolicy(Qt::NoFocus);
    row->addWidget(clear_, 0, Qt::AlignVCenter);
    connect(clear_, &QAbstractButton::clicked, this, [this] {
        if (text_.set) text_.set(QString());
        refresh();
    });

    // The text field takes the focus; the ring goes round the whole capsule.
    ChromeFocus::attach(
        this, {}, [](const QRectF& own) { return FocusOutline{AnyInsettableShape(CapsuleShape{}), own}; },
        TAVOKitHost::accent, edit_);

    applyColours();
    refresh();
}

void TASearchField::refresh() {
    const QString text = text_.get ? text_.get() : QString();
    // After a typed edit the binding usually holds the same text, so the edit is left as it is.
    if (edit_->text() != text) edit_->setText(text);  // setText keeps the cursor only when unchanged
    clear_->setVisible(!text.isEmpty());
}

void TASearchField::applyColours() {
    const TAKitTheme theme = TAVOKitHost::theme();
    QPalette palette = edit_->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, theme.text);
    palette.setColor(QPalette::PlaceholderText, withOpacity(theme.dim, 0.75));
    palette.setColor(QPalette::Highlight, withOpacity(theme.accent, 0.6));
    palette.setColor(QPalette::HighlightedText, theme.text);
    edit_->setPalette(palette);
}

bool TASearchField::event(QEvent* event) {
    // Theme changes arrive as an event, so the edit's palette is rebuilt each time; without this
    // the old colours would stay.
    if (event->type() == chromeThemeChangeEvent()) applyColours();
    return QWidget::event(event);
}

void TASearchField::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF area = paintInPoints(p, this);
    p.fillPath(shape(area, std::nullopt), black(0.35));
    // The rim is dark at the top and light at the bottom, the reverse of the button's rim.
    innerBorder(p, area, std::nullopt, 1, topToBottom(area, {black(0.6), white(0.25)}));
}

}  // namespace orv

#include "shell/AboutWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

#include "shell/Desktop.h"
#include "shell/HelpViewer.h"
#include "shell/HelpWindow.h"
#include "shell/TAVOAbout.h"
#include "widgets/TAPaint.h"
#include "widgets/TAVOKitHost.h"
#include "widgets/TAVOThemeRoot.h"

namespace orv {

using namespace tapaint;

namespace {

KitIdentity identity() { return {TAVOKitHost::appName(), TAVOKitHost::creditURL()}; }

// Plain-text format keeps the strings from being read as rich text. The colour is set through the
// WindowText palette role.
QLabel* line(const QString& text, double size, QFont::Weight weight, const QColor& color) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(TextStyle{size, weight, TextStyle::Design::rounded, 0}.fontAt(1.0));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

// Acts only when the left button is released inside the label, so pressing and then dragging away
// cancels the click.
class WebsiteLink : public QLabel {
public:
    explicit WebsiteLink(const QString& text) : QLabel(text) {
        setTextFormat(Qt::PlainText);
        setAlignment(Qt::AlignCenter);
        setCursor(Qt::PointingHandCursor);
        setFont(TextStyle{13, QFont::DemiBold, TextStyle::Design::rounded, 0}.fontAt(1.0));
        QPalette palette = this->palette();
        // Takes the link colour from the palette's Link role rather than using a fixed colour.
        palette.setColor(QPalette::WindowText, palette.color(QPalette::Link));
        setPalette(palette);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            Desktop::openMakerWebsite();
    }
};

}  // namespace

TAVOAboutView::TAVOAboutView(QWidget* parent) : QWidget(parent) {
    const TAKitTheme theme = TAVOKitHost::theme();
    const KitIdentity who = identity();
    setMinimumSize(TAVOAbout::minimumViewSize);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(26, 26, 26, 26);
    column->setSpacing(12);
    // Together with the stretch at the end, this keeps the content vertically centred when the
    // view is taller than the content.
    column->addStretch(1);

    auto* icon = new QLabel;
    icon->setPixmap(QApplication::windowIcon().pixmap(QSize(96, 96)));
    icon->setFixedSize(96, 96);
    auto* shadow = new QGraphicsDropShadowEffect(icon);
    shadow->setColor(black(0.5));
    shadow->setBlurRadius(16);  // Qt's blur radius is the full spread: twice the 8 pt radius
    shadow->setOffset(0, 4);
    icon->setGraphicsEffect(shadow);
    column->addWidget(icon, 0, Qt::AlignHCenter);

    column->addWidget(line(who.appName, 24, QFont::Black, theme.text));
    column->addWidget(line(TAVOAbout::version(), 12, QFont::DemiBold, theme.dim));
    // Adds one dimmed line per extra string, and nothing when the list is empty.
    for (const QString& extra : TAVOAbout::extraLines()) column->addWidget(line(extra, 12, QFont::Normal, theme.dim));

    // A 1-pixel frame that fills its own background from the Window role. The row's 30-pixel
    // margins inset it from both sides.
    auto* divider = new QFrame;
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    QPalette dividerColour = divider->palette();
    dividerColour.setColor(QPalette::Window, white(0.14));
    divider->setPalette(dividerColour);
    auto* dividerRow = new QHBoxLayout;
    dividerRow->setContentsMargins(30, 0, 30, 0);
    dividerRow->addWidget(divider);
    column->addLayout(dividerRow);

    column->addWidget(line(TAVOAbout::makerLine(), 13, QFont::Bold, theme.text));
    column->addWidget(new WebsiteLink(TAVOAbout::linkText(who)));
    column->addWidget(line(TAVOAbout::copyrightLine(), 10.5, QFont::Normal, theme.dim));
    column->addStretch(1);
}

namespace TAVOAboutWindow {
namespace {

class AboutWindowShell : public QWidget {
public:
    AboutWindowShell() : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
        // Keeping the object alive on close lets show() reuse it. Leaving WA_QuitOnClose off means
        // that closing it, even as the last visible window, does not quit the application.
        setAttribute(Qt::WA_DeleteOnClose, false);
        setAttribute(Qt::WA_QuitOnClose, false);
        setFixedSize(TAVOAbout::windowContentSize);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        closeOnKeys(this);
    }

protected:
    // Ignoring the event and hiding instead keeps the window and its position for the next show().
    void closeEvent(QCloseEvent* event) override {
        hide();
        event->ignore();
    }
};

// A QPointer resets to null if the widget is deleted, and that is what makes show() create a new
// one.
QPointer<AboutWindowShell>& shell() {
    static QPointer<AboutWindowShell> window;
    return window;
}

}  // namespace

void show() {
    if (!shell()) {
        auto* w = new AboutWindowShell;  // lives until the process ends
        // Falls back to a 1280 × 800 area when there is no primary screen.
        const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                              : QRect(0, 0, 1280, 800);
        w->move(HelpWindowFrame::centred(TAVOAbout::windowContentSize, screen).topLeft());
        shell() = w;
    }
    AboutWindowShell* w = shell();
    w->setWindowTitle(TAVOAbout::windowTitle(identity()));
    QLayout* layout = w->layout();
    // Removes and deletes the previous view and its layout item. Without this, every call would
    // stack another view below the old one.
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The layout reparents the wrapper to the window, which then owns the new view.
    layout->addWidget(new TAVOThemeRoot(new TAVOAboutView));
    w->show();
    // Brings an already open window in front of others and gives it focus.
    w->raise();
    w->activateWindow();
}

// Null before the first show().
QWidget* window() { return shell(); }

}  // namespace TAVOAboutWindow

}  // namespace orv

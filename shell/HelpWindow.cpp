/*
 * Builds the Help window: a search field and topic list on the left and the current topic's page
 * on the right, both driven by a HelpViewerModel. setQuery and select update the model, then
 * rebuild the list on each change and the page only when the shown topic id changes. showWindow
 * keeps one process-wide shell that hides instead of closing and saves its frame to settings on
 * each move or resize while visible. Each call gives that shell a fresh viewer.
 */
#include "shell/HelpWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

#include <cmath>

#include "chromekit/ChromeFocus.h"
#include "shell/Desktop.h"
#include "shell/HelpMarkup.h"
#include "shell/TAVOHelp.h"
#include "widgets/GlassPanel.h"
#include "widgets/TAPaint.h"
#include "widgets/TAScrollArea.h"
#include "widgets/TASearchField.h"
#include "widgets/TAVOKitHost.h"
#include "widgets/TAVOSettings.h"
#include "widgets/TAVOThemeRoot.h"

namespace orv {

using namespace tapaint;

namespace {

// Built from the kit host on each call, so the title, topics and credit line follow the host's
// current name and URL.
KitIdentity identity() { return {TAVOKitHost::appName(), TAVOKitHost::creditURL()}; }

TextStyle rounded(double size, QFont::Weight weight) { return {size, weight, TextStyle::Design::rounded, 0}; }

QLabel* textLabel(const QString& text, const TextStyle& style, const QColor& color, bool wrap) {
    auto* label = new QLabel(text);
    // Plain-text format means help text containing '<' or '&' is never read as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(style.fontAt(1.0));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    label->setWordWrap(wrap);
    // Help text can be selected with the mouse or keyboard for copying.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

// The credit line: opens the maker's website.
class CreditLink : public QLabel {
public:
    explicit CreditLink(const QString& text) : QLabel(text) {
        setTextFormat(Qt::PlainText);
        setCursor(Qt::PointingHandCursor);
        setFont(rounded(11, QFont::DemiBold).fontAt(1.0));
        QPalette palette = this->palette();
        palette.setColor(QPalette::WindowText, TAVOKitHost::theme().accent);
        setPalette(palette);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Opens only when the left button is released over the label, so a press dragged off the
        // label does nothing.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            Desktop::openMakerWebsite();
    }
};

TAScrollArea* scroller(QWidget* content) { return new TAScrollArea(Qt::Vertical, content); }

}  // namespace

// ---- HelpTopicRow ------------------------------------------------------------

namespace {
// The current row is bold and may need more room, so measuring and painting must use the same
// style.
TextStyle rowStyle(bool current) { return rounded(13, current ? QFont::Bold : QFont::Medium); }
constexpr double rowPadX = 10, rowPadY = 7;
}  // namespace

HelpTopicRow::HelpTopicRow(const HelpViewerModel::Row& row, QWidget* parent) : QAbstractButton(parent), row_(row) {
    setText(row.title);
    setAccessibleName(row.title);
    setCursor(Qt::PointingHandCursor);
    // Ignored width lets the row take the list's width whatever its title needs. The height
    // follows heightForWidth, so long titles wrap onto more lines.
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Tab focus only: clicking a row does not take focus away from the search field.
    setFocusPolicy(Qt::TabFocus);
    // The rows fill the list's width: the ring lies just inside the row.
    constexpr double inside = ChromeFocus::ringGapPt + ChromeFocus::ringWidthPt;
    ChromeFocus::attach(
        this, FocusKey::press, [](const QRectF& own) { return ChromeFocus::insideOutline(own, 10 - inside); },
        TAVOKitHost::accent);
}

QSize HelpTopicRow::sizeHint() const {
    const QSizeF t = textSize(row_.title, rowStyle(row_.current));
    // The width hint is the unwrapped title plus 10 pt on each side; the real height comes from
    // heightForWidth.
    return QSizeF(t.width() + 2 * rowPadX, t.height() + 2 * rowPadY).toSize();
}

// A zero minimum width lets the list be narrower than a title; the minimum height is what the
// current width needs after wrapping.
QSize HelpTopicRow::minimumSizeHint() const { return QSize(0, heightForWidth(width())); }

int HelpTopicRow::heightForWidth(int width) const {
    const QFontMetricsF metrics(rowStyle(row_.current).font());
    // Measures against an effectively unbounded height so only the width limits wrapping. The
    // width is clamped to at least 1 so a row of zero width still measures.
    const QRectF box = metrics.boundingRect(QRectF(0, 0, std::max(width - 2 * rowPadX, 1.0), 1e6),
                                            Qt::AlignLeft | Qt::TextWordWrap, row_.title);
    // Rounded up so a fractional last line is never clipped.
    return static_cast<int>(std::ceil(box.height() + 2 * rowPadY));
}

void HelpTopicRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    const TAKitTheme theme = TAVOKitHost::theme();
    // Only the current row gets a background: the accent at 80 % with 10 pt corners, with its text
    // in white.
    if (row_.current) p.fillPath(shape(r, 10), withOpacity(theme.accent, 0.8));
    p.setFont(rowStyle(row_.current).font());
    p.setPen(row_.current ? QColor(Qt::white) : theme.text);
    // The text uses the same 10 pt side padding that heightForWidth subtracted, so the painted
    // wrap matches the measured height.
    p.drawText(r.adjusted(rowPadX, 0, -rowPadX, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, row_.title);
}

// ---- TAVOHelpViewer ----------------------------------------------------------

TAVOHelpViewer::TAVOHelpViewer(std::optional<QString> initialTopic, QWidget* parent)
    : QWidget(parent), model_(TAVOHelp::allTopics(identity()), std::move(initialTopic)) {
    setMinimumSize(HelpWindowFrame::minimumSize);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(14);

    // Left: search and the topic list.
    auto* left = new QWidget;
    auto* leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    leftColumn->setSpacing(10);
    // The field reads the query from the model and writes through setQuery, so each keystroke
    // rebuilds the list.
    search_ = new TASearchField(QStringLiteral("Search help"),
                                Binding<QString>([this] { return model_.query(); },
                                                 [this](const QString& q) { setQuery(q); }));
    leftColumn->addWidget(search_);
    list_ = new QWidget;
    listRows_ = new QVBoxLayout(list_);
    listRows_->setContentsMargins(0, 0, 0, 0);
    listRows_->setSpacing(4);
    leftColumn->addWidget(scroller(list_), 1);
    auto* leftPanel = new TAPanel(22, 12, left);
    leftPanel->setFixedWidth(260);
    row->addWidget(leftPanel);

    // Right: the page.
    pageScroll_ = scroller(new QWidget);
    row->addWidget(new TAPanel(22, 20, pageScroll_), 1);

    rebuildList();
    rebuildPage();
}

// findChildren also finds deeper descendants. Rows waiting for deletion were already unparented in
// rebuildList, so they are not returned.
QList<HelpTopicRow*> TAVOHelpViewer::rows() const { return list_->findChildren<HelpTopicRow*>(); }

QString TAVOHelpViewer::pageTitle() const {
    const auto current = model_.current();
    return current ? current->title : QString();
}

void TAVOHelpViewer::setQuery(const QString& query) {
    // After this check, refresh makes the field show the model's query, which matters when
    // setQuery is called from outside the field.
    if (query == model_.query()) return;
    model_.setQuery(query);
    search_->refresh();
    rebuildList();
    rebuildPage();
}

void TAVOHelpViewer::select(const QString& id) {
    // The list is rebuilt as well, because the bold current row moves.
    model_.select(id);
    rebuildList();
    rebuildPage();
}

void TAVOHelpViewer::rebuildList() {
    // Every item, including the old stretch and any empty-result label, is taken out before the
    // new rows go in.
    while (QLayoutItem* item = listRows_->takeAt(0)) {
        // A row may be the sender of the click being handled: freed later, gone from the list now.
        if (QWidget* w = item->widget()) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    // Cleared because that label was just handed to deleteLater above.
    empty_ = nullptr;
    const QString emptyText = model_.emptyText();
    if (!emptyText.isEmpty()) {
        empty_ = textLabel(emptyText, rounded(12, QFont::Normal), TAVOKitHost::theme().dim, true);
        empty_->setContentsMargins(8, 8, 8, 8);
        listRows_->addWidget(empty_);
        // The trailing stretch keeps the rows packed at the top of the list.
        listRows_->addStretch(1);
        return;
    }
    for (const HelpViewerModel::Row& r : model_.rows()) {
        auto* button = new HelpTopicRow(r);
        // The id is captured by value because this row is replaced on the next rebuild.
        connect(button, &QAbstractButton::clicked, this, [this, id = r.id] { select(id); });
        listRows_->addWidget(button);
    }
    listRows_->addStretch(1);
}

void TAVOHelpViewer::rebuildPage() {
    const std::optional<TAVOHelpTopic> topic = model_.current();
    const QString id = topic ? topic->id : QString();
    // Leaves the page untouched while the same topic stays current, for example while typing a
    // query. page_ must exist for the skip, so the first call builds a page even when no topic is
    // current.
    if (page_ && id == shownTopic_) return;
    shownTopic_ = id;
    const TAKitTheme theme = TAVOKitHost::theme();
    page_ = new QWidget;
    page_->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(page_);
    column->setContentsMargins(0, 0, 8, 0);
    column->setSpacing(10);
    column->setAlignment(Qt::AlignTop);
    if (topic) {
        column->addWidget(textLabel(topic->title, rounded(22, QFont::Black), theme.text, true));
        for (const HelpBlock& block : HelpMarkup::blocks(topic->body)) {
            switch (block.kind) {
            case HelpBlock::Kind::heading:
                column->addSpacing(6);
                column->addWidget(textLabel(block.text, rounded(15, QFont::Bold), theme.accent, true));
                break;
            case HelpBlock::Kind::bullet: {
                auto* bullet = new QHBoxLayout;
                bullet->setSpacing(8);
                QLabel* mark = textLabel(QStringLiteral("•"), rounded(13.5, QFont::Normal), theme.accent, false);
                // The bullet mark is top-aligned and does not wrap, so it stays beside the first
                // line of a multi-line bullet.
                bullet->addWidget(mark, 0, Qt::AlignTop);
                bullet->addWidget(textLabel(block.text, rounded(13.5, QFont::Normal), theme.text, true), 1);
                column->addLayout(bullet);
                break;
            }
            case HelpBlock::Kind::paragraph:
                column->addWidget(textLabel(block.text, rounded(13.5, QFont::Normal), theme.text, true));
                break;
            }
        }
        column->addSpacing(6);
        auto* divider = new QFrame;
        divider->setFrameShape(QFrame::HLine);
        divider->setFixedHeight(1);
        // The one-pixel line is filled from the palette's Window colour, white at 14 %.
        divider->setAutoFillBackground(true);
        QPalette dividerColour = divider->palette();
        dividerColour.setColor(QPalette::Window, white(0.14));
        divider->setPalette(dividerColour);
        column->addWidget(divider);
        column->addSpacing(6);
        column->addWidget(new CreditLink(HelpViewerModel::creditLine(identity())), 0, Qt::AlignLeft);
    }
    // The previous page widget is taken out of the scroll area and deleted before the new page is
    // set.
    delete pageScroll_->takeWidget();
    pageScroll_->setContent(page_);
}

// ---- The window ------------------------------------------------------------------

void closeOnKeys(QWidget* window) {
    // The action is owned by the window and triggers on Escape, Ctrl+W and the platform's Close
    // bindings, with no key listed twice.
    auto* close = new QAction(window);
    QList<QKeySequence> keys{QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)};
    for (const QKeySequence& key : QKeySequence::keyBindings(QKeySequence::Close))
        if (!keys.contains(key)) keys.append(key);
    close->setShortcuts(keys);
    // WindowShortcut limits these keys to this window and its children.
    close->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(close, &QAction::triggered, window, &QWidget::close);
    window->addAction(close);
}

namespace TAVOHelpWindow {
namespace {

// Hides instead of closing and remembers its frame.
class HelpWindowShell : public QWidget {
public:
    HelpWindowShell() : QWidget(nullptr, Qt::Window) {
        // The shell is neither deleted on close nor counted for quitting, so closing Help never
        // ends the application and the same shell is reused.
        setAttribute(Qt::WA_DeleteOnClose, false);
        setAttribute(Qt::WA_QuitOnClose, false);
        setMinimumSize(HelpWindowFrame::minimumSize);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        closeOnKeys(this);
    }
    void remember() {
        // Only a visible window is saved, so geometry changes before the first show or while
        // hidden are not stored.
        if (isVisible()) HelpWindowFrame::save(TAVOSettings::shared().store(), geometry());
    }

protected:
    void moveEvent(QMoveEvent*) override { remember(); }
    void resizeEvent(QResizeEvent*) override { remember(); }
    void closeEvent(QCloseEvent* event) override {
        remember();
        // Hiding and ignoring the close keeps the window alive; the next showWindow shows it
        // again.
        hide();
        event->ignore();
    }
};

// A QPointer, so if the shell is ever destroyed, shell() reads null and showWindow builds a new
// one.
QPointer<HelpWindowShell>& shell() {
    static QPointer<HelpWindowShell> window;
    return window;
}

QPointer<TAVOHelpViewer>& current() {
    static QPointer<TAVOHelpViewer> viewer;
    return viewer;
}

}  // namespace

void showWindow(std::optional<QString> topic) {
    if (!shell()) {
        auto* w = new HelpWindowShell;  // lives until the process ends
        QList<QRect> screens;
        for (QScreen* s : QGuiApplication::screens()) screens.append(s->availableGeometry());
        // With no primary screen, the window is centred in a 1280 x 800 area at the origin.
        const QRect primary = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                               : QRect(0, 0, 1280, 800);
        // The saved frame is applied only when the shell is created; later calls reopen the window
        // wherever it was hidden.
        w->setGeometry(HelpWindowFrame::initialFrame(HelpWindowFrame::load(TAVOSettings::shared().store()), screens,
                                                     primary));
        shell() = w;
    }
    HelpWindowShell* w = shell();
    w->setWindowTitle(HelpWindowFrame::title(identity()));
    QLayout* layout = w->layout();
    // Each call deletes the previous viewer's wrapper, so the query and selection start fresh.
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    auto* viewer = new TAVOHelpViewer(std::move(topic));
    current() = viewer;
    layout->addWidget(new TAVOThemeRoot(viewer));
    w->show();
    // raise and activateWindow also bring an already visible window to the front.
    w->raise();
    w->activateWindow();
}

QWidget* window() { return shell(); }

TAVOHelpViewer* viewer() { return current(); }

}  // namespace TAVOHelpWindow

}  // namespace orv

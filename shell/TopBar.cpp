/*
 * Builds the window's top bar as one horizontal row. From left it holds the badge, a two-row
 * wordmark with the project line and a clickable maker link, a divider and one tab per workspace,
 * then the export badge, theme dots, zoom control and help button. Sizes are worked out in points
 * and turned into pixels by zoomedSize, and painting first maps the painter into points, so the
 * bar follows interface zoom. TopBar keeps the wordmark and tabs in step with EditorModel through
 * its project, dirty and workspace signals. A tab click only calls setWorkspace on the model, and
 * tab highlights are set only by refreshTabs.
 */
#include "shell/TopBar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "chromekit/ChromeFocus.h"
#include "chromekit/ChromeSymbols.h"
#include "chromekit/ChromeZoom.h"
#include "editor/EditorModel.h"
#include "shell/HelpWindow.h"
#include "registry/Shortcuts.h"
#include "widgets/DropShadow.h"
#include "widgets/OrbButton.h"
#include "widgets/OrvanelBadge.h"
#include "widgets/TAPaint.h"
#include "widgets/TAVOKitHost.h"
#include "widgets/TAVOThemeCommands.h"
#include "widgets/ZoomControl.h"

namespace orv {

using namespace tapaint;

namespace TopBarRules {

// Symbol names for ChromeSymbols::draw; a workspace not listed gets an empty name.
QString tabSymbol(Workspace workspace) {
    switch (workspace) {
    case Workspace::edit: return QStringLiteral("film");
    case Workspace::color: return QStringLiteral("paintpalette");
    case Workspace::audio: return QStringLiteral("slider.horizontal");
    case Workspace::captions: return QStringLiteral("captions.bubble");
    case Workspace::deliver: return QStringLiteral("paperplane");
    }
    return {};
}

// Only the first letter keeps its case: a text "COLOR" gives "C" plus "olor", so "Color
// workspace".
QString tabToolTip(Workspace workspace) {
    const QString raw = QString::fromLatin1(text(workspace).data(), static_cast<qsizetype>(text(workspace).size()));
    return raw.left(1) + raw.mid(1).toLower() + QStringLiteral(" workspace");
}

// A dirty project gets a trailing bullet: "Trailer" becomes "Trailer •".
QString projectLine(const QString& name, bool dirty) { return dirty ? name + QStringLiteral(" •") : name; }

// Reads the help key's display text at the moment of the call; TopBar calls this once, when it
// builds the help button.
QString helpToolTip() { return QStringLiteral("TAVO Orvanel Help (") + Shortcuts::display(KeyAction::help) + u')'; }

}  // namespace TopBarRules

namespace {

TextStyle wordStyle() { return {22, QFont::Black, TextStyle::Design::rounded, 0}; }
TextStyle projectStyle() { return {11, QFont::DemiBold, TextStyle::Design::rounded, 0}; }
TextStyle tavoStyle() { return {9, QFont::Black, TextStyle::Design::rounded, 1.5}; }
TextStyle linkStyle() { return {10, QFont::DemiBold, TextStyle::Design::rounded, 0}; }
TextStyle tabStyle() { return {11.5, QFont::Black, TextStyle::Design::rounded, 1.0}; }

const QString wordText = QStringLiteral("Orvanel");
const QString tavoText = QStringLiteral("TAVO");
const QString linkText = QStringLiteral("Tavolan Software Online");

// Gaps and paddings in points, scaled along with everything else by zoomedSize.
constexpr double tavoPadX = 7, tavoPadY = 2, rowGap = 6, rowsGap = 1;
constexpr double tabPadX = 12, tabPadY = 7, tabGap = 5, tabSymbolPt = 11;

// A thin vertical rule between the wordmark and the tabs.
class BarDivider : public QWidget {
public:
    // Lets clicks pass through to the bar behind it.
    BarDivider() { setAttribute(Qt::WA_TransparentForMouseEvents); }
    QSize sizeHint() const override { return zoomedSize(this, {1, 34}); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QRectF r = paintInPoints(p, this);
        // The rule is one point wide, so starting it half a point left of the centre keeps it
        // centred at any zoom.
        p.fillRect(QRectF(r.center().x() - 0.5, r.top(), 1, r.height()), white(0.14));
    }
};

}  // namespace

// ---- WorkspaceTab ----------------------------------------------------------

WorkspaceTab::WorkspaceTab(Workspace workspace, QWidget* parent) : QAbstractButton(parent), workspace_(workspace) {
    // The label is the enum's text as it stands; only the tooltip and accessible name are
    // re-cased.
    setText(QString::fromLatin1(orv::text(workspace).data(), static_cast<qsizetype>(orv::text(workspace).size())));
    setToolTip(TopBarRules::tabToolTip(workspace));
    setAccessibleName(TopBarRules::tabToolTip(workspace));
    setCursor(Qt::PointingHandCursor);
    // Focus comes by Tab only, so clicking a tab does not take focus away from the widget that had
    // it.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The focus ring is a capsule around the tab's own rectangle, drawn in the theme's accent.
    ChromeFocus::attach(
        this, FocusKey::press, [](const QRectF& own) { return FocusOutline{AnyInsettableShape(CapsuleShape{}), own}; },
        TAVOKitHost::accent);
}

void WorkspaceTab::setSelected(bool selected) {
    // Repaints only on a real change, so refreshTabs can set every tab on every workspace change.
    if (selected_ == selected) return;
    selected_ = selected;
    update();
}

// The symbol and the text sit side by side with tabGap between them; the height is the taller of
// the two.
QSizeF WorkspaceTab::labelSize() const {
    const QSizeF t = textSize(text(), tabStyle());
    const double glyph = ChromeSymbols::glyphSize(tabSymbolPt);
    return {glyph + tabGap + t.width(), std::max(glyph, t.height())};
}

QSize WorkspaceTab::sizeHint() const {
    const QSizeF label = labelSize();
    // A 60×14-point label gives 84×28 points before zoom.
    return zoomedSize(this, {label.width() + 2 * tabPadX, label.height() + 2 * tabPadY});
}

void WorkspaceTab::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = paintInPoints(p, this);
    const TAKitTheme theme = TAVOKitHost::theme();
    if (selected_) {
        p.fillPath(shape(r, std::nullopt), topToBottom(r, {theme.accent, withOpacity(theme.accent, 0.55)}));
        innerBorder(p, r, std::nullopt, 1, white(0.4));
    }
    // The pressed tab's symbol and text are drawn at 75% opacity; the selection fill above is
    // already painted at full strength.
    if (isDown()) p.setOpacity(0.75);
    const QColor ink = selected_ ? QColor(Qt::white) : theme.dim;
    const QSizeF label = labelSize();
    // The symbol-and-text block is centred horizontally; the text then takes the rest of the
    // width, left-aligned after the symbol.
    double x = r.center().x() - label.width() / 2;
    const double glyph = ChromeSymbols::glyphSize(tabSymbolPt);
    ChromeSymbols::draw(p, QRectF(x, r.center().y() - glyph / 2, glyph, glyph), TopBarRules::tabSymbol(workspace_), ink,
                        tabSymbolPt, true);
    x += glyph + tabGap;
    p.setFont(tabStyle().font());
    p.setPen(ink);
    p.drawText(QRectF(x, r.top(), r.right() - x, r.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               text());
}

// ---- Wordmark --------------------------------------------------------------

Wordmark::Wordmark(std::function<void()> openLink, QWidget* parent) : QWidget(parent), openLink_(std::move(openLink)) {
    // Tracking delivers move events without a held button, so the cursor can change over the link.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void Wordmark::setProjectLine(const QString& line) {
    if (projectLine_ == line) return;
    projectLine_ = line;
    // A new line changes the width, so the layout is asked to measure the wordmark again.
    updateGeometry();
    update();
}

namespace {
// Measured afresh on every paint, size query and mouse event. Row 1 holds the word and the project
// line; row 2 holds the TAVO capsule (the text grown by its padding) and the link.
struct WordmarkMetrics {
    QSizeF word, project, tavo, link;
    double row1, row2;
    static WordmarkMetrics of(const QString& projectLine) {
        WordmarkMetrics m;
        m.word = textSize(wordText, wordStyle());
        m.project = textSize(projectLine, projectStyle());
        m.tavo = textSize(tavoText, tavoStyle()).grownBy({tavoPadX, tavoPadY, tavoPadX, tavoPadY});
        m.link = textSize(linkText, linkStyle());
        m.row1 = std::max(m.word.height(), m.project.height());
        m.row2 = std::max(m.tavo.height(), m.link.height());
        return m;
    }
};
}  // namespace

QRectF Wordmark::linkRect() const {
    const WordmarkMetrics mm = WordmarkMetrics::of(projectLine_);
    // The link sits after the capsule and rowGap, centred in row 2; painting and hit tests both
    // use this rectangle, so they agree.
    const double y = mm.row1 + rowsGap + (mm.row2 - mm.link.height()) / 2;
    return {mm.tavo.width() + rowGap, y, mm.link.width(), mm.link.height()};
}

QSize Wordmark::sizeHint() const {
    const WordmarkMetrics mm = WordmarkMetrics::of(projectLine_);
    // The width is the wider of the two rows; the height is both rows plus rowsGap.
    const double width = std::max(mm.word.width() + rowGap + mm.project.width(), mm.tavo.width() + rowGap + mm.link.width());
    return zoomedSize(this, {width, mm.row1 + rowsGap + mm.row2});
}

void Wordmark::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintInPoints(p, this);
    const TAKitTheme theme = TAVOKitHost::theme();
    const WordmarkMetrics mm = WordmarkMetrics::of(projectLine_);

    // Row 1 on a common baseline: the word in a white-to-grey gradient, then the project line.
    const QFont word = wordStyle().font();
    // Centres the word's height in row 1; the project line is drawn on the same baseline.
    const double baseline = QFontMetricsF(word).ascent() + (mm.row1 - mm.word.height()) / 2;
    QPainterPath path;
    // Drawn as a path so the gradient can fill the glyphs.
    path.addText(QPointF(0, baseline), word, wordText);
    const QRectF wordBox(0, 0, mm.word.width(), mm.row1);
    p.fillPath(path, topToBottom(wordBox, {Qt::white, grey(0.72)}));
    p.setFont(projectStyle().font());
    p.setPen(theme.dim);
    p.drawText(QPointF(mm.word.width() + rowGap, baseline), projectLine_);

    // Row 2: the "TAVO" capsule and the maker's link, centred on one line.
    const double top2 = mm.row1 + rowsGap;
    // The capsule is centred vertically in row 2, like the link.
    const QRectF capsule(0, top2 + (mm.row2 - mm.tavo.height()) / 2, mm.tavo.width(), mm.tavo.height());
    p.fillPath(shape(capsule, std::nullopt), topToBottom(capsule, {theme.accent, withOpacity(theme.accent, 0.6)}));
    p.setFont(tavoStyle().font());
    p.setPen(Qt::white);
    p.drawText(capsule, Qt::AlignCenter | Qt::TextSingleLine, tavoText);
    p.setFont(linkStyle().font());
    p.setPen(theme.dim);
    p.drawText(linkRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, linkText);
}

void Wordmark::mouseMoveEvent(QMouseEvent* event) {
    // Event positions are in pixels; toPoints maps them into the point space of linkRect.
    setCursor(linkRect().contains(toPoints(this, event->position())) ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void Wordmark::mouseReleaseEvent(QMouseEvent* event) {
    // Opens only on a left-button release over the link, and only when a callback was given.
    if (event->button() == Qt::LeftButton && linkRect().contains(toPoints(this, event->position())) && openLink_)
        openLink_();
}

// ---- TopBar ----------------------------------------------------------------

TopBar::TopBar(EditorModel& m, RenderQueue& queue, QWidget* parent) : QWidget(parent), m_(m) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    // Spacing 14 and margins 14, 8, 14, 8, given in points like the rest of the bar.
    followLayoutPoints(this, row, 14, QMarginsF(14, 8, 14, 8));

    row->addWidget(new OrvanelBadge(42), 0, Qt::AlignVCenter);
    // The link opens through the model's host with the credit address, not directly from the
    // widget.
    wordmark_ = new Wordmark([this] { m_.host().openWebAddress(TAVOKitHost::creditURL().toString().toStdString()); });
    row->addWidget(wordmark_, 0, Qt::AlignVCenter);
    row->addWidget(new BarDivider, 0, Qt::AlignVCenter);

    auto* tabs = new QWidget;
    auto* tabRow = new QHBoxLayout(tabs);
    followLayoutPoints(tabs, tabRow, 4, {});
    // One tab per entry of the workspace text table, in the table's order; tabs_ keeps them for
    // refreshTabs.
    for (const auto& [workspace, name] : EnumTexts<Workspace>::table) {
        auto* tab = new WorkspaceTab(workspace);
        // Each tab's lambda keeps its own copy of the workspace taken from the loop.
        connect(tab, &QAbstractButton::clicked, this, [this, w = workspace] { chooseTab(w); });
        tabRow->addWidget(tab, 0, Qt::AlignVCenter);
        tabs_.push_back(tab);
    }
    row->addWidget(tabs, 0, Qt::AlignVCenter);
    // The stretch pushes the remaining controls to the right end.
    row->addStretch(1);

    // Clicking the export badge switches to the deliver workspace.
    badge_ = new ExportBadgeSlot(queue, [this] { m_.setWorkspace(Workspace::deliver); });
    row->addWidget(badge_, 0, Qt::AlignVCenter);
    row->addWidget(new ThemeDots, 0, Qt::AlignVCenter);
    row->addWidget(new ZoomControl, 0, Qt::AlignVCenter);
    help_ = new OrbButton(QStringLiteral("questionmark"), 30, false, std::nullopt, TopBarRules::helpToolTip(),
                          [] { TAVOHelpWindow::showWindow(QStringLiteral("start")); });
    row->addWidget(help_, 0, Qt::AlignVCenter);

    // The shadow is drawn outside the bar, with more room below (16) for its 4-point downward
    // offset.
    DropShadow::attach(this, QMarginsF(12, 12, 12, 16), [](QPainter& p, const QRectF& owner) {
        dropShadow(p, QStringLiteral("topbar"), shape(owner, radius), black(0.5), 10, QPointF(0, 4));
    });

    connect(&m_, &EditorModel::projectChanged, this, &TopBar::refreshProject);
    connect(&m_, &EditorModel::dirtyChanged, this, &TopBar::refreshProject);
    connect(&m_, &EditorModel::workspaceChanged, this, &TopBar::refreshTabs);
    // Run once here so the bar shows the current project and workspace before any signal arrives.
    refreshProject();
    refreshTabs();
}

QWidget* TopBar::exportBadge() const { return badge_->badge(); }

void TopBar::refreshProject() {
    wordmark_->setProjectLine(TopBarRules::projectLine(QString::fromStdString(m_.project().name), m_.dirty()));
}

void TopBar::refreshTabs() {
    // Each tab is highlighted exactly when it matches the model's current workspace.
    for (WorkspaceTab* tab : tabs_) tab->setSelected(tab->workspace() == m_.workspace());
}

void TopBar::chooseTab(Workspace workspace) {
    m_.setWorkspace(workspace);
    // Entering the color workspace refreshes the scopes 0.2 seconds later rather than at once.
    if (workspace == Workspace::color) {
        // If the model is destroyed before the delayed call runs, the QPointer is null and the
        // update is skipped.
        QPointer<EditorModel> model(&m_);
        m_.scheduler().after(0.2, [model] {
            if (model) model->updateScopes();
        });
    }
}

void TopBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = paintInPoints(p, this);
    const TAKitTheme theme = TAVOKitHost::theme();
    p.fillPath(shape(r, radius), topToBottom(r, {theme.panelTop, theme.panelBottom}));
    // The border runs from light at the top to dark at the bottom, over the panel gradient filled
    // just before.
    QLinearGradient edge = topToBottom(r, {white(0.45), black(0.5)});
    innerBorder(p, r, radius, 1, edge);
}

}  // namespace orv

/*
 * Builds the timeline toolbar and the sequence switcher that sits above the track headers. The
 * toolbar is one row: tool orbs, the snapping and linked-selection toggles, four edit-action orbs,
 * a status label centred between two stretches, then the zoom slider and a Fit pill. Its buttons
 * only send requests to EditorModel. Their lit state, the status text and the slider position come
 * back through refresh, which runs on each of five model signals. Fit writes both the shared zoom
 * and this panel's own scroll. SequenceCrumb paints the active sequence's name with a chevron and
 * builds a fresh menu of all sequences each time a click or key opens it.
 */
#include "views/timeline/TimelineToolbar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include "chromekit/ChromeFocus.h"
#include "chromekit/ChromeZoom.h"
#include "editor/EditorModel.h"
#include "views/timeline/TimelineActions.h"
#include "views/timeline/TimelineState.h"
#include "views/timeline/TimelineTools.h"
#include "widgets/OrbButton.h"
#include "widgets/PillButton.h"
#include "widgets/SliderRow.h"
#include "widgets/TAPaint.h"
#include "widgets/TAVOKitHost.h"
#include "widgets/ThemedLabel.h"

namespace orv {

namespace {

// Side of every orb in points, passed to each OrbButton below.
constexpr double orbSize = 26;

// A thin vertical rule in a frame 20 points high.
class ToolbarDivider : public QWidget {
public:
    explicit ToolbarDivider(QWidget* parent) : QWidget(parent) {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // The size is set again on each interface zoom change, so the rule stays 1 by 20 points at
        // any zoom.
        followChromeZoom(this, [this](double) { setFixedSize(zoomedSize(this, {1, 20})); });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // paintInPoints gives the frame in points; the whole 1-point-wide rect is filled, so the
        // rule's look depends only on that fixed size.
        const QRectF r = paintInPoints(p, this);
        p.fillRect(r, tapaint::white(0.15));
    }
};

}  // namespace

TimelineToolbar::TimelineToolbar(EditorModel& m, TimelineState& st, QWidget* parent)
    : QWidget(parent), m_(m), st_(st) {
    auto* row = new QHBoxLayout(this);
    followLayoutPoints(this, row, 6, QMarginsF());
    row->setAlignment(Qt::AlignVCenter);
    // The lambdas below capture the model pointer, not the toolbar, since they act only on the
    // model.
    EditorModel* model = &m;

    // tools_ is indexed in toolButtons() order; refresh walks the same list again to pair orb i
    // with tool i, so that order must not change between calls.
    const auto tools = timelinetools::toolButtons();
    for (std::size_t i = 0; i < tools.size(); ++i) {
        const Tool tool = tools[i].tool;
        // Each orb captures its Tool by value; a click only sets the model's tool, and the orb
        // lights when toolChanged reaches refresh.
        tools_[i] = new OrbButton(tools[i].symbol, orbSize, false, std::nullopt, tools[i].help,
                                  [model, tool] { model->setTool(tool); }, this);
        row->addWidget(tools_[i]);
    }
    row->addWidget(new ToolbarDivider(this));
    // Each toggle reads the model's flag at click time and sends its negation; its orb is lit by
    // refresh after the change signal, not by the click.
    snapping_ = new OrbButton(QStringLiteral("scope"), orbSize, false, std::nullopt, timelinetools::snappingHelp(),
                              [model] { model->setSnapping(!model->snapping()); }, this);
    linked_ = new OrbButton(QStringLiteral("link"), orbSize, false, std::nullopt, timelinetools::linkedSelectionHelp(),
                            [model] { model->setLinkedSelection(!model->linkedSelection()); }, this);
    row->addWidget(snapping_);
    row->addWidget(linked_);
    row->addWidget(new ToolbarDivider(this));
    // These four orbs have no on state: refresh never touches them.
    bladeAll_ = new OrbButton(QStringLiteral("scissors.badge.ellipsis"), orbSize, false, std::nullopt,
                              timelinetools::bladeAllHelp(), [model] { timelineactions::bladeAllAtPlayhead(*model); }, this);
    marker_ = new OrbButton(QStringLiteral("bookmark.fill"), orbSize, false, std::nullopt, timelinetools::addMarkerHelp(),
                            [model] { timelineactions::addMarker(*model); }, this);
    insert_ = new OrbButton(QStringLiteral("arrow.right.to.line.compact"), orbSize, false, std::nullopt,
                            timelinetools::insertHelp(), [model] { timelineactions::insertEdit(*model); }, this);
    overwrite_ = new OrbButton(QStringLiteral("square.stack.3d.down.forward"), orbSize, false, std::nullopt,
                               timelinetools::overwriteHelp(), [model] { timelineactions::overwriteEdit(*model); }, this);
    for (OrbButton* orb : {bladeAll_, marker_, insert_, overwrite_}) row->addWidget(orb);

    // The stretches on both sides centre the status label between the edit orbs and the zoom
    // controls.
    row->addStretch(1);
    status_ = new ThemedLabel(QString(), tapaint::TextStyle{11, QFont::Medium, tapaint::TextStyle::Design::rounded},
                              ThemeRole::dim, this);
    row->addWidget(status_);
    row->addStretch(1);

    row->addWidget(new SymbolView(QStringLiteral("minus.magnifyingglass"), 11, false, ThemeRole::dim, this));
    // The slider runs on its own scale from sliderMinimum to sliderMaximum; sliderValue and
    // zoomForSlider convert between that scale and pixels per frame.
    slider_ = new TASlider(SliderScale::make(timelinetools::sliderMinimum(), timelinetools::sliderMaximum(), std::nullopt),
                           timelinetools::sliderValue(m.pixelsPerFrame()), this);
    slider_->setToolTip(tapaint::plainToolTip(timelinetools::zoomSliderHelp()));
    slider_->setAccessibleName(timelinetools::zoomSliderHelp());
    // Fixed 130 points wide, set again on each interface zoom change.
    followChromeZoom(slider_, [this](double) { slider_->setFixedWidth(zoomedLength(slider_, 130)); });
    // A moved slider sets the model's zoom; pixelsPerFrameChanged then reaches refresh, which sets
    // the slider to the value converted back from the model.
    connect(slider_, &TASlider::moved, this,
            [model](double value) { model->setPixelsPerFrame(timelinetools::zoomForSlider(value)); });
    row->addWidget(slider_);
    row->addWidget(new SymbolView(QStringLiteral("plus.magnifyingglass"), 11, false, ThemeRole::dim, this));
    fit_ = new PillButton(QStringLiteral("Fit"), QStringLiteral("arrow.left.and.right"), false, timelinetools::fitHelp(),
                          [this] { fit(); }, this);
    row->addWidget(fit_);

    for (auto signal : {&EditorModel::toolChanged, &EditorModel::snappingChanged, &EditorModel::linkedSelectionChanged,
                        &EditorModel::statusChanged, &EditorModel::pixelsPerFrameChanged})
        connect(&m, signal, this, &TimelineToolbar::refresh);
    // One refresh now, so the controls match the model before any signal arrives.
    refresh();
}

void TimelineToolbar::refresh() {
    const auto tools = timelinetools::toolButtons();
    for (std::size_t i = 0; i < tools.size(); ++i) tools_[i]->setOn(m_.tool() == tools[i].tool);
    snapping_->setOn(m_.snapping());
    linked_->setOn(m_.linkedSelection());
    status_->setText(QString::fromStdString(m_.status()));
    // The zoom can also change from Fit or elsewhere in the editor, so the slider is pulled back
    // to the model's value on every refresh.
    slider_->setValue(timelinetools::sliderValue(m_.pixelsPerFrame()));
}

void TimelineToolbar::fit() {
    // Picks the zoom that fits the active sequence's duration into the panel's visible width, then
    // scrolls to frame 0 so the sequence starts at the left edge; setScroll emits scrollChanged
    // only when the scroll was not already 0.
    m_.setPixelsPerFrame(timelinetools::fitZoom(m_.project().active().duration(), st_.width));
    st_.setScroll(0);
}

SequenceCrumb::SequenceCrumb(EditorModel& m, QWidget* parent) : QWidget(parent), m_(m) {
    setToolTip(tapaint::plainToolTip(timelinetools::crumbHelp()));
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QStringLiteral("Sequence"));
    // Tab reaches the crumb, but a click does not take focus; the click opens the menu instead.
    setFocusPolicy(Qt::TabFocus);
    // Reached by Tab it is ringed round its name; Space and Return open its menu.
    ChromeFocus::attach(
        this, FocusKey::press,
        [](const QRectF& own) {
            // The ring is inset 4 points at the sides and 3 at top and bottom of the crumb's own
            // rect.
            return FocusOutline{AnyInsettableShape(RoundedRectShape{6, 0}), own.adjusted(4, 3, -4, -3)};
        },
        TAVOKitHost::accent);
    // headerWidth wide: the ruler to its right then starts at the same x as the scroll bar, which
    // the panel indents by headerWidth.
    followChromeZoom(this, [this](double) { setFixedSize(zoomedSize(this, {timeline::headerWidth, 26})); });
    // Repainted on any project change, since the active sequence or its name may have changed.
    connect(&m, &EditorModel::projectChanged, this, qOverload<>(&QWidget::update));
}

QSize SequenceCrumb::sizeHint() const { return zoomedSize(this, {timeline::headerWidth, 26}); }

void SequenceCrumb::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRectF r = paintInPoints(p, this).adjusted(6, 0, -6, 0);
    p.setRenderHint(QPainter::Antialiasing, true);
    const TAKitTheme theme = TAVOKitHost::theme();
    const QFont font = tapaint::TextStyle{11, QFont::Bold, tapaint::TextStyle::Design::rounded}.font();
    const QFontMetricsF metrics(font);
    // The menu's indicator: a small chevron after the name.
    constexpr double chevron = 7;
    // The name is elided to leave room for the chevron and its 4-point gap; if r is 108 points
    // wide, the text may take up to 108 − 7 − 4 = 97 points.
    const QString name = metrics.elidedText(QString::fromStdString(m_.project().active().name), Qt::ElideRight,
                                            r.width() - chevron - 4);
    p.setFont(font);
    p.setPen(theme.text);
    p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, name);
    // The chevron starts 4 points after the name as drawn, possibly elided, so it follows short
    // names instead of sitting at the right edge.
    const double x = r.left() + metrics.horizontalAdvance(name) + 4;
    const double y = r.center().y();
    p.setPen(QPen(theme.dim, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Three points make a V 7 points wide, from 1.5 above the centre line down to 2 below it.
    p.drawPolyline(QPolygonF({QPointF(x, y - 1.5), QPointF(x + chevron / 2, y + 2), QPointF(x + chevron, y - 1.5)}));
}

// Built anew on each open, so it lists the current sequences; each item captures the sequence id
// rather than its position, and a check mark prefixes the active one.
std::unique_ptr<QMenu> SequenceCrumb::makeMenu() {
    auto menu = std::make_unique<QMenu>(this);
    EditorModel* model = &m_;
    const Project& project = m_.project();
    const Uuid active = project.active().id;
    for (const OrvSequence& seq : project.sequences) {
        // A menu reads "&" as a mnemonic mark; a name is plain text.
        const QString name = QString::fromStdString(seq.name).replace(QLatin1Char('&'), QStringLiteral("&&"));
        const Uuid id = seq.id;
        menu->addAction(seq.id == active ? QStringLiteral("✓ ") + name : name,
                        [model, id] { timelineactions::openSequence(*model, id); });
    }
    menu->addSeparator();
    // This item opens the new-sequence sheet through the model; no sequence is made here.
    menu->addAction(QStringLiteral("New Sequence…"), [model] { model->setSheet(SheetKind::newSequence); });
    return menu;
}

void SequenceCrumb::mousePressEvent(QMouseEvent* event) {
    // Only the left button opens the menu; exec waits until it closes, then the unique_ptr deletes
    // it.
    if (event->button() != Qt::LeftButton) return;
    const auto menu = makeMenu();
    // The menu opens below the crumb's bottom-left corner.
    menu->exec(mapToGlobal(QPoint(0, height())));
}

void SequenceCrumb::keyPressEvent(QKeyEvent* event) {
    // Space, Return or Enter with no modifier other than the keypad flag open the menu; any other
    // key goes on to QWidget's handling.
    const bool press = event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!press || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Shown without waiting, as a pop-up picker's: the keys go on to the menu.
    QMenu* menu = makeMenu().release();
    // The unique_ptr gives up ownership because popup returns at once; WA_DeleteOnClose deletes
    // the menu when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(mapToGlobal(QPoint(0, height())));
    // The open sequence's item is the active one: the arrows start from it.
    for (QAction* action : menu->actions())
        if (action->text().startsWith(QStringLiteral("✓ "))) menu->setActiveAction(action);
}

}  // namespace orv

/*
 * Paints and drives the track header column. Every paint, hit test, tooltip and menu recomputes
 * the layouts from the panel geometry through TrackHeaderRules, so each matches the current
 * project and zoom. A mouse click counts only when it is released over the control it was pressed
 * on, and then runs the rules' click. Invisible TrackHeaderStop buttons cover every control for
 * keyboard use; placeStops reuses, adds or deletes them whenever the zoom or the project changes.
 * Rows whose track is missing from the active sequence are skipped throughout.
 */
#include "views/timeline/TrackHeaders.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include "chromekit/ChromeFocus.h"
#include "chromekit/ChromeSymbols.h"
#include "chromekit/ChromeZoom.h"
#include "editor/EditorModel.h"
#include "views/timeline/TimelineActions.h"
#include "views/timeline/TimelineState.h"
#include "widgets/TAPaint.h"
#include "widgets/TAVOKitHost.h"

namespace orv {

using tapaint::black;
using tapaint::white;

namespace {

// The name in the badge: heavy rounded 11 pt, shrunk to at most 60 % before it is cut.
void drawName(QPainter& p, const QRectF& badge, const QString& name, const QColor& colour) {
    tapaint::TextStyle style{trackheader::nameSizePt, QFont::Black, tapaint::TextStyle::Design::rounded};
    // The name is measured at the full 11 points first, then nameSize picks a size from that
    // width, and elision happens at the shrunk size. So only a name still too wide at 60 % loses
    // its end.
    style.sizePt = nameSize(QFontMetricsF(style.font()).horizontalAdvance(name));
    const QFont font = style.font();
    const QFontMetricsF metrics(font);
    const QString shown = metrics.elidedText(name, Qt::ElideRight, badge.width());
    p.setFont(font);
    p.setPen(colour);
    p.drawText(badge, Qt::AlignCenter | Qt::TextSingleLine, shown);
}

}  // namespace

TrackHeaderStop::TrackHeaderStop(QWidget* parent) : QAbstractButton(parent) {
    // The column receives every mouse press, so the stop is reached only by Tab focus and fires
    // clicked from the keyboard.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::TabFocus);
    ChromeFocus::attach(
        this, FocusKey::press,
        ChromeFocus::roundedOutline(6),
        TAVOKitHost::accent);
}

void TrackHeaderStop::setControl(TrackRef track, HeaderControl control, const QString& help) {
    track_ = track;
    control_ = control;
    // The help text becomes the accessible name, matching the tooltip the column shows for the
    // same control.
    setAccessibleName(help);
}

void TrackHeaderStop::paintEvent(QPaintEvent*) {}

TrackHeaders::TrackHeaders(EditorModel& m, TimelineState& st, QWidget* parent) : QWidget(parent), m_(m), st_(st) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    // On each zoom change the column's pixel width follows the header width in points, and the
    // stops move to their new pixel rectangles.
    followChromeZoom(this, [this](double) {
        setFixedWidth(zoomedLength(this, timeline::headerWidth));
        placeStops();
    });
    connect(&m, &EditorModel::projectChanged, this, &TrackHeaders::placeStops);
    placeStops();
}

void TrackHeaders::placeStops() {
    const OrvSequence& seq = m_.project().active();
    // Stops are matched to controls by position: the nth control reuses the nth stop. A video row
    // plus an audio row thus need 3 + 4 = 7 stops.
    std::size_t placed = 0;
    for (const HeaderLayout& l : layouts()) {
        const Track* track = seq.track(l.row.ref);
        if (!track) continue;
        std::vector<std::pair<HeaderControl, QRectF>> controls{{HeaderControl::target, l.badge}};
        controls.insert(controls.end(), l.buttons.begin(), l.buttons.end());
        for (const auto& [control, rect] : controls) {
            if (placed == stops_.size()) {
                auto* stop = new TrackHeaderStop(this);
                connect(stop, &QAbstractButton::clicked, this,
                        [this, stop] { click(m_, stop->track(), stop->control()); });
                // Made later than the rest of the window, the stops keep the headers' order.
                if (!stops_.empty()) QWidget::setTabOrder(stops_.back(), stop);
                stops_.push_back(stop);
            }
            TrackHeaderStop* stop = stops_[placed++];
            stop->setControl(l.row.ref, control,
                             control == HeaderControl::target ? targetHelp() : buttonLook(control, *track).help);
            stop->setGeometry(toPixels(this, rect));
            stop->show();
        }
    }
    // Stops left over beyond the controls now present, for example after a track is removed, are
    // deleted from the end.
    while (stops_.size() > placed) {
        TrackHeaderStop* gone = stops_.back();
        stops_.pop_back();
        gone->hide();  // a focused stop hands the focus back first
        delete gone;
    }
}

std::vector<HeaderLayout> TrackHeaders::layouts() const { return headerLayouts(panelGeometry(m_, st_)); }

QSize TrackHeaders::sizeHint() const {
    return zoomedSize(this, {timeline::headerWidth, panelGeometry(m_, st_).contentHeight()});
}

void TrackHeaders::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintInPoints(p, this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const TAKitTheme theme = TAVOKitHost::theme();
    const OrvSequence& seq = m_.project().active();
    for (const HeaderLayout& l : layouts()) {
        const Track* track = seq.track(l.row.ref);
        if (!track) continue;
        p.fillPath(tapaint::shape(l.frame, 10), black(0.28));
        tapaint::innerBorder(p, l.frame, 10, 1, white(0.10));
        const bool target = isTarget(m_, l.row.ref);
        // Only the target badge takes its kind's clip colour and a white name; the others get a
        // dark fill and the theme's dim colour.
        const QColor fill = !target ? black(0.35) : l.row.ref.kind == TrackKind::video ? OV::clipVideo() : OV::clipAudio();
        p.fillPath(tapaint::shape(l.badge, 7), fill);
        drawName(p, l.badge, QString::fromStdString(track->name), target ? QColor(Qt::white) : theme.dim);
        for (const auto& [control, rect] : l.buttons) {
            const HeaderButtonLook look = buttonLook(control, *track);
            ChromeSymbols::draw(p, rect, look.symbol, look.on ? look.tint : theme.dim, 11, true);
        }
    }
}

std::optional<std::pair<TrackRef, HeaderControl>> TrackHeaders::controlAt(QPointF pixels) const {
    const auto all = layouts();
    // Events give pixels while the layouts are in points, so the position is converted before the
    // hit test, and the row index is mapped back to its track reference.
    const auto hit = headerControlAt(all, toPoints(this, pixels));
    if (!hit) return std::nullopt;
    return std::pair{all[hit->first].row.ref, hit->second};
}

void TrackHeaders::mousePressEvent(QMouseEvent* event) {
    pressed_.reset();
    // Every press clears any pending one, so a right press between a left press and its release
    // cancels the click.
    if (event->button() == Qt::LeftButton) pressed_ = controlAt(event->position());
}

void TrackHeaders::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressed_) return;
    const auto pressed = *pressed_;
    pressed_.reset();
    // For example, pressing a row's mute and releasing over its lock, or off the headers, does
    // nothing.
    if (controlAt(event->position()) == pressed) click(m_, pressed.first, pressed.second);
}

bool TrackHeaders::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const auto at = controlAt(help->pos());
        const Track* track = at ? m_.project().active().track(at->first) : nullptr;
        // Off every control, or over a row whose track is gone, any tooltip is hidden. Returning
        // true keeps the base class from handling the event.
        if (!track) {
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        const QString text = at->second == HeaderControl::target ? targetHelp() : buttonLook(at->second, *track).help;
        QToolTip::showText(help->globalPos(), tapaint::plainToolTip(text), this);
        return true;
    }
    return QWidget::event(event);
}

std::unique_ptr<QMenu> TrackHeaders::makeContextMenu(QPointF point) {
    const auto all = layouts();
    for (const HeaderLayout& l : all) {
        if (!l.frame.contains(point)) continue;
        // The menu is parented to the column and returned as a unique_ptr. Its actions capture the
        // model pointer and the track reference by value, so they do not depend on the layouts
        // after the menu opens.
        auto menu = std::make_unique<QMenu>(this);
        EditorModel* model = &m_;
        const TrackRef ref = l.row.ref;
        menu->addAction(QStringLiteral("Add Video Track"), [model] { timelineactions::addTrack(*model, TrackKind::video); });
        menu->addAction(QStringLiteral("Add Audio Track"), [model] { timelineactions::addTrack(*model, TrackKind::audio); });
        menu->addAction(QStringLiteral("Remove This Track (if empty)"),
                        [model, ref] { timelineactions::removeEmptyTrack(*model, ref); });
        return menu;
    }
    return nullptr;
}

void TrackHeaders::contextMenuEvent(QContextMenuEvent* event) {
    // exec blocks until the menu closes, and the unique_ptr then deletes it.
    if (const auto menu = makeContextMenu(toPoints(this, event->pos()))) menu->exec(event->globalPos());
}

}  // namespace orv

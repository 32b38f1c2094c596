#pragma once
// Keyboard focus on painted controls. A control that takes focus names the
// keys it acts on and the outline its ring follows; while it holds focus that
// came from the keyboard (Tab, Shift+Tab, a mnemonic) and its window is the
// active one, a ring in the theme's accent lies 2 to 4 points outside that
// outline, edged on both sides by 1 point of a light or dark tone that stands
// out from the theme's window and panels, so the ring is seen whatever the
// accent. Focus from a click or given by the program draws no ring, as the
// desktop's own controls do. Qt clips a widget to its rectangle, so the ring
// is painted by an overlay stacked above the control, in the nearest ancestor
// with room for it above any dimmed group (a graphics effect), so a dimmed
// control keeps a full-strength ring.
// A control reached by the keyboard inside scrolled views scrolls each of
// them the least that shows it with its ring whole.
// A button showing its ring also clicks on Return and Enter, as on Space.
// A window may name a home for its focus (the timeline): where the focus
// goes back, without a ring, when the user lets go of a control (Escape) or
// the focused control goes away.
// Lengths in points, drawn at the control's zoom. Main thread only.
#include "chromekit/ChromeButtonStyle.h"
#include "chromekit/Rgb.h"

#include <QColor>
#include <QFlags>
#include <QRectF>

#include <functional>
#include <vector>

class QPainter;
class QWidget;

namespace orv {

class ChromeTheme;

// The shape a ring follows and where it lies, in the control's points.
struct FocusOutline {
    AnyInsettableShape shape;
    QRectF rect;
};

// The keys a focused control acts on itself, ahead of the window's own
// single-key shortcuts.
enum class FocusKey {
    press = 0x1,    // Space, Return, Enter: a button's click
    arrows = 0x2,   // the four arrows: a value control's steps
    homeEnd = 0x4,  // Home and End: a slider's ends
};
Q_DECLARE_FLAGS(FocusKeys, FocusKey)
Q_DECLARE_OPERATORS_FOR_FLAGS(FocusKeys)

namespace ChromeFocus {

inline constexpr double ringGapPt = 2;
inline constexpr double ringWidthPt = 2;
inline constexpr double ringEdgePt = 1;

// The ring's contrasting edge on `surfaces` (the colours it may lie on): of
// white and near-black, the one whose lowest WCAG contrast against them is
// the higher. Plain value; any thread.
RGB ringEdge(const std::vector<RGB>& surfaces);
// The colours a ring lies on in `theme`: its base and its window and panel shades.
std::vector<RGB> ringSurfaces(const ChromeTheme& theme);

// The ring's centre line: the outline grown by gap + width / 2.
QPainterPath ringPath(const FocusOutline& outline);
// The one look of keyboard focus: ringWidthPt of `accent` along ringPath,
// with ringEdgePt of `edge` on each side.
void paintRing(QPainter& p, const FocusOutline& outline, const QColor& accent, const QColor& edge);

// An outline for a ring lying just inside `own`, for a control whose edges
// meet its panel's (a ring outside would be cut): `own` less the ring's gap
// and width, its corners rounded by `radiusPt`.
FocusOutline insideOutline(const QRectF& own, double radiusPt);

// The control's outline for its own rectangle in points.
using Outline = std::function<FocusOutline(const QRectF& controlPt)>;
// The outline of a control whose shape is its whole rectangle, its corners rounded by `radiusPt`.
Outline roundedOutline(double radiusPt);
// The ring's colour; none: the accent of chromeTheme(control).
using Accent = std::function<QColor()>;

// `control` shows its ring through an overlay. `focusSource`: the widget that
// actually takes the focus when it is not the control itself (the text field
// of a search field); none: the control.
void attach(QWidget* control, FocusKeys keys, Outline outline, Accent accent = {}, QWidget* focusSource = nullptr);
// The outline moved without the control moving (a slider's handle): redraw the ring.
void outlineChanged(QWidget* control);

// Whether the control shows its ring now: it has focus from the keyboard,
// it is enabled and its window is active.
bool showsRing(const QWidget* control);
// Whether `focused` (the application's focus widget) acts on this key press
// itself: it shows its ring and the key is one of its keys (Ctrl and Meta
// never are).
bool takesKey(const QWidget* focused, int key, Qt::KeyboardModifiers modifiers);

// `home` is where the focus of its window goes back to while it is shown
// (several may be named; the first shown one is taken). Forgotten when deleted.
void setHome(QWidget* home);
// The shown, enabled home of `window`; null when it shows none.
QWidget* home(const QWidget* window);
// Gives the focus of `window` to its home (as the program does: no ring; a
// home focused with its ring keeps the focus without it), or
// takes it from the focused control when there is no home shown, so that
// the keys go to the window itself.
void returnHome(QWidget* window);

}  // namespace ChromeFocus
}  // namespace orv

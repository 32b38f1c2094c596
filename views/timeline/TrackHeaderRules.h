#pragma once
// The track headers' rules without widgets: where each header, its target
// badge and its small buttons sit for the panel's rows, what each button
// shows, and what a click on it does through the controller.
// Lengths in points from the top-left of the header column. Main thread only
// (the actions reach the controller; the layout is a pure function).
#include <QColor>
#include <QRectF>
#include <QString>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "model/Project.h"
#include "views/timeline/TimelineGeometry.h"

namespace orv {

class EditorModel;

namespace trackheader {
inline constexpr double width = 128;        // of one header; the column is 132
inline constexpr double inset = 6;          // left and right inside a header
inline constexpr double badgeWidth = 44;
inline constexpr double badgeHeight = 22;
inline constexpr double buttonSize = 20;
inline constexpr double spacing = 4;
inline constexpr double nameSizePt = 11;
inline constexpr double minNameScale = 0.6;  // a long name shrinks this far before it is cut
}  // namespace trackheader

enum class HeaderControl { target, hide, mute, solo, lock };

struct HeaderLayout {
    TLRow row;
    QRectF frame;  // the header: 128 wide, row height - 3 high, at the row's y
    QRectF badge;
    std::vector<std::pair<HeaderControl, QRectF>> buttons;  // left to right
};

std::vector<HeaderLayout> headerLayouts(const TLGeometry& geo);

// The control under a point: the row's index in the layouts and the control.
std::optional<std::pair<std::size_t, HeaderControl>> headerControlAt(const std::vector<HeaderLayout>& layouts,
                                                                     QPointF point);

// How a small button looks for its track's state.
struct HeaderButtonLook {
    QString symbol;
    QColor tint;  // while on; the theme's dim colour while off
    QString help;
    bool on = false;
};
HeaderButtonLook buttonLook(HeaderControl control, const Track& track);
QString targetHelp();

// The undo step a button's flip records ("Hide Track", "Mute Track", "Solo
// Track", "Lock Track"); none for the target badge.
std::optional<std::string> undoName(HeaderControl control);

// A click: the badge makes the row's track the target (no undo step); a
// button flips its field of the row's track as one undo step (only hiding a
// video track rebuilds the composition; the others renew the sound mix).
void click(EditorModel& m, TrackRef track, HeaderControl control);

bool isTarget(const EditorModel& m, TrackRef track);

// The name's type size in the badge: 11 points, shrunk so that a text
// `widthAt11` points wide fits the badge, but never below 60 % (then it is cut).
double nameSize(double widthAt11);

}  // namespace orv

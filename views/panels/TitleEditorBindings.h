#pragma once
// What the title editor writes, without widgets: one write path (`set`) that
// changes the TitleSpec of the clip with that id only while the clip still
// shows a title, the texts that depend on the style, the font family list and
// one setter per control with its undo name and coalescing rule. The controls
// read the title settings they were given (the Inspector gives a fresh one after every
// change of the project).
// Main thread (the controller's), except families(), which any thread may call.
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <string>

#include "model/Project.h"

namespace orv {

class EditorModel;

namespace TitleEditorBindings {

// Applies `change` to a copy of the clip's title and stores it back as the
// clip's title source, one EditorModel::updateClip under `undoName` (rebuild
// on). A clip that is gone or shows no title is left exactly as it is.
void set(EditorModel& m, const Uuid& clipID, const std::string& undoName, bool coalesce,
         const std::function<void(TitleSpec&)>& change);

// The installed font families, sorted by their bytes (case-sensitive, no
// locale); built once, on first use, and kept for the process.
const QStringList& families();

// What the style changes: the caption above the text, the second line's
// placeholder, the text editor's height (points) and whether the bar
// controls are shown.
struct StyleTexts {
    QString caption;
    QString placeholder;
    double editorHeightPt = 44;
    bool barControls = false;
    friend bool operator==(const StyleTexts&, const StyleTexts&) = default;
};
StyleTexts textsFor(TitleStyle style);

inline constexpr double sizeLower = 20;
inline constexpr double sizeUpper = 240;

void setStyle(EditorModel& m, const Uuid& clipID, TitleStyle style);             // "Title Style"
void setText(EditorModel& m, const Uuid& clipID, const std::string& text);       // "Title Text", coalescing
void setSubtitle(EditorModel& m, const Uuid& clipID, const std::string& text);   // "Title Text", coalescing
void setFont(EditorModel& m, const Uuid& clipID, const std::string& family);     // "Title Font"
void setSize(EditorModel& m, const Uuid& clipID, double points);                 // "Title Size", coalescing
// Text colour: stored opaque. None (the picked colour could not be converted)
// keeps the colour the title has.
void setColor(EditorModel& m, const Uuid& clipID, std::optional<RGBA> picked);     // "Title Color", coalescing
// Bar colour: keeps its alpha. None keeps the bar colour the title has.
void setBarColor(EditorModel& m, const Uuid& clipID, std::optional<RGBA> picked);  // "Bar Color", coalescing
void setShowBar(EditorModel& m, const Uuid& clipID, bool on);                    // "Title Bar"
void setShadow(EditorModel& m, const Uuid& clipID, bool on);                     // "Title Shadow"

}  // namespace TitleEditorBindings

}  // namespace orv

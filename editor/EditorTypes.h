#pragma once
// The editor's interface state as small values: the workspace shown, the
// timeline tool, the viewer that transport commands act on, the sheet and the
// alert the main view presents. Values; any thread.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "model/EnumText.h"
#include "model/Uuid.h"

namespace orv {

enum class Workspace { edit, color, audio, captions, deliver };
template <> struct EnumTexts<Workspace> {
    static constexpr std::array<std::pair<Workspace, std::string_view>, 5> table{{
        {Workspace::edit, "EDIT"}, {Workspace::color, "COLOR"}, {Workspace::audio, "AUDIO"},
        {Workspace::captions, "CAPTIONS"}, {Workspace::deliver, "DELIVER"}}};
};

enum class Tool { select, blade, ripple, roll, slip, slide, trim };
template <> struct EnumTexts<Tool> {
    static constexpr std::array<std::pair<Tool, std::string_view>, 7> table{{
        {Tool::select, "Select"}, {Tool::blade, "Blade"}, {Tool::ripple, "Ripple"}, {Tool::roll, "Roll"},
        {Tool::slip, "Slip"}, {Tool::slide, "Slide"}, {Tool::trim, "Trim"}}};
};

// The tool's single-key shortcut on the timeline.
constexpr char shortcutKey(Tool tool) {
    switch (tool) {
    case Tool::select: return 'A';
    case Tool::blade: return 'B';
    case Tool::ripple: return 'R';
    case Tool::roll: return 'N';
    case Tool::slip: return 'Y';
    case Tool::slide: return 'U';
    case Tool::trim: return 'T';
    }
    return 'A';
}

enum class ViewerFocus { source, program };
template <> struct EnumTexts<ViewerFocus> {
    static constexpr std::array<std::pair<ViewerFocus, std::string_view>, 2> table{{
        {ViewerFocus::source, "source"}, {ViewerFocus::program, "program"}}};
};

enum class SheetKind { newSequence, recovery, pasteAttributes, relink, about };
template <> struct EnumTexts<SheetKind> {
    static constexpr std::array<std::pair<SheetKind, std::string_view>, 5> table{{
        {SheetKind::newSequence, "newSequence"}, {SheetKind::recovery, "recovery"},
        {SheetKind::pasteAttributes, "pasteAttributes"}, {SheetKind::relink, "relink"}, {SheetKind::about, "about"}}};
};

// The marker palette in its order: a Marker's `color` is an index into it
// (the interface draws entry color mod 6).
enum class MarkerColor : std::int64_t { yellow, red, green, cyan, orange, pink };
constexpr std::int64_t markerColorIndex(MarkerColor color) { return static_cast<std::int64_t>(color); }

// One alert: a title and a message, shown with a single "OK" button. A fresh
// id makes two alerts with the same texts distinct.
struct AlertInfo {
    Uuid id = Uuid::make();
    std::string title;
    std::string message;

    static AlertInfo make(std::string title, std::string message) {
        return AlertInfo{Uuid::make(), std::move(title), std::move(message)};
    }
    friend bool operator==(const AlertInfo&, const AlertInfo&) = default;
};

}  // namespace orv

#pragma once
// Loading a `.cube` look-up table onto one clip's grade (the colour
// controls' "LUT…" button): the open panel, reading and parsing, a copy kept
// in the "LUTs" support folder, the parsed table handed to the shared LUT
// library, and one undoable edit "Apply LUT". Main thread (the controller's);
// the only structure it shares with render threads, the LUT library, is
// written under that library's lock.
#include <filesystem>
#include <string>
#include <string_view>

#include "model/Uuid.h"

namespace orv {

class EditorModel;

namespace LUTLoading {

inline constexpr const char* panelMessage = "Choose a .cube LUT (3D or 1D)";
inline constexpr const char* alertTitle = "Could not load the LUT";

// Where a table read from `chosen` (its bytes `bytes`) is kept: the file of
// the same name in `folder` when it holds exactly these bytes, else a new
// file "name 2.cube", "name 3.cube" … written atomically, so a path, once
// stored in a grade, always means the table the user saw. Returns `chosen`
// itself when no copy can be made.
std::filesystem::path keepCopy(const std::filesystem::path& chosen, std::string_view bytes,
                               const std::filesystem::path& folder);

// The whole action for the clip `clipID`: cancelling the panel does nothing;
// a file that cannot be read or parsed raises the alert "Could not load the
// LUT" with the reason and changes nothing; otherwise the copy's path and an
// amount of 1 become the clip's LUT ("Apply LUT", not coalesced, rebuilt).
void loadLUT(EditorModel& m, const Uuid& clipID);

}  // namespace LUTLoading

}  // namespace orv

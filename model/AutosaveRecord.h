#pragma once
// One autosave file's content (the "Autosave" support folder).
#include <optional>
#include <string>

#include "model/Project.h"

namespace orv {

// The project as held in memory (no relative paths computed), the path of its
// project file (absent if never saved) and when the record was written.
struct AutosaveRecord {
    Project project;
    std::optional<std::string> originalPath;
    Date saved;
    friend bool operator==(const AutosaveRecord&, const AutosaveRecord&) = default;
};

}  // namespace orv

/*
 * Combines the controller's active sequence and zoom with one panel's own scroll into drawing
 * geometry.
 */
#include "views/timeline/TimelineState.h"

#include "editor/EditorModel.h"

namespace orv {

TLGeometry panelGeometry(const EditorModel& m, const TimelineState& st) {
    return TLGeometry::make(m.project().active(), m.pixelsPerFrame(), st.scroll());
}

}  // namespace orv

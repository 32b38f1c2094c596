/*
 * Binds caption panel actions to the EditorModel. CaptionListBindings handles list-wide commands
 * and the sequence's caption style, CaptionRowBindings acts on one caption through its id; getters
 * read the active sequence on every call, and every change goes through editSeq with a named undo
 * step, delegating the caption rules to CaptionRules.
 */
#include "views/panels/CaptionBindings.h"

#include "editor/EditorModel.h"
#include "views/panels/CaptionRules.h"

namespace orv {

// ---- list ----

void CaptionListBindings::transcribe() { m_.transcribe(); }
void CaptionListBindings::importSRT() { m_.importSRT(); }
void CaptionListBindings::exportSRT() { m_.exportSRT(); }

void CaptionListBindings::add() {
    // The playhead is read before the edit and captured by value, so the caption goes where the
    // playhead was when add was called.
    const std::int64_t playhead = m_.playhead();
    m_.editSeq("Add Caption", false, true, [playhead](OrvSequence& s) { CaptionRules::addCaption(s, playhead); });
}

// Read from the active sequence each time, so the value always reflects the latest edit or undo.
bool CaptionListBindings::burnIn() const { return m_.project().active().captionStyle.burnIn; }
bool CaptionListBindings::box() const { return m_.project().active().captionStyle.box; }
double CaptionListBindings::size() const { return m_.project().active().captionStyle.size; }

void CaptionListBindings::setBurnIn(bool on) {
    m_.editSeq("Burn-in Captions", false, true, [on](OrvSequence& s) { s.captionStyle.burnIn = on; });
}

void CaptionListBindings::setBox(bool on) {
    m_.editSeq("Caption Box", false, true, [on](OrvSequence& s) { s.captionStyle.box = on; });
}

// direction picks whether the size steps up or down; canStep decides whether a further step
// exists.
void CaptionListBindings::stepSize(int direction) {
    const double current = size();
    // When no step is possible nothing is edited, so no undo step is recorded.
    if (!CaptionRules::canStep(current, direction)) return;
    const double next = CaptionRules::steppedSize(current, direction);
    m_.editSeq("Caption Size", true, true, [next](OrvSequence& s) { s.captionStyle.size = next; });
}

// ---- row ----

std::string CaptionRowBindings::text() const { return CaptionRules::liveText(m_.project().active(), c_.id); }

void CaptionRowBindings::setText(const std::string& text) {
    // The caption is found by id inside the edit, not through the row's copy of it.
    m_.editSeq("Edit Caption", true, true,
               [id = c_.id, &text](OrvSequence& s) { CaptionRules::setText(s, id, text); });
}

void CaptionRowBindings::nudge(std::int64_t startFrames, std::int64_t endFrames) {
    m_.editSeq("Nudge Caption", true, true, [id = c_.id, startFrames, endFrames](OrvSequence& s) {
        CaptionRules::nudge(s, id, startFrames, endFrames);
    });
}

void CaptionRowBindings::remove() {
    m_.editSeq("Delete Caption", false, true, [id = c_.id](OrvSequence& s) { CaptionRules::remove(s, id); });
}

// Seeks to the start held in the row's own copy of the caption, not the live sequence.
void CaptionRowBindings::seekToStart() { m_.setPlayhead(c_.start); }

}  // namespace orv

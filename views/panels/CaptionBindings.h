#pragma once
// What the caption list's and caption rows' controls do, as plain objects
// over the editor controller: each control is one call here, and each edit is
// one named step of the controller's editSeq on the active sequence (rebuild
// on, so burnt-in captions follow). The widgets only show and forward.
// Main thread (the controller's); the controller outlives them.
#include <cstdint>
#include <string>

#include "model/Project.h"

namespace orv {

class EditorModel;

class CaptionListBindings {
public:
    explicit CaptionListBindings(EditorModel& m) : m_(m) {}

    // The controller's drivers.
    void transcribe();
    void importSRT();
    void exportSRT();
    // "Add Caption": "New caption" at the playhead, two seconds long.
    void add();

    // The look of the whole sequence, read live from the active sequence.
    bool burnIn() const;
    bool box() const;
    double size() const;
    void setBurnIn(bool on);  // "Burn-in Captions"
    void setBox(bool on);     // "Caption Box"
    // "Caption Size" (coalesced): one step of 2 up (+1) or down (-1), within 20 ... 120.
    void stepSize(int direction);

private:
    EditorModel& m_;
};

// One row's controls, addressed to its caption by id: a caption that has gone
// makes every edit change nothing.
class CaptionRowBindings {
public:
    CaptionRowBindings(EditorModel& m, const Caption& c) : m_(m), c_(c) {}

    const Caption& caption() const { return c_; }
    // The text of the first caption with the row's id in the live sequence.
    std::string text() const;
    void setText(const std::string& text);  // "Edit Caption" (coalesced), as typed
    // "Nudge Caption" (coalesced): see CaptionRules::nudge.
    void nudge(std::int64_t startFrames, std::int64_t endFrames);
    void remove();  // "Delete Caption"
    // The start button: the playhead to the caption's first frame.
    void seekToStart();

private:
    EditorModel& m_;
    Caption c_;
};

}  // namespace orv

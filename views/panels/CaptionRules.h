#pragma once
// The caption list's rules as plain functions over the active sequence's
// values: the caption "Add" makes, the one-frame nudges, the caption under
// the playhead that the list follows, and the texts the list shows. No
// widgets; any thread (they touch only their arguments).
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

#include "model/Project.h"

namespace orv::CaptionRules {

// Frames per second rounded to the nearest whole number, halves away from
// zero (29.97 → 30, 23.976 → 24); at least 1, so a new caption never has no length.
std::int64_t roundedFPS(const FrameRate& rate);

// "Add": a caption "New caption" from `playhead` for two seconds of whole
// frames, appended and then sorted by start with a stable sort (so it comes
// after a caption that starts on the same frame). Nothing is clamped to the
// sequence. Returns the new caption's id.
Uuid addCaption(OrvSequence& seq, std::int64_t playhead);
inline const std::string newCaptionText = "New caption";

// The first caption with `id` gets the text; false when there is none.
bool setText(OrvSequence& seq, const Uuid& id, const std::string& text);
// Moves the first caption with `id` by `startFrames` and `endFrames` (each
// -1, 0 or +1 from the buttons): the start stays within 0 ... end - 1 and the
// end at least one frame after the start. Never re-sorts the list.
void nudge(OrvSequence& seq, const Uuid& id, std::int64_t startFrames, std::int64_t endFrames);
// Removes every caption with `id`.
void remove(OrvSequence& seq, const Uuid& id);
// The text of the first caption with `id`, empty when there is none.
std::string liveText(const OrvSequence& seq, const Uuid& id);

// The row is current while start <= playhead < end.
inline bool isCurrent(const Caption& c, std::int64_t playhead) { return c.start <= playhead && playhead < c.end; }
// The list's index of the first caption under the playhead (the one the list centres).
std::optional<std::size_t> followIndex(const SharedList<Caption>& captions, std::int64_t playhead);

// The size stepper: 20 ... 120 in steps of 2; the label shows the size
// truncated towards zero ("Size 47" for 47.5).
inline constexpr double minSize = 20;
inline constexpr double maxSize = 120;
inline constexpr double sizeStep = 2;
QString sizeLabel(double size);
// The value one step up (+1) or down (-1), held to the range.
double steppedSize(double size, int direction);
// Whether the step can still move the value.
bool canStep(double size, int direction);

// The count in the header ("12").
QString countText(std::size_t count);

inline const QString emptyText = QStringLiteral(
    "Press Transcribe to write captions from the sequence's speech, or Import SRT. Captions stay editable; burn "
    "them in, or export an .srt file for YouTube and Facebook.");
// The Transcribe button's help; recognition runs on the machine itself.
inline const QString transcribeHelp =
    QStringLiteral("Turn the sequence's speech into captions — on this computer, nothing is uploaded");

}  // namespace orv::CaptionRules

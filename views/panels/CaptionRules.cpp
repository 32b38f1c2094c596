/*
 * Edits and reads the active sequence's captions by id, and maps the size stepper's values to
 * labels. Lookups go through indexOf, which returns the first match, so with duplicate ids only
 * the first is edited, while remove drops them all.
 */
#include "views/panels/CaptionRules.h"

#include <algorithm>
#include <cmath>

#include "model/Numeric.h"

namespace orv::CaptionRules {

namespace {

// Linear scan; the first caption with the id wins.
std::optional<std::size_t> indexOf(const OrvSequence& seq, const Uuid& id) {
    for (std::size_t i = 0; i < seq.captions.size(); ++i)
        if (seq.captions[i].id == id) return i;
    return std::nullopt;
}

}  // namespace

std::int64_t roundedFPS(const FrameRate& rate) {
    // For example, 30000/1001 ≈ 29.97 rounds to 30; a rate under 0.5 fps rounds to 0 and is lifted
    // to 1.
    return std::max<std::int64_t>(roundHalfAway(static_cast<double>(rate.num) / static_cast<double>(rate.den)), 1);
}

Uuid addCaption(OrvSequence& seq, std::int64_t playhead) {
    Caption c;
    c.start = playhead;
    // Saturating, so a playhead near the int64 limit cannot overflow the end.
    c.end = addSaturating(playhead, 2 * roundedFPS(seq.rate));
    c.text = newCaptionText;
    const Uuid id = c.id;
    seq.captions.push_back(std::move(c));
    seq.captions.stableSort([](const Caption& a, const Caption& b) { return a.start < b.start; });
    return id;
}

bool setText(OrvSequence& seq, const Uuid& id, const std::string& text) {
    const auto index = indexOf(seq, id);
    if (!index) return false;
    // Writes only on a real change, so setting the same text leaves the list's storage as it was.
    if (seq.captions[*index].text != text) seq.captions.mut(*index).text = text;
    return true;
}

void nudge(OrvSequence& seq, const Uuid& id, std::int64_t startFrames, std::int64_t endFrames) {
    const auto index = indexOf(seq, id);
    if (!index) return;
    const Caption& c = seq.captions[*index];
    // Start 10, end 11, +1: min(11, 10) keeps 10, since the start may not reach the end; it also
    // never goes below 0.
    const std::int64_t start =
        std::max<std::int64_t>(0, std::min(addSaturating(c.start, startFrames), subtractSaturating(c.end, 1)));
    // Start 10, end 11, end -1: max(11, 10) keeps 11, so the caption always lasts at least one
    // frame.
    const std::int64_t end = std::max(addSaturating(start, 1), addSaturating(c.end, endFrames));
    if (start == c.start && end == c.end) return;  // keeps the list's storage shared: no step
    Caption& changed = seq.captions.mut(*index);
    changed.start = start;
    changed.end = end;
}

void remove(OrvSequence& seq, const Uuid& id) {
    seq.captions.eraseIf([&](const Caption& c) { return c.id == id; });
}

std::string liveText(const OrvSequence& seq, const Uuid& id) {
    const auto index = indexOf(seq, id);
    return index ? seq.captions[*index].text : std::string();
}

std::optional<std::size_t> followIndex(const SharedList<Caption>& captions, std::int64_t playhead) {
    for (std::size_t i = 0; i < captions.size(); ++i)
        if (isCurrent(captions[i], playhead)) return i;
    return std::nullopt;
}

QString sizeLabel(double size) { return QStringLiteral("Size ") + QString::number(truncToInt64(size)); }

double steppedSize(double size, int direction) {
    // A NaN size steps to the minimum; canStep reports true for NaN so the stepper can bring it
    // into range.
    if (std::isnan(size)) return minSize;
    return std::clamp(size + (direction > 0 ? sizeStep : -sizeStep), minSize, maxSize);
}

bool canStep(double size, int direction) {
    if (std::isnan(size)) return true;
    return direction > 0 ? size < maxSize : size > minSize;
}

QString countText(std::size_t count) { return QString::number(static_cast<qulonglong>(count)); }

}  // namespace orv::CaptionRules

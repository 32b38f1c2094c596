/*
 * Collects the composition track ids a layer tree needs, and converts frame numbers to composition
 * times with overflow checks.
 */
#include "engine/RenderPlan.h"

#include <limits>

namespace orv {

namespace {

void appendTrackIDs(const LayerItem* item, std::vector<std::int32_t>& out) {
    // Walks the tree depth-first: the item's own id comes first, then each entry in order, with
    // outgoing before incoming. Null items are skipped and ids of 0 are not added.
    if (!item) return;
    if (item->trackID != 0) out.push_back(item->trackID);
    const auto* group = item->kind.as<LayerKind::Group>();
    if (!group) return;
    for (const RenderEntry& entry : group->entries) {
        if (const auto* layer = entry.as<RenderEntry::Layer>()) {
            appendTrackIDs(layer->item.get(), out);
        } else if (const auto* window = entry.as<RenderEntry::TransitionWindow>()) {
            appendTrackIDs(window->outgoing.get(), out);
            appendTrackIDs(window->incoming.get(), out);
        }
    }
}

}  // namespace

std::vector<std::int32_t> LayerItem::allTrackIDs() const {
    std::vector<std::int32_t> ids;
    appendTrackIDs(this, ids);
    return ids;
}

std::optional<media::MediaTime> compositionTime(std::int64_t frame, const FrameRate& rate) {
    // A MediaTime timescale is 32-bit, so a num above INT32_MAX is rejected rather than truncated.
    if (rate.num <= 0 || rate.num > std::numeric_limits<std::int32_t>::max() || rate.den <= 0) return std::nullopt;
    std::int64_t value = 0;
    // Example: frame 90 at 30000/1001 gives value 90090 and timescale 30000, which is 3.003 s.
    if (__builtin_mul_overflow(frame, rate.den, &value)) return std::nullopt;
    return media::MediaTime(value, static_cast<std::int32_t>(rate.num));
}

}  // namespace orv

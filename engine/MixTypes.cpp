#include "engine/MixTypes.h"

#include <algorithm>

#include "model/Numeric.h"

namespace orv {

PCMSourcePtr MixSources::mediaSource(const MediaItem& item, const std::function<bool()>& stop) const {
    if (media) return media(item);
    std::optional<std::string> problem;
    PCMSourcePtr found = AudioCache::shared().source(item.path, &problem, stop);
    if (problem && notStored) notStored(item, *problem);
    return found;
}

namespace Mixer {

std::int64_t samplePosition(FrameRate rate, std::int64_t frames) {
    return roundHalfAway(static_cast<double>(rate.den) * static_cast<double>(frames) / static_cast<double>(rate.num) *
                         static_cast<double>(sampleRate));
}

std::int64_t sampleCount(const OrvSequence& seq) {
    // A rate that is not positive has no sound (and must not ask for an endless buffer).
    if (seq.rate.num <= 0 || seq.rate.den <= 0) return 0;
    return samplePosition(seq.rate, std::max<std::int64_t>(seq.duration(), 1));
}

}  // namespace Mixer

}  // namespace orv

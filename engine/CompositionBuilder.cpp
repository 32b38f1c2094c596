/*
 * Turns a sequence into a playable composition. EntryMaker walks the video tracks, nested
 * sequences recursively, into render entries. Each drawn clip becomes one layer widened by
 * transition handles, and each touching next clip with a transition in adds a transition window.
 * Media layers get their source tracks placed through the shared TrackAllocator. instructions cuts
 * the timeline at every top-level entry boundary. build adds the base movie, video settings and,
 * when asked, stem sound tracks and their mix, polling a cancel check that ends the build by
 * exception.
 */
#include "engine/CompositionBuilder.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <unordered_map>
#include <utility>

#include "engine/MediaPlacement.h"
#include "engine/OrvCompositor.h"
#include "model/Numeric.h"
#include "platform/media/MediaError.h"
#include "platform/media/StillImage.h"

namespace orv {

namespace {

// A cancelled build leaves by throwing, so each caller up the chain simply stops.
void stopIfCancelled(const BuildCancelCheck& cancelled) {
    if (cancelled && cancelled()) throw CompositionBuildCancelled();
}

// The clips of a track (sorted, never overlapping) that show in `region`,
// with the enabled clip on either side, which a transition may join to them.
std::pair<ClipList::const_iterator, ClipList::const_iterator> clipsAround(
    const ClipList& clips, const FrameWindow& region) {
    // The binary search needs the clips sorted and non-overlapping: first is the first clip ending
    // after region.lower, and last is the first clip starting at or after region.upper.
    auto first = std::partition_point(clips.begin(), clips.end(),
                                      [&](const Clip& clip) { return clip.end() <= region.lower; });
    auto last = std::partition_point(first, clips.end(), [&](const Clip& clip) { return clip.start < region.upper; });
    // Widens the range by one enabled clip on each side, stepping past disabled ones; e.g. clips
    // A, B (disabled), C with only C in the region: first moves back past B to A.
    while (first != clips.begin())
        if ((--first)->enabled) break;
    while (last != clips.end())
        if ((last++)->enabled) break;
    return {first, last};
}

// Transition halves: the smaller half lies before the cut, the larger after it.
std::int64_t halfBefore(std::int64_t frames) { return frames / 2; }
// For an odd length the extra frame goes after the cut: 5 frames give 2 before and 3 after.
std::int64_t halfAfter(std::int64_t frames) { return frames - frames / 2; }

// The render entries of a sequence and its nested sequences, placing the media
// of every layer as it goes. One per build.
class EntryMaker {
public:
    // With a region, the build's own tracks keep only the clips around it.
    EntryMaker(const Project& project, TrackAllocator& allocator, PlacementSettings settings,
               std::optional<FrameWindow> region, const BuildCancelCheck& cancelled)
        : project_(project), allocator_(allocator), settings_(settings), region_(region), cancelled_(cancelled) {}

    std::vector<RenderEntry> entries(const OrvSequence& seq, std::int64_t offset, const FrameWindow& window,
                                     int depth) {
        std::vector<RenderEntry> result;
        for (const Track& track : seq.video) {
            stopIfCancelled(cancelled_);
            // Muted video tracks add nothing, at the top level and in nested sequences alike.
            if (track.muted) continue;
            trackEntries(track, offset, window, depth, result);
        }
        return result;
    }

private:
    void trackEntries(const Track& track, std::int64_t offset, const FrameWindow& window, int depth,
                      std::vector<RenderEntry>& out) {
        std::vector<const Clip*> enabled;
        // Only the top level is trimmed to the region; nested sequences are limited by their
        // window instead.
        const auto [first, last] = depth == 0 && region_ ? clipsAround(track.clips, *region_)
                                                         : std::pair{track.clips.begin(), track.clips.end()};
        for (auto clip = first; clip != last; ++clip)
            if (clip->enabled) enabled.push_back(&*clip);

        // Pass 1: one layer item per clip that draws, with its transition handles.
        std::vector<LayerItemPtr> items;
        for (std::size_t i = 0; i < enabled.size(); ++i) {
            stopIfCancelled(cancelled_);
            const Clip& clip = *enabled[i];
            // Neighbours count only when they touch exactly; a gap means no transition.
            const Clip* previous = i > 0 && enabled[i - 1]->end() == clip.start ? enabled[i - 1] : nullptr;
            const Clip* next = i + 1 < enabled.size() && enabled[i + 1]->start == clip.end() ? enabled[i + 1] : nullptr;
            std::int64_t leadIn = 0;
            // Handle frames come from the neighbour: at most half the transition, and never the
            // neighbour's whole clip; e.g. a 9-frame transition after a 3-frame previous clip
            // gives min(4, 2) = 2.
            if (previous && clip.transitionIn)
                leadIn = std::min(halfBefore(clip.transitionIn->duration), previous->duration - 1);
            std::int64_t leadOut = 0;
            if (next && next->transitionIn)
                leadOut = std::min(halfAfter(next->transitionIn->duration), next->duration - 1);

            LayerKind kind;
            const MediaItem* media = nullptr;
            if (const Uuid* nestedID = clip.source.nestedID()) {
                // A nested clip beyond the depth or layer limit, or naming no sequence, is left
                // out entirely, not even as a transparent layer.
                const bool allowed = depth <= CompositionBuilder::maxNestingDepth &&
                                     nestedLayers_ < CompositionBuilder::nestedLayerLimit;
                const OrvSequence* nested = allowed ? project_.sequence(*nestedID) : nullptr;
                if (!nested) continue;
                // The nested window is the clip's span in outer frames intersected with the
                // caller's window; upper is held at least lower so the window is never inverted.
                const std::int64_t lower = std::max(addSaturating(offset, clip.start), window.lower);
                const std::int64_t upper = std::max(std::min(addSaturating(offset, clip.end()), window.upper), lower);
                // innerOffset maps nested frame 0 to outer frames; e.g. offset 100, clip start 10
                // and sourceIn 4 give 106.
                const std::int64_t innerOffset = subtractSaturating(addSaturating(offset, clip.start), clip.sourceIn);
                kind = LayerKind::group(entries(*nested, innerOffset, FrameWindow{lower, upper}, depth + 1),
                                        clip.sourceIn);
            } else if (const TitleSpec* title = clip.source.titleSpec()) {
                kind = LayerKind::title(*title);
            } else if (const RGBA* colour = clip.source.colorValue()) {
                kind = LayerKind::color(*colour);
            } else if (const Uuid* mediaID = clip.source.mediaID()) {
                media = project_.mediaItem(*mediaID);
                if (!media || !media->hasVideo) {
                    // Missing media or no picture: a transparent layer that still
                    // takes part in its neighbours' transitions.
                    auto item = std::make_shared<LayerItem>();
                    item->kind = LayerKind::color(RGBA{0, 0, 0, 0});
                    item->clip = clip;
                    // No lead-in or lead-out handles here, unlike the drawn layers below.
                    item->visFrom = item->plainFrom = clip.start;
                    item->visTo = item->plainTo = clip.end();
                    // Only layers inside nested sequences count toward nestedLayerLimit.
                    if (depth > 0) ++nestedLayers_;
                    items.push_back(std::move(item));
                    continue;
                }
                kind = media->kind == MediaKind::image ? LayerKind::still(media->path) : LayerKind::media(media->path);
            } else {
                continue;
            }

            auto item = std::make_shared<LayerItem>();
            item->kind = std::move(kind);
            item->clip = clip;
            // Both ranges start widened by the handles; pass 2 narrows plainFrom and plainTo.
            item->visFrom = item->plainFrom = subtractSaturating(clip.start, leadIn);
            item->visTo = item->plainTo = addSaturating(clip.end(), leadOut);
            // Only moving media is placed on tracks; stills keep just their path.
            if (media && item->kind.as<LayerKind::Media>())
                placeMedia(*item, *media, offset, window, allocator_, settings_);
            if (depth > 0) ++nestedLayers_;
            items.push_back(std::move(item));
        }

        // Pass 2: plain layers and the transition windows between touching items.
        for (std::size_t j = 0; j < items.size(); ++j) {
            LayerItem& item = *items[j];
            const Clip& clip = item.clip;
            // Touching is checked again on the items, because pass 1 may have dropped clips such
            // as unresolved nested ones.
            const LayerItemPtr previous = j > 0 && items[j - 1]->clip.end() == clip.start ? items[j - 1] : nullptr;
            const LayerItemPtr next = j + 1 < items.size() && items[j + 1]->clip.start == clip.end() ? items[j + 1] : nullptr;
            const bool incoming = previous && clip.transitionIn;
            const bool outgoing = next && next->clip.transitionIn;
            // With a transition in, the plain part starts after the transition's later half; e.g.
            // a 5-frame transition into a clip at 100 leaves it plain from 103.
            item.plainFrom = incoming
                                 ? addSaturating(clip.start, std::min(halfAfter(clip.transitionIn->duration), clip.duration - 1))
                                 : clip.start;
            std::int64_t outgoingHalf = 0;
            if (outgoing) outgoingHalf = std::min(halfBefore(next->clip.transitionIn->duration), clip.duration - 1);
            item.plainTo = outgoing ? subtractSaturating(clip.end(), outgoingHalf) : clip.end();
            // A clip wholly covered by its transitions draws no plain layer but still takes part
            // in them.
            if (item.plainFrom < item.plainTo) out.push_back(RenderEntry::layer(items[j]));
            if (outgoing) {
                const Transition& transition = *next->clip.transitionIn;
                // The window runs from this item's plain end to the incoming item's plainFrom, so
                // plain layers and windows tile the time around the cut.
                const std::int64_t to =
                    addSaturating(clip.end(), std::min(halfAfter(transition.duration), next->clip.duration - 1));
                out.push_back(RenderEntry::transition(items[j], next, transition, item.plainTo, to));
            }
        }
    }

    const Project& project_;
    TrackAllocator& allocator_;
    PlacementSettings settings_;
    std::optional<FrameWindow> region_;
    const BuildCancelCheck& cancelled_;
    std::int64_t nestedLayers_ = 0;  // layer items made inside nested sequences so far
};

// The unclamped frame range of a top-level entry and the track ids it needs.
struct EntrySpan {
    std::int64_t from = 0;
    std::int64_t to = 0;
    std::vector<std::int32_t> trackIDs;
};

// A transition window needs the tracks of both items it blends.
EntrySpan spanOf(const RenderEntry& entry) {
    EntrySpan span;
    if (const auto* layer = entry.as<RenderEntry::Layer>()) {
        span.from = layer->item->plainFrom;
        span.to = layer->item->plainTo;
        span.trackIDs = layer->item->allTrackIDs();
    } else if (const auto* window = entry.as<RenderEntry::TransitionWindow>()) {
        span.from = window->from;
        span.to = window->to;
        span.trackIDs = window->outgoing->allTrackIDs();
        const std::vector<std::int32_t> incoming = window->incoming->allTrackIDs();
        span.trackIDs.insert(span.trackIDs.end(), incoming.begin(), incoming.end());
    }
    return span;
}

// Cuts 0 ... frames into segments at every top-level entry end; each segment
// gets an instruction with the whole entry list and the tracks of the entries
// active in it.
std::vector<std::shared_ptr<const media::VideoCompositionInstruction>> instructions(const RenderPlanPtr& plan,
                                                                                    std::int64_t frames) {
    std::vector<EntrySpan> spans;
    spans.reserve(plan->entries.size());
    for (const RenderEntry& entry : plan->entries) spans.push_back(spanOf(entry));

    // 0 and frames are always boundaries, so there is at least one segment even with no entries.
    std::vector<std::int64_t> boundaries{0, frames};
    // Spans reaching before 0 or past the end are clamped, so the instructions cover exactly 0 ...
    // frames.
    const auto clamp = [frames](std::int64_t x) { return std::min(std::max<std::int64_t>(x, 0), frames); };
    for (const EntrySpan& span : spans) {
        boundaries.push_back(clamp(span.from));
        boundaries.push_back(clamp(span.to));
    }
    std::sort(boundaries.begin(), boundaries.end());
    boundaries.erase(std::unique(boundaries.begin(), boundaries.end()), boundaries.end());

    // Each entry adds its ids to the segments it overlaps, in entry order.
    const std::size_t segmentCount = boundaries.size() - 1;
    std::vector<std::vector<std::int32_t>> segmentIDs(segmentCount);
    for (const EntrySpan& span : spans) {
        if (span.trackIDs.empty()) continue;
        // The first segment whose end lies after the entry's start.
        std::size_t i = static_cast<std::size_t>(
            std::upper_bound(boundaries.begin() + 1, boundaries.end(), span.from) - (boundaries.begin() + 1));
        // For example, boundaries {0, 10, 20, 30} and a span 5 ... 20 start at segment 0 and add
        // their ids to segments 0 and 1.
        for (; i < segmentCount && boundaries[i] < span.to; ++i)
            if (span.from < boundaries[i + 1]) segmentIDs[i].insert(segmentIDs[i].end(), span.trackIDs.begin(), span.trackIDs.end());
    }

    std::vector<std::shared_ptr<const media::VideoCompositionInstruction>> result;
    result.reserve(segmentCount);
    for (std::size_t i = 0; i < segmentCount; ++i) {
        // checkTimeBase already tested the end frame, and every boundary lies between 0 and
        // frames.
        const media::MediaTimeRange range =
            media::MediaTimeRange::fromStartEnd(*compositionTime(boundaries[i], plan->rate),
                                                *compositionTime(boundaries[i + 1], plan->rate));
        result.push_back(OrvInstruction::make(range, plan, segmentIDs[i]));
    }
    return result;
}

int pixels(double size) {
    // Rounds half away from zero and clamps to 0 ... INT_MAX, so negative or huge sizes never
    // overflow the cast.
    return static_cast<int>(std::clamp<std::int64_t>(roundHalfAway(size), 0, std::numeric_limits<int>::max()));
}

// Marks every still of `entries` (nested ones too) whose file can be read
// now as one that must be drawn; `readable` keeps each path's answer.
void holdReadableStills(const std::vector<RenderEntry>& entries, std::unordered_map<std::string, bool>& readable) {
    auto hold = [&](const LayerItemPtr& item) {
        if (!item) return;
        if (auto* still = std::get_if<LayerKind::Still>(&item->kind.value)) {
            // try_emplace probes each path once per build; later stills with the same path reuse
            // the answer.
            auto [known, added] = readable.try_emplace(still->path, false);
            if (added) {
                try {
                    media::probeStill(still->path);
                    known->second = true;
                } catch (const media::MediaError&) {
                    // Missing already: drawn as nothing, as playback draws it.
                }
            }
            // An unreadable file leaves mustDraw false.
            still->mustDraw = known->second;
        } else if (const auto* group = item->kind.as<LayerKind::Group>()) {
            holdReadableStills(group->entries, readable);
        }
    };
    for (const RenderEntry& entry : entries) {
        if (const auto* layer = entry.as<RenderEntry::Layer>()) {
            hold(layer->item);
        } else if (const auto* window = entry.as<RenderEntry::TransitionWindow>()) {
            hold(window->outgoing);
            hold(window->incoming);
        }
    }
}

void checkTimeBase(const OrvSequence& seq, std::int64_t frames) {
    const FrameRate& rate = seq.rate;
    // The upper bound on num keeps 100 * num within a 32-bit timescale; e.g. 30000/1001 passes.
    const std::string text = std::to_string(rate.num) + "/" + std::to_string(rate.den);
    // Placement times use the timescale 100 * num.
    if (rate.num < 1 || rate.num > std::numeric_limits<std::int32_t>::max() / 100 || rate.den < 1)
        throw CompositionBuildError("The frame rate " + text + " of the sequence \"" + seq.name +
                                    "\" cannot be played or exported.");
    // Tested with the real length, so the instruction ranges built later can dereference
    // compositionTime.
    if (!compositionTime(frames, rate))
        throw CompositionBuildError("The sequence \"" + seq.name + "\" is too long to be played or exported.");
}

}  // namespace

AudioMix CompositionBuild::makeAudioMix(const OrvSequence& seq) const {
    // The copied pointer keeps the composition alive inside the callback; with no composition
    // every track is denied and the mix is empty.
    const std::shared_ptr<const media::Composition> held = composition;
    return orv::makeAudioMix(seq, audioTracks, [held](std::int32_t trackID) {
        return held && held->track(trackID) != nullptr;
    });
}

namespace CompositionBuilder {

CompositionBuild build(const Project& project, const OrvSequence& seq, const BuildOptions& options,
                       const BuildCancelCheck& cancelled) {
    // An empty sequence still builds as one frame.
    const std::int64_t frames = std::max<std::int64_t>(seq.duration(), 1);
    checkTimeBase(seq, frames);

    // The composition owns holds on its stem files, so they stay on disk for
    // as long as anything plays it.
    struct Holding {
        media::Composition composition;
        std::vector<std::shared_ptr<const void>> stemFiles;
    };
    auto holding = std::make_shared<Holding>();
    // Aliasing constructor: the composition pointer shares ownership of the whole Holding, so the
    // stem file holds live exactly as long as the composition.
    std::shared_ptr<media::Composition> composition(holding, &holding->composition);
    TrackAllocator allocator(*composition);
    FrameWindow window{0, frames};
    // The top-level window is the region clamped into 0 ... frames, while EntryMaker gets the
    // unclamped region to choose clips.
    if (options.region)
        window = FrameWindow{std::clamp(options.region->lower, std::int64_t{0}, frames),
                             std::clamp(options.region->upper, std::int64_t{0}, frames)};
    EntryMaker maker(project, allocator, PlacementSettings{seq.rate, options.useProxies}, options.region, cancelled);
    std::vector<RenderEntry> entries = maker.entries(seq, 0, window, 0);
    if (options.stillsMustDraw) {
        // One answer per path for the whole build, nested sequences included.
        std::unordered_map<std::string, bool> readable;
        holdReadableStills(entries, readable);
    }

    // The returned track id is not kept; a base movie that cannot be read adds no track and the
    // build goes on.
    BaseMovie::addBaseTrack(*composition, baseMovie(), frames, seq.rate);

    auto plan = std::make_shared<RenderPlan>();
    plan->canvas = Size{static_cast<double>(seq.width), static_cast<double>(seq.height)};
    // The output size defaults to the canvas size.
    plan->output = options.size.value_or(plan->canvas);
    plan->reframe = options.reframe;
    plan->rate = seq.rate;
    plan->entries = std::move(entries);
    plan->captions = seq.captions;
    plan->captionStyle = seq.captionStyle;
    plan->burnCaptions = options.burnCaptions.value_or(seq.captionStyle.burnIn);
    const RenderPlanPtr sharedPlan = plan;

    auto videoComposition = std::make_shared<media::VideoComposition>();
    videoComposition->instructions = instructions(sharedPlan, frames);
    // One frame lasts den / num seconds; checkTimeBase made num fit the 32-bit cast.
    videoComposition->frameDuration = media::MediaTime(seq.rate.den, static_cast<std::int32_t>(seq.rate.num));
    videoComposition->renderWidth = pixels(sharedPlan->output.width);
    videoComposition->renderHeight = pixels(sharedPlan->output.height);
    videoComposition->colorTags =
        media::ColorTags{media::ColorPrimaries::bt709, media::TransferFunction::bt709, media::YCbCrMatrix::bt709};
    videoComposition->compositor = std::make_shared<OrvCompositor>();

    CompositionBuild result;
    result.plan = sharedPlan;
    result.duration = frames;
    if (options.audio) {
        // The sound problem is returned in the build result; the cancel check is passed down as a
        // bool callback.
        result.soundProblem = addStemTracks(*composition, seq, project, frames, result.audioTracks, result.stems,
                                            [&cancelled] { return cancelled && cancelled(); });
        // Checked again after the stems, so a cancel during them returns no partial build.
        stopIfCancelled(cancelled);
        // The stem file holds are added to Holding, tying their lifetime to the composition.
        for (const auto& [track, stem] : result.stems) holding->stemFiles.push_back(stem.file);
    }
    result.composition = std::move(composition);
    result.videoComposition = std::move(videoComposition);
    // Made after the composition is stored, because makeAudioMix reads result.composition to drop
    // tracks it lacks.
    if (options.audio) result.audioMix = result.makeAudioMix(seq);
    return result;
}

}  // namespace CompositionBuilder

}  // namespace orv

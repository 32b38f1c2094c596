// Composition builds: render entries with transition windows and nesting,
// instructions tiling the time line, media tracks, stem sound tracks and the
// audio mix, and frames read back through the frame reader.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include <QColor>
#include <QImage>

#include "GuiTestSupport.h"
#include "engine/AssetCache.h"
#include "engine/CompositionBuilder.h"
#include "engine/FrameRenderer.h"
#include "engine/OrvCompositor.h"
#include "platform/media/MediaError.h"
#include "model/AppFolders.h"
#include "platform/media/CompositionFrameReader.h"
#include "platform/media/MediaWriter.h"

using namespace orv;
namespace fs = std::filesystem;

namespace {

// The support folder of the whole test program: the base movie's location is
// fixed by the first build of a process, so every test that builds points the
// support folder here, and it is removed when the program ends.
fs::path processFolder() { return fs::temp_directory_path() / ("orv-build-support-" + std::to_string(::getpid())); }

// Test-program environment whose TearDown runs once, after every test has finished, and deletes
// the whole per-process support folder together with the movies, stills and stems written under
// it.
class RemoveProcessFolder : public ::testing::Environment {
public:
    void TearDown() override {
        // The error_code overload of remove_all reports failure through this value instead of
        // throwing. A folder that was never created, or cannot be removed, therefore does not end
        // the run with an exception.
        std::error_code ignored;
        fs::remove_all(processFolder(), ignored);
    }
};
// Registration happens during static initialisation, before any test runs, and GoogleTest takes
// ownership of the environment. The pointer is kept only so the call has somewhere to go.
[[maybe_unused]] const auto* const removeProcessFolder = ::testing::AddGlobalTestEnvironment(new RemoveProcessFolder);

// Fixture for builds without real files. Each test gets a fresh Project, and the support folder is
// redirected for the length of that test only.
class BuildTest : public ::testing::Test {
protected:
    // Set before any build in the test, so whichever test builds first in this process fixes the
    // base movie inside the per-process folder.
    void SetUp() override { AppFolders::baseOverride() = processFolder() / "Support"; }
    // Clears the override so it does not carry over into code that runs after this fixture.
    void TearDown() override { AppFolders::baseOverride().reset(); }

    // Grows during a test: every call to build appends the sequence it is given. Tests also add
    // media items and nested sequences here before building.
    Project project;
    // Default options with audio switched off. Builds made with them produce no sound tracks, no
    // stems and no audio mix, as the sound tests check.
    BuildOptions silent = [] {
        BuildOptions options;
        options.audio = false;
        return options;
    }();

    // Appends the sequence and makes it active before building. Building the same sequence twice
    // therefore leaves two copies with the same id in project.sequences, as the muted-track test
    // does after changing one flag.
    CompositionBuild build(const OrvSequence& seq, BuildOptions options) {
        project.sequences.push_back(seq);
        project.activeSequenceID = seq.id;
        return CompositionBuilder::build(project, seq, options);
    }
    // Most tests need only the picture, so this overload builds with the silent options.
    CompositionBuild build(const OrvSequence& seq) { return build(seq, silent); }
};

// Makes an opaque red colour clip. With transitionFrames set, it gets an incoming crossfade of
// that many frames. Without it, transitionIn is left at its default.
Clip colourClip(std::string name, std::int64_t start, std::int64_t duration,
                std::optional<std::int64_t> transitionFrames = std::nullopt) {
    Clip clip;
    clip.name = std::move(name);
    clip.source = ClipSource::color(RGBA{1, 0, 0, 1});
    clip.start = start;
    clip.duration = duration;
    if (transitionFrames) clip.transitionIn = Transition{TransitionKind::crossfade, *transitionFrames, {}, Direction::left};
    return clip;
}

// Clips in v1 go on the first video track and clips in v2 on the second, in the order given. An
// empty v2 leaves the second track with no clips.
OrvSequence sequenceOf(std::vector<Clip> v1, std::vector<Clip> v2 = {}) {
    OrvSequence seq;
    for (Clip& clip : v1) seq.video[0].clips.push_back(clip);
    for (Clip& clip : v2) seq.video[1].clips.push_back(clip);
    return seq;
}

// Renders a span as "from..to". The end is exclusive, so "0..93" covers frames 0 through 92.
std::string range(std::int64_t from, std::int64_t to) { return std::to_string(from) + ".." + std::to_string(to); }

// "layer A 0..93", "transition A>B 93..108", in entry order.
std::vector<std::string> describe(const std::vector<RenderEntry>& entries) {
    // Layers print their plain span, the part drawn without a transition, and not their visible
    // span. For example, A prints 0..93 even though it is visible until 108.
    std::vector<std::string> out;
    for (const RenderEntry& entry : entries) {
        if (const auto* layer = entry.as<RenderEntry::Layer>()) {
            out.push_back("layer " + layer->item->clip.name + " " + range(layer->item->plainFrom, layer->item->plainTo));
        } else if (const auto* window = entry.as<RenderEntry::TransitionWindow>()) {
            // A window prints its outgoing and incoming clip names and its own from..to span. A
            // zero-length window, such as 100..100, is still listed.
            out.push_back("transition " + window->outgoing->clip.name + ">" + window->incoming->clip.name + " " +
                          range(window->from, window->to));
        }
    }
    return out;
}

// Rounds seconds times frames per second to the nearest frame. At 30000/1001 fps, an end of
// 10010/30000 s gives 10.0 and so frame 10, and the rounding absorbs floating-point error.
std::int64_t frameOf(const media::MediaTime& t, const FrameRate& rate) {
    return static_cast<std::int64_t>(std::llround(t.seconds() * rate.fps()));
}

// "0..93" per instruction, with its track ids when it has any: "0..30 [1 2]".
std::vector<std::string> describe(const media::VideoComposition& video, const FrameRate& rate) {
    std::vector<std::string> out;
    for (const auto& instruction : video.instructions) {
        // Each instruction is shown as its start and end converted to frames at the plan's rate.
        std::string text = range(frameOf(instruction->timeRange.start, rate), frameOf(instruction->timeRange.end(), rate));
        // Instructions that need no source track, such as those covering only colours, stills,
        // titles or gaps, print without brackets.
        if (!instruction->requiredSourceTrackIDs.empty()) {
            text += " [";
            for (std::size_t i = 0; i < instruction->requiredSourceTrackIDs.size(); ++i)
                text += (i ? " " : "") + std::to_string(instruction->requiredSourceTrackIDs[i]);
            text += "]";
        }
        out.push_back(text);
    }
    return out;
}

// Returns the first item with this name in entry order, looking at both sides of transition
// windows. It does not descend into groups, so nested items must be looked up in group->entries.
// It returns nullptr when nothing matches, and the pointer is valid only while the build's plan
// lives.
const LayerItem* itemNamed(const std::vector<RenderEntry>& entries, const std::string& name) {
    for (const RenderEntry& entry : entries) {
        if (const auto* layer = entry.as<RenderEntry::Layer>(); layer && layer->item->clip.name == name)
            return layer->item.get();
        if (const auto* window = entry.as<RenderEntry::TransitionWindow>()) {
            if (window->outgoing->clip.name == name) return window->outgoing.get();
            if (window->incoming->clip.name == name) return window->incoming.get();
        }
    }
    return nullptr;
}

}  // namespace

// A 15-frame crossfade at the cut at 100 takes seven frames before the cut and eight after it,
// giving the window 93..108. Each clip's plain layer stops at the window's edge.
TEST_F(BuildTest, CrossfadeWindowSplitsTheTimelineIntoThreeInstructions) {
    const CompositionBuild result = build(sequenceOf({colourClip("A", 0, 100), colourClip("B", 100, 100, 15)}));
    // The duration is the end of the last clip: B starts at 100 and lasts 100 frames, so 200.
    EXPECT_EQ(result.duration, 200);
    EXPECT_EQ(describe(result.plan->entries),
              (std::vector<std::string>{"layer A 0..93", "transition A>B 93..108", "layer B 108..200"}));
    const LayerItem* a = itemNamed(result.plan->entries, "A");
    const LayerItem* b = itemNamed(result.plan->entries, "B");
    ASSERT_TRUE(a && b);
    // The visible span of A runs to the window's end and that of B from its start. Both are drawn
    // across all of 93..108.
    EXPECT_EQ(range(a->visFrom, a->visTo), "0..108");
    EXPECT_EQ(range(b->visFrom, b->visTo), "93..200");
    // One instruction for each region: the two plain regions and the window between them.
    EXPECT_EQ(describe(*result.videoComposition, result.plan->rate),
              (std::vector<std::string>{"0..93", "93..108", "108..200"}));
}

// Table of edge cases for windows. The instructions split the time line at every window edge and
// clip edge, including gaps that contain nothing.
TEST_F(BuildTest, TransitionWindowsAtTheEdges) {
    struct Case {
        const char* name;
        std::vector<Clip> clips;
        std::vector<std::string> entries;
        std::vector<std::string> instructions;
    };
    // Disabled, so the incoming B has no outgoing neighbour and gets no window, although 0..100
    // still becomes an empty instruction.
    Clip disabled = colourClip("A", 0, 100);
    disabled.enabled = false;
    // The source points at a fresh id that is not in project.media, so the media is unknown to the
    // build.
    Clip missing = colourClip("M", 100, 100, 10);
    missing.source = ClipSource::media(Uuid::make());
    const Case cases[] = {
        {"transition on the first clip", {colourClip("B", 0, 50, 10)}, {"layer B 0..50"}, {"0..50"}},
        {"after a one-frame gap",
         {colourClip("A", 0, 50), colourClip("B", 51, 50, 10)},
         {"layer A 0..50", "layer B 51..101"},
         {"0..50", "50..51", "51..101"}},
        {"one frame occupies the first frame after the cut",
         {colourClip("A", 0, 100), colourClip("B", 100, 100, 1)},
         {"layer A 0..100", "transition A>B 100..101", "layer B 101..200"},
         {"0..100", "100..101", "101..200"}},
        {"zero frames are never active",
         {colourClip("A", 0, 100), colourClip("B", 100, 100, 0)},
         {"layer A 0..100", "transition A>B 100..100", "layer B 100..200"},
         {"0..100", "100..200"}},
        {"a one-frame clip gives nothing",
         {colourClip("A", 0, 100), colourClip("B", 100, 1, 10)},
         {"layer A 0..95", "transition A>B 95..100", "layer B 100..101"},
         {"0..95", "95..100", "100..101"}},
        {"short clip between two transitions",
         {colourClip("A", 0, 100), colourClip("B", 100, 4, 10), colourClip("C", 104, 96, 10)},
         {"layer A 0..95", "transition A>B 95..103", "transition B>C 101..109", "layer C 109..200"},
         {"0..95", "95..101", "101..103", "103..109", "109..200"}},
        {"a disabled clip is no neighbour", {disabled, colourClip("B", 100, 100, 10)}, {"layer B 100..200"},
         {"0..100", "100..200"}},
        {"missing media still takes part",
         {colourClip("A", 0, 100), missing},
         {"layer A 0..95", "transition A>M 95..105", "layer M 105..200"},
         {"0..95", "95..105", "105..200"}},
    };
    // All cases build into the same project, one after another. Each failure message carries the
    // case name.
    for (const Case& c : cases) {
        const CompositionBuild result = build(sequenceOf(c.clips));
        EXPECT_EQ(describe(result.plan->entries), c.entries) << c.name;
        EXPECT_EQ(describe(*result.videoComposition, result.plan->rate), c.instructions) << c.name;
    }
}

// The missing clip draws as fully transparent colour. Its visible span starts at its own first
// frame (100), not at the window's start (95), and track id 0 means no composition track was made
// for it.
TEST_F(BuildTest, MissingMediaIsATransparentLayerWithoutHandles) {
    Clip missing = colourClip("M", 100, 100, 10);
    missing.source = ClipSource::media(Uuid::make());
    const CompositionBuild result = build(sequenceOf({colourClip("A", 0, 100), missing}));
    const LayerItem* m = itemNamed(result.plan->entries, "M");
    ASSERT_TRUE(m);
    const auto* colour = m->kind.as<LayerKind::Color>();
    ASSERT_TRUE(colour);
    EXPECT_EQ(colour->color, (RGBA{0, 0, 0, 0}));
    EXPECT_EQ(range(m->visFrom, m->visTo), "100..200");
    EXPECT_EQ(m->trackID, 0);
}

// Even with no clips the build covers one frame. That frame has one instruction and is backed only
// by the base video track, at the default 30 fps.
TEST_F(BuildTest, EmptySequenceIsOneFrameWithOneInstruction) {
    OrvSequence seq;
    const CompositionBuild result = build(seq);
    EXPECT_EQ(result.duration, 1);
    EXPECT_TRUE(result.plan->entries.empty());
    EXPECT_EQ(describe(*result.videoComposition, result.plan->rate), (std::vector<std::string>{"0..1"}));
    // The base track covers that frame.
    EXPECT_EQ(result.composition->duration(), media::MediaTime(1, 30));
    EXPECT_EQ(result.composition->tracks(media::MediaType::video).size(), 1u);
}

// Entries from the second track come after those from the first, so B is drawn over A where the
// two overlap.
TEST_F(BuildTest, MutedTracksDrawNothingAndLaterTracksDrawOver) {
    OrvSequence seq = sequenceOf({colourClip("A", 0, 50)}, {colourClip("B", 0, 100)});
    const CompositionBuild both = build(seq);
    EXPECT_EQ(describe(both.plan->entries), (std::vector<std::string>{"layer A 0..50", "layer B 0..100"}));

    // The same sequence is built again with only the second track muted.
    seq.video[1].muted = true;
    const CompositionBuild muted = build(seq);
    EXPECT_EQ(describe(muted.plan->entries), (std::vector<std::string>{"layer A 0..50"}));
    EXPECT_EQ(muted.duration, 100);  // its clips still count in the length
    // The boundary at 50, where A ends, remains. 50..100 becomes an instruction with nothing to
    // draw.
    EXPECT_EQ(describe(*muted.videoComposition, muted.plan->rate), (std::vector<std::string>{"0..50", "50..100"}));
}

// Each clip source maps to a layer kind: an image becomes a Still carrying the file path,
// audio-only media becomes transparent colour, a title becomes Title, and a colour keeps the
// clip's RGBA.
TEST_F(BuildTest, LayerKindsFollowTheClipSource) {
    MediaItem picture;
    picture.kind = MediaKind::image;
    picture.path = "/pictures/still.png";
    picture.hasVideo = true;
    MediaItem soundOnly;
    soundOnly.kind = MediaKind::audio;
    soundOnly.path = "/sound/voice.wav";
    soundOnly.hasAudio = true;
    // The items must be in project.media before the build so that the clips' media ids resolve.
    project.media.push_back(picture);
    project.media.push_back(soundOnly);

    Clip still = colourClip("still", 0, 10);
    still.source = ClipSource::media(picture.id);
    Clip sound = colourClip("sound", 10, 10);
    sound.source = ClipSource::media(soundOnly.id);
    Clip title = colourClip("title", 20, 10);
    title.source = ClipSource::title(TitleSpec{});
    const CompositionBuild result = build(sequenceOf({still, sound, title, colourClip("colour", 30, 10)}));

    const auto& entries = result.plan->entries;
    const auto* stillKind = itemNamed(entries, "still")->kind.as<LayerKind::Still>();
    ASSERT_TRUE(stillKind);
    EXPECT_EQ(stillKind->path, picture.path);
    EXPECT_EQ(itemNamed(entries, "still")->trackID, 0);
    const auto* soundKind = itemNamed(entries, "sound")->kind.as<LayerKind::Color>();
    ASSERT_TRUE(soundKind);
    EXPECT_EQ(soundKind->color, (RGBA{0, 0, 0, 0}));
    EXPECT_TRUE(itemNamed(entries, "title")->kind.as<LayerKind::Title>());
    const auto* colourKind = itemNamed(entries, "colour")->kind.as<LayerKind::Color>();
    ASSERT_TRUE(colourKind);
    EXPECT_EQ(colourKind->color, (RGBA{1, 0, 0, 1}));
    // Only the base track: stills, titles and colours take no composition track.
    EXPECT_EQ(result.composition->tracks().size(), 1u);
}

// The sequence nests itself through a clip on its second track. Each level holds the colour and
// then the group, which is the next level down, until the depth limit leaves only the colour.
TEST_F(BuildTest, NestingStopsEightLevelsBelowTheBuiltSequence) {
    OrvSequence seq = sequenceOf({colourClip("inner colour", 0, 30)});
    Clip self = colourClip("self", 0, 30);
    self.source = ClipSource::nested(seq.id);
    // The clip is added to seq after taking seq.id. When build pushes seq into the project, the
    // nested id resolves to this same sequence, self clip included.
    seq.video[1].clips.push_back(self);
    const CompositionBuild result = build(seq);

    // Levels 0 ... 7 hold the colour and the expanded nested clip; level 8 only the colour.
    const std::vector<RenderEntry>* entries = &result.plan->entries;
    for (int depth = 0; depth < 8; ++depth) {
        ASSERT_EQ(entries->size(), 2u) << depth;
        // Index 1 is the nested clip, because entries from the first track (the colour) come
        // first.
        const auto* group = (*entries)[1].as<RenderEntry::Layer>()->item->kind.as<LayerKind::Group>();
        ASSERT_TRUE(group) << depth;
        entries = &group->entries;
    }
    EXPECT_EQ(describe(*entries), (std::vector<std::string>{"layer inner colour 0..30"}));
}

// Layer items inside the groups of `entries`, all levels down.
std::int64_t nestedItems(const std::vector<RenderEntry>& entries, bool inside = false) {
    // Counts only Layer entries. Items inside transition windows are not counted, and neither are
    // top-level layers, because inside starts out false.
    std::int64_t count = 0;
    for (const RenderEntry& entry : entries) {
        const auto* layer = entry.as<RenderEntry::Layer>();
        if (!layer) continue;
        if (inside) ++count;
        // Recurses into each group, counting everything at every level below the top.
        if (const auto* group = layer->item->kind.as<LayerKind::Group>()) count += nestedItems(group->entries, true);
    }
    return count;
}

// All seven clips sit back to back on one track, and each one nests the very sequence it belongs
// to.
TEST_F(BuildTest, NestingInItselfManyTimesOverStopsAtTheBudget) {
    // Seven clips nesting their own sequence: 7 + 7^2 + ... + 7^8 layers
    // (6.5 million) without a budget.
    constexpr int copies = 7;
    OrvSequence seq;
    for (int i = 0; i < copies; ++i) {
        Clip self = colourClip("self " + std::to_string(i), i * 10, 10);
        // seq.id exists before any clip is added, so every clip points at the sequence that will
        // contain it.
        self.source = ClipSource::nested(seq.id);
        seq.video[0].clips.push_back(self);
    }
    const CompositionBuild result = build(seq);

    // Spent depth first: the first clip expands to the bottom; items already
    // begun at each level still finish their own clips.
    const std::int64_t made = nestedItems(result.plan->entries);
    // The build expands at least as many nested layers as the budget allows.
    EXPECT_GE(made, CompositionBuilder::nestedLayerLimit);
    // Above the budget, each level still in progress (maxNestingDepth + 1 of them) may finish its
    // up to seven clips. For example, with copies = 7 that allows 7 extra items per level.
    EXPECT_LE(made, CompositionBuilder::nestedLayerLimit + (CompositionBuilder::maxNestingDepth + 1) * copies);
    const std::vector<RenderEntry>* entries = &result.plan->entries;
    // Following the first entry down each level shows that the first clip was expanded all the way
    // to the deepest level before the budget ran out.
    for (int depth = 0; depth <= CompositionBuilder::maxNestingDepth; ++depth) {
        ASSERT_FALSE(entries->empty()) << depth;
        const auto* group = entries->front().as<RenderEntry::Layer>()->item->kind.as<LayerKind::Group>();
        ASSERT_TRUE(group) << "the first clip is expanded at level " << depth;
        entries = &group->entries;
    }
    // The first clip's levels spend the budget: the later top-level clips draw nothing.
    EXPECT_EQ(result.plan->entries.size(), 1u);
    // Clips that are not drawn still count in the length: seven clips of 10 frames give 70.
    EXPECT_EQ(result.duration, copies * 10);
}

// Inner sequence: A 0..100, then B with a 20-frame crossfade, which gives the window 90..110 (ten
// frames on each side of the cut). N shows 30 frames of it from sourceIn 90.
TEST_F(BuildTest, NestedSequenceEntriesCountInItsOwnFrames) {
    OrvSequence inner = sequenceOf({colourClip("A", 0, 100), colourClip("B", 100, 100, 20)});
    project.sequences.push_back(inner);
    Clip nested = colourClip("N", 50, 30);
    nested.source = ClipSource::nested(inner.id);
    nested.sourceIn = 90;
    Clip orphan = colourClip("orphan", 80, 20);
    // Nests an id that is in no sequence of the project.
    orphan.source = ClipSource::nested(Uuid::make());
    const CompositionBuild result = build(sequenceOf({nested, orphan}));

    // The orphan adds no entry, but its span 80..100 still becomes an instruction, as the last
    // expectation shows.
    ASSERT_EQ(describe(result.plan->entries), (std::vector<std::string>{"layer N 50..80"}));  // no layer for a missing sequence
    const auto* group = itemNamed(result.plan->entries, "N")->kind.as<LayerKind::Group>();
    ASSERT_TRUE(group);
    // The group keeps its entries in the inner sequence's own frames. The offset carries sourceIn
    // (90) instead of rewriting those spans.
    EXPECT_EQ(group->offset, 90);
    EXPECT_EQ(describe(group->entries),
              (std::vector<std::string>{"layer A 0..90", "transition A>B 90..110", "layer B 110..200"}));
    // A group's inner entries add no boundaries.
    EXPECT_EQ(describe(*result.videoComposition, result.plan->rate), (std::vector<std::string>{"0..50", "50..80", "80..100"}));
}

// With no size option, canvas and output both take the sequence's 1280x720. An NTSC rate
// 30000/1001 gives a frame duration of 1001/30000 s.
TEST_F(BuildTest, PlanAndVideoCompositionCarryTheOptions) {
    OrvSequence seq = sequenceOf({colourClip("A", 0, 10)});
    seq.width = 1280;
    seq.height = 720;
    seq.rate = FrameRate{30000, 1001};
    seq.captionStyle.burnIn = true;
    // One caption, drawn into the picture because the sequence's caption style asks for burn-in.
    seq.captions.push_back(Caption{Uuid::make(), 0, 5, "Hello"});

    const CompositionBuild plain = build(seq);
    EXPECT_EQ(plain.plan->canvas, (Size{1280, 720}));
    EXPECT_EQ(plain.plan->output, (Size{1280, 720}));
    EXPECT_TRUE(plain.plan->burnCaptions);
    EXPECT_EQ(plain.plan->captions.size(), 1u);
    EXPECT_EQ(plain.plan->rate, seq.rate);
    EXPECT_EQ(plain.videoComposition->frameDuration, media::MediaTime(1001, 30000));
    EXPECT_EQ(plain.videoComposition->renderWidth, 1280);
    EXPECT_EQ(plain.videoComposition->renderHeight, 720);
    EXPECT_EQ(plain.videoComposition->colorTags,
              (media::ColorTags{media::ColorPrimaries::bt709, media::TransferFunction::bt709, media::YCbCrMatrix::bt709}));
    EXPECT_TRUE(dynamic_cast<OrvCompositor*>(plain.videoComposition->compositor.get()));
    EXPECT_FALSE(plain.audioMix);
    EXPECT_TRUE(plain.audioTracks.empty());
    for (const auto& instruction : plain.videoComposition->instructions) {
        const OrvInstruction* orv = OrvInstruction::of(*instruction);
        ASSERT_TRUE(orv);
        EXPECT_EQ(orv->plan, plain.plan);
        // Every instruction points at the same shared plan and at the same entries list, not at a
        // copy.
        EXPECT_EQ(orv->entries.get(), &plain.plan->entries);  // one list for every instruction
    }
    // Ten frames at 30000/1001 fps end at 10 x 1001 / 30000 s.
    EXPECT_EQ(plain.videoComposition->instructions.back()->timeRange.end(), media::MediaTime(10 * 1001, 30000));

    // Export-style options: output size, reframe mode and burn-in are taken from the options,
    // overriding the sequence's burn-in.
    BuildOptions export1080 = silent;
    export1080.size = Size{1920, 1080};
    export1080.reframe = Reframe::fill;
    export1080.burnCaptions = false;
    const CompositionBuild scaled = build(seq, export1080);
    EXPECT_EQ(scaled.plan->output, (Size{1920, 1080}));
    EXPECT_EQ(scaled.plan->reframe, Reframe::fill);
    EXPECT_FALSE(scaled.plan->burnCaptions);
    EXPECT_EQ(scaled.videoComposition->renderWidth, 1920);
}

TEST_F(BuildTest, RatesOutsideTheTimeBaseAreRefused) {
    // Refused: a zero denominator, a zero numerator, and the largest int32 numerator. Each must
    // throw CompositionBuildError instead of producing a composition.
    for (FrameRate rate : {FrameRate{30, 0}, FrameRate{0, 1}, FrameRate{std::numeric_limits<std::int32_t>::max(), 1}}) {
        OrvSequence seq = sequenceOf({colourClip("A", 0, 10)});
        seq.rate = rate;
        EXPECT_THROW(build(seq), CompositionBuildError) << rate.num << "/" << rate.den;
    }
    // A start of int64 max / 4 frames at 30000/1001 fps lies far beyond anything the time base can
    // hold, so even an otherwise valid rate must be refused.
    OrvSequence endless = sequenceOf({colourClip("A", std::numeric_limits<std::int64_t>::max() / 4, 10)});
    endless.rate = FrameRate{30000, 1001};
    EXPECT_THROW(build(endless), CompositionBuildError);
}

// An export's build holds the stills it can read: one lost after the build
// fails the frame naming the file, while one missing at the build, and any
// still of a playback build, is drawn as nothing. Nested stills count too.
TEST_F(BuildTest, StillsReadableAtAnExportsBuildMustBeDrawn) {
    // Pictures are written and drawn through Qt image classes, so the GUI application is set up
    // first.
    guitest::ensureGuiApplication();
    // Under the per-process folder, so the pictures go when the program ends.
    const fs::path folder = processFolder() / "stills";
    fs::create_directories(folder);
    // Writes a 16x9 green PNG, registers it in project.media as an image, and returns a copy of
    // the item for the clips.
    auto pictureAt = [&](const std::string& name) {
        const fs::path path = folder / name;
        QImage picture(16, 9, QImage::Format_RGB32);
        picture.fill(QColor(0, 200, 0));
        EXPECT_TRUE(picture.save(QString::fromStdString(path.string())));
        MediaItem item;
        item.kind = MediaKind::image;
        item.path = path.string();
        item.hasVideo = true;
        project.media.push_back(item);
        return item;
    };
    const MediaItem lost = pictureAt("lost.png");
    const MediaItem nested = pictureAt("nested.png");
    // Written and then deleted before the build, so the build cannot read it.
    MediaItem missing = pictureAt("missing.png");
    fs::remove(missing.path);
    auto clipOf = [](const MediaItem& item, const std::string& name, std::int64_t start) {
        Clip clip = colourClip(name, start, 10);
        clip.source = ClipSource::media(item.id);
        return clip;
    };
    OrvSequence inner = sequenceOf({clipOf(nested, "nested", 0)});
    project.sequences.push_back(inner);
    Clip nesting = colourClip("nesting", 20, 10);
    nesting.source = ClipSource::nested(inner.id);
    // lost covers frames 0..10, missing 10..20, and the nesting clip 20..30, whose inner sequence
    // holds the nested still.
    const OrvSequence seq = sequenceOf({clipOf(lost, "lost", 0), clipOf(missing, "missing", 10), nesting});

    BuildOptions exporting = silent;
    exporting.stillsMustDraw = true;
    const CompositionBuild exported = build(seq, exporting);
    const CompositionBuild played = build(seq, silent);
    // For a nesting clip, looks one level down for the item named "nested". The result is false
    // when no such item is found.
    auto mustDraw = [](const CompositionBuild& made, const std::string& name) {
        const LayerItem* item = itemNamed(made.plan->entries, name);
        if (const auto* group = item ? item->kind.as<LayerKind::Group>() : nullptr) item = itemNamed(group->entries, "nested");
        return item && item->kind.as<LayerKind::Still>()->mustDraw;
    };
    EXPECT_TRUE(mustDraw(exported, "lost"));
    EXPECT_FALSE(mustDraw(exported, "missing"));
    EXPECT_TRUE(mustDraw(exported, "nesting"));
    EXPECT_FALSE(mustDraw(played, "lost"));
    EXPECT_FALSE(mustDraw(played, "nesting"));

    // After both builds, two pictures disappear from disk and their cache entries are dropped, so
    // drawing has to go back to the files.
    fs::remove(lost.path);
    fs::remove(nested.path);
    for (const std::string& path : {lost.path, nested.path, missing.path}) AssetCache::shared().forget(path);
    // Draws the top-level entries of the plan at the given frame.
    auto draw = [](const CompositionBuild& made, double frame) {
        return FrameRenderer::render(*made.plan, made.plan->entries, frame, {});
    };
    // Frame 0 falls in the lost clip, and frame 25 falls in the nesting clip, where the nested
    // still shows.
    for (const double frame : {0.0, 25.0}) {
        EXPECT_NO_THROW(draw(played, frame)) << "playback draws a lost picture as missing, frame " << frame;
        try {
            draw(exported, frame);
            // Reaching this line means the render returned normally even though the picture could
            // not be read.
            ADD_FAILURE() << "the export drew a lost picture as black at frame " << frame;
        } catch (const media::MediaError& error) {
            // The error must name the file belonging to the frame: lost.png at frame 0 and
            // nested.png at frame 25.
            const std::string name = frame == 0 ? "\"lost.png\"" : "\"nested.png\"";
            EXPECT_NE(std::string(error.what()).find(name + " could not be opened"), std::string::npos) << error.what();
        }
    }
    // Frame 15 is in the missing clip, whose still was already unreadable at the build and so is
    // not marked as must-draw.
    EXPECT_NO_THROW(draw(exported, 15)) << "missing at the build: drawn as nothing";
}

// A build is asked whether to stop before every track and clip, nested ones
// included, and stops at the first yes: cancelling a build of 10,000 clips
// costs at most one more clip of work, however far the build had got.
TEST_F(BuildTest, ACancelledBuildStopsAtTheNextClip) {
    // 5000 clips of 10 frames on each of two tracks, with every odd clip on the first track given
    // a 4-frame crossfade. On top of that come a 50-clip sequence nested at frame 50,000 on the
    // second track.
    std::vector<Clip> v1, v2, inner;
    for (std::int64_t i = 0; i < 5000; ++i) {
        v1.push_back(colourClip("A", i * 10, 10, i % 2 ? std::optional<std::int64_t>(4) : std::nullopt));
        v2.push_back(colourClip("B", i * 10, 10));
    }
    for (std::int64_t i = 0; i < 50; ++i) inner.push_back(colourClip("inner", i * 10, 10));
    const OrvSequence nested = sequenceOf(inner);
    project.sequences.push_back(nested);
    Clip nesting = colourClip("N", 50'000, 500);
    nesting.source = ClipSource::nested(nested.id);
    v2.push_back(nesting);
    const OrvSequence seq = sequenceOf(v1, v2);

    int asked = 0;
    // The callback counts each question and always answers no, so this build runs to completion.
    const CompositionBuild whole = CompositionBuilder::build(project, seq, silent, [&] { return ++asked, false; });
    // At least one question for each of the 10,000 top-level clips, the nesting clip and the 50
    // nested clips. Questions asked before tracks push the count higher.
    EXPECT_GE(asked, 10'000 + 1 + 50);  // every clip of both tracks and of the nested sequence
    // A build with no callback gives the same number of entries, so counting questions does not
    // change the result.
    EXPECT_EQ(whole.plan->entries.size(), build(seq).plan->entries.size());

    // Stop points range from the very first question to points past the 10,000 top-level clips,
    // late in the build.
    for (const int stopAt : {1, 2, 7'000, 10'001, 10'030}) {
        asked = 0;
        EXPECT_THROW(CompositionBuilder::build(project, seq, silent, [&] { return ++asked >= stopAt; }),
                     CompositionBuildCancelled)
            << stopAt;
        // Exactly stopAt questions: the build throws CompositionBuildCancelled on the first yes
        // without asking again.
        EXPECT_EQ(asked, stopAt);  // not asked again: it stopped there
    }
}

// ---------------------------------------------------------------------------
// Builds over real files.

namespace {

// Plain ints, so expected levels can be compared with byte values, and -1 can mark a frame that
// could not be read.
struct Pixel {
    int r = 0, g = 0, b = 0;
};

// Grey frames whose level says the frame number: 10 + 6 i.
Pixel greyFrame(int i) { return {10 + 6 * i, 10 + 6 * i, 10 + 6 * i}; }
// Blue frames whose red says the frame number.
Pixel blueFrame(int i) { return {10 + 6 * i, 40, 200}; }

// Writes a 64x36 MP4 whose frame i is filled with colour(i) and timed at i/30 s.
void writeMovie(const std::string& path, int frames, const std::function<Pixel(int)>& colour) {
    media::MediaWriter writer(path, media::ContainerFormat::mp4);
    media::VideoWriterSettings settings;
    settings.width = 64;
    settings.height = 36;
    writer.addVideoInput(settings);
    writer.start();
    for (int i = 0; i < frames; ++i) {
        media::PixelBuffer frame = media::PixelBuffer::make(64, 36);
        const Pixel p = colour(i);
        for (int y = 0; y < 36; ++y)
            for (int x = 0; x < 64; ++x) {
                // Four bytes per pixel, written blue, green, red, alpha. Reading px[2] as red
                // elsewhere relies on this order.
                std::uint8_t* px = frame.row(y) + 4 * x;
                px[0] = static_cast<std::uint8_t>(p.b);
                px[1] = static_cast<std::uint8_t>(p.g);
                px[2] = static_cast<std::uint8_t>(p.r);
                px[3] = 255;
            }
        writer.appendVideo(frame, media::MediaTime(i, 30));
    }
    writer.finish();
}

// Shares the movies and the tone across the suite. They are written once, and each test's SetUp
// adds them to that test's fresh project.
class MediaBuildTest : public BuildTest {
protected:
    // 40 frames keep greyFrame within a byte: frame 39 has level 10 + 6 x 39 = 244.
    static constexpr int greyFrames = 40;
    static fs::path folder;
    static MediaItem grey, blue, tone;

    // Metadata matching what writeMovie produces: 64x36 at 30 fps. The duration in seconds is
    // supplied by the caller.
    static MediaItem movieItem(const std::string& path, double seconds) {
        MediaItem item;
        item.kind = MediaKind::video;
        item.path = path;
        item.duration = seconds;
        item.width = 64;
        item.height = 36;
        item.nominalFPS = 30;
        item.hasVideo = true;
        return item;
    }

    // Writes the grey movie, a reversed copy and the blue movie before any test of the suite runs.
    static void SetUpTestSuite() {
        folder = processFolder() / "media";
        fs::create_directories(folder);
        grey = movieItem((folder / "grey.mp4").string(), greyFrames / 30.0);
        blue = movieItem((folder / "blue.mp4").string(), 1.0);
        // The reversed copy holds grey frame 39 - j at position j. Reversed clips read it instead
        // of stepping backwards through grey.mp4.
        grey.reversedPath = (folder / "grey-reversed.mp4").string();
        writeMovie(grey.path, greyFrames, greyFrame);
        writeMovie(*grey.reversedPath, greyFrames, [](int j) { return greyFrame(greyFrames - 1 - j); });
        writeMovie(blue.path, 30, blueFrame);

        // Two seconds of a 1 kHz tone at half scale.
        tone.kind = MediaKind::audio;
        tone.path = (folder / "tone.wav").string();
        tone.duration = 2;
        tone.hasAudio = true;
        // Interleaved stereo: 96,000 sample frames at 48,000 Hz make two seconds, with both
        // channels carrying the same value.
        std::vector<float> samples(2 * 96000);
        for (std::size_t i = 0; i < 96000; ++i)
            samples[2 * i] = samples[2 * i + 1] =
                static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 1000 * static_cast<double>(i) / 48000));
        media::MediaWriter writer(tone.path, media::ContainerFormat::wav);
        writer.addAudioInput(media::AudioWriterSettings{media::AudioCodec::pcm24});
        writer.start();
        writer.appendAudio(samples);
        writer.finish();
    }
    // Drops cached entries for the suite's files. The files themselves go with the process folder
    // at the end.
    static void TearDownTestSuite() {
        for (const std::string& path : {grey.path, *grey.reversedPath, blue.path, tone.path})
            AssetCache::shared().forget(path);
    }

    // The base SetUp must run first so the support folder is redirected before anything is built.
    void SetUp() override {
        BuildTest::SetUp();
        project.media.push_back(grey);
        project.media.push_back(blue);
        project.media.push_back(tone);
    }

    // A clip showing the item's frames from sourceIn onward, starting at start on the time line
    // and lasting duration frames.
    static Clip mediaClip(const MediaItem& item, std::string name, std::int64_t start, std::int64_t duration,
                          std::int64_t sourceIn = 0) {
        Clip clip;
        clip.name = std::move(name);
        clip.source = ClipSource::media(item.id);
        clip.start = start;
        clip.duration = duration;
        clip.sourceIn = sourceIn;
        return clip;
    }
};

// Out-of-class definitions for the static members shared by the suite.
fs::path MediaBuildTest::folder;
MediaItem MediaBuildTest::grey, MediaBuildTest::blue, MediaBuildTest::tone;

}  // namespace

// A and C are back to back on the first track, and B on the second track overlaps both from 20 to
// 40.
TEST_F(MediaBuildTest, InstructionsNeedTheTracksOfTheirActiveEntries) {
    // A and B overlap on two timeline tracks; C follows A on A's track.
    const CompositionBuild result =
        build(sequenceOf({mediaClip(grey, "A", 0, 30), mediaClip(grey, "C", 30, 30)}, {mediaClip(blue, "B", 20, 20)}));
    const std::int32_t a = itemNamed(result.plan->entries, "A")->trackID;
    const std::int32_t b = itemNamed(result.plan->entries, "B")->trackID;
    const std::int32_t c = itemNamed(result.plan->entries, "C")->trackID;
    EXPECT_EQ(a, 1);
    EXPECT_EQ(c, a);  // back to back: one composition track
    EXPECT_EQ(b, 2);  // overlapping: a second one
    // Media tracks first, then the base track.
    EXPECT_EQ(result.composition->tracks(media::MediaType::video).size(), 3u);
    EXPECT_EQ(result.composition->duration(), media::MediaTime(60, 30));
    // Each instruction lists the tracks of the entries active within it. The boundary at 30, where
    // A gives way to C, stays even though both sides need tracks 1 and 2.
    EXPECT_EQ(describe(*result.videoComposition, result.plan->rate),
              (std::vector<std::string>{"0..20 [1]", "20..30 [1 2]", "30..40 [1 2]", "40..60 [1]"}));
}

// The inner clip covers inner frames 0..40, but N shows only 20 frames starting from inner frame
// 10. The inner media is placed only at 50..70.
TEST_F(MediaBuildTest, NestedMediaIsPlacedOnlyWhereTheNestingClipShows) {
    OrvSequence inner = sequenceOf({mediaClip(grey, "inner", 0, 40)});
    project.sequences.push_back(inner);
    // mediaClip is used here only to set start, duration and sourceIn. The source is replaced with
    // the nested sequence on the next line.
    Clip nested = mediaClip(grey, "N", 50, 20, 10);
    nested.source = ClipSource::nested(inner.id);
    const CompositionBuild result = build(sequenceOf({nested}));

    const auto* group = itemNamed(result.plan->entries, "N")->kind.as<LayerKind::Group>();
    ASSERT_TRUE(group);
    const LayerItem* innerItem = itemNamed(group->entries, "inner");
    ASSERT_NE(innerItem->trackID, 0);
    const auto& segments = result.composition->track(innerItem->trackID)->segments();
    ASSERT_EQ(segments.size(), 2u);
    // An empty segment fills the track up to 50, where the nesting clip begins.
    EXPECT_TRUE(segments[0].isEmpty());
    EXPECT_EQ(segments[1].target, media::MediaTimeRange::fromStartEnd(media::MediaTime(50, 30), media::MediaTime(70, 30)));
    // Source start 10 comes from N's sourceIn: outer frame 50 shows grey frame 10.
    EXPECT_EQ(segments[1].source.start, media::MediaTime(10, 30));
    EXPECT_EQ(describe(*result.videoComposition, result.plan->rate),
              (std::vector<std::string>{"0..50", "50..70 [" + std::to_string(innerItem->trackID) + "]"}));
}

TEST_F(MediaBuildTest, FramesReadBackShowTheRightSourceFrames) {
    Clip frozen = mediaClip(blue, "frozen", 20, 10, 7);
    frozen.speed.freeze = true;
    Clip fast = mediaClip(grey, "fast", 30, 15);
    fast.speed.rate = 2;
    Clip reversed = mediaClip(grey, "reversed", 45, 10, 10);
    reversed.speed.reverse = true;
    OrvSequence seq = sequenceOf({mediaClip(grey, "A", 0, 20, 5), frozen, fast, reversed});
    seq.width = 64;
    seq.height = 36;
    const CompositionBuild result = build(seq);

    // Reads frames through the composition and its video composition together, the way the player
    // reads them.
    media::CompositionFrameReader reader(result.composition, result.videoComposition);
    struct Expected {
        std::int64_t frame;
        bool blue;
        int sourceFrame;
    };
    // Expected source frames. The double-speed clip at frame 37 shows (37 - 30) x 2 = 14. The
    // reversed clip shows 19 at 45 and falls to 10 at 54.
    const Expected expected[] = {
        {0, false, 5},  {19, false, 24},  // sourceIn 5
        {20, true, 7},  {29, true, 7},    // frozen on its sourceIn
        {30, false, 0}, {37, false, 14},  // double speed
        {45, false, 19}, {54, false, 10}, // reversed through the reversed copy: its window 10 ... 19 backwards
    };
    for (const Expected& e : expected) {
        const media::CompositionResult frame = reader.frameAt(*compositionTime(e.frame, seq.rate));
        ASSERT_EQ(frame.status, media::CompositionResult::Status::frame) << e.frame << " " << frame.errorMessage;
        ASSERT_EQ(frame.frame.width, 64);
        // Centre pixel of the 64x36 frame (row 18, column 32), read as blue, green, red bytes.
        const std::uint8_t* px = frame.frame.row(18) + 4 * 32;
        const Pixel want = e.blue ? blueFrame(e.sourceFrame) : greyFrame(e.sourceFrame);
        // The allowance of 3 levels absorbs compression error, well below the 6-level step between
        // neighbouring source frames.
        EXPECT_NEAR(px[2], want.r, 3) << "frame " << e.frame;
        EXPECT_NEAR(px[1], want.g, 3) << "frame " << e.frame;
        EXPECT_NEAR(px[0], want.b, 3) << "frame " << e.frame;
    }
}

// A 10-frame crossfade on a cut where neither clip has spare footage: the red
// clip ends on its file's last frame and the blue one starts on its file's
// first. Every frame of the window, read as the player reads it, mixes both
// pictures: the blue share rises from frame to frame and the picture never
// dips toward black.
TEST_F(MediaBuildTest, CrossfadeWithoutSpareFootageMixesTwoPicturesInEveryFrame) {
    // Both files are one second long (30 frames). A uses all of red and B starts at pure blue's
    // first frame, so neither has frames beyond the cut.
    const MediaItem red = movieItem((folder / "red.mp4").string(), 1.0);
    const MediaItem pureBlue = movieItem((folder / "pure-blue.mp4").string(), 1.0);
    writeMovie(red.path, 30, [](int) { return Pixel{200, 0, 0}; });
    writeMovie(pureBlue.path, 30, [](int) { return Pixel{0, 0, 200}; });
    project.media.push_back(red);
    project.media.push_back(pureBlue);
    Clip b = mediaClip(pureBlue, "B", 30, 30);
    // A 10-frame window around the cut at 30 covers frames 25..35.
    b.transitionIn = Transition{TransitionKind::crossfade, 10, {}, Direction::left};
    OrvSequence seq = sequenceOf({mediaClip(red, "A", 0, 30), b});
    seq.width = 64;
    seq.height = 36;
    const CompositionBuild result = build(seq);

    media::CompositionFrameReader reader(result.composition, result.videoComposition);
    auto colourAt = [&](std::int64_t frame) {
        const media::CompositionResult composed = reader.frameAt(*compositionTime(frame, seq.rate));
        EXPECT_EQ(composed.status, media::CompositionResult::Status::frame) << frame;
        // A frame that could not be read has already failed the status check. The -1 sentinel then
        // fails the colour checks too, instead of reading past a missing picture.
        if (composed.frame.width != 64) return Pixel{-1, -1, -1};
        const std::uint8_t* px = composed.frame.row(18) + 4 * 32;
        return Pixel{px[2], px[1], px[0]};
    };
    // Frame 24 is the last before the window and frame 35 the first after it.
    const Pixel before = colourAt(24), after = colourAt(35);
    EXPECT_NEAR(before.r, 200, 4);
    EXPECT_NEAR(after.b, 200, 4);
    double previousShare = 0;
    for (std::int64_t frame = 25; frame < 35; ++frame) {
        const Pixel p = colourAt(frame);
        EXPECT_GT(p.r, 0) << "frame " << frame;
        EXPECT_GT(p.b, 0) << "frame " << frame;
        // A red and blue sum near 200 means the two pictures add up to full strength, with no dip
        // toward black.
        EXPECT_NEAR(p.r + p.b, 200, 12) << "frame " << frame;
        // The max with 1 avoids dividing by zero if both channels read 0.
        const double share = static_cast<double>(p.b) / std::max(p.r + p.b, 1);
        EXPECT_GT(share, previousShare) << "frame " << frame;
        previousShare = share;
    }
    // These two files exist only for this test, so their cache entries are dropped here.
    AssetCache::shared().forget(red.path);
    AssetCache::shared().forget(pureBlue.path);
}

// A build of a region draws the sequence only there, quickly: of a long
// track it keeps the clips that show in the region and their neighbours (so
// transitions at its edges still have both sides), places pictures only inside
// it, and keeps the sequence's length.
TEST_F(MediaBuildTest, ARegionBuildKeepsOnlyTheClipsAroundTheRegion) {
    // 1000 red clips of 10 frames. Every even-index clip gets a 4-frame incoming crossfade, so
    // c500 has the window 4998..5002 with c499.
    std::vector<Clip> v1;
    for (std::int64_t i = 0; i < 1000; ++i) {
        const std::optional<std::int64_t> crossfade = i % 2 ? std::nullopt : std::optional<std::int64_t>(4);
        v1.push_back(colourClip("c" + std::to_string(i), i * 10, 10, crossfade));
    }
    // c501 is disabled, so the region's right neighbour is c502, which has no window because its
    // previous clip is disabled.
    v1[501].enabled = false;
    const OrvSequence seq = sequenceOf(v1, {mediaClip(grey, "M", 4990, 40)});
    BuildOptions region = silent;
    // The region covers frames 5002..5018, from c500's cut-in to partway through the gap left by
    // c501.
    region.region = FrameWindow{5002, 5018};
    const CompositionBuild quick = build(seq, region);

    EXPECT_EQ(quick.duration, 10'000);
    // c499 stays as the outgoing side of the window at the region's edge, and c502 stays as the
    // next neighbour. Clips further away, such as c498 and c503, are dropped.
    EXPECT_EQ(describe(quick.plan->entries),
              (std::vector<std::string>{"layer c499 4990..4998", "transition c499>c500 4998..5002",
                                        "layer c500 5002..5010", "layer c502 5020..5030", "layer M 4990..5030"}));
    const media::CompositionTrack* track = quick.composition->track(itemNamed(quick.plan->entries, "M")->trackID);
    ASSERT_NE(track, nullptr);
    ASSERT_EQ(track->segments().size(), 2u);
    // The grey clip is placed only over the region. Its source starts at 5002 - 4990 = 12, because
    // its sourceIn is 0.
    EXPECT_EQ(track->segments()[1].target,
              media::MediaTimeRange::fromStartEnd(media::MediaTime(5002, 30), media::MediaTime(5018, 30)));
    EXPECT_EQ(track->segments()[1].source.start, media::MediaTime(12, 30));
    // The instructions still run to the sequence's full length of 10,000 frames.
    EXPECT_EQ(quick.videoComposition->instructions.back()->timeRange.end(), media::MediaTime(10'000, 30));
}

// Whoever plays a build's composition (a player item) keeps its stem files on
// disk, also when the build itself is gone and its track has moved on.
TEST_F(MediaBuildTest, TheCompositionKeepsTheStemsItPlays) {
    // The tone clip on the first audio track lasts 30 frames, and the build includes audio, so the
    // build writes a stem file for that track.
    OrvSequence seq = sequenceOf({mediaClip(grey, "A", 0, 40)});
    seq.audio[0].clips.push_back(mediaClip(tone, "tone", 0, 30));
    BuildOptions withSound = silent;
    withSound.audio = true;
    // Held in an optional so the build can be destroyed while its composition is still in use.
    std::optional<CompositionBuild> first = build(seq, withSound);
    const fs::path firstStem = first->stems.at(seq.audio[0].id).url;
    std::shared_ptr<const media::Composition> playing = first->composition;
    // The build is destroyed here, and only the shared composition remains.
    first.reset();

    // A gain change alters the track, so the next build writes a stem under a different file.
    seq.audio[0].clips.mut(0).audio.edit().gainDB = -6;  // the track moves on
    const CompositionBuild second = build(seq, withSound);
    EXPECT_NE(second.stems.at(seq.audio[0].id).url, firstStem);
    // The first stem survives because the composition that plays it is still held.
    EXPECT_TRUE(fs::exists(firstStem)) << "still played";
    playing.reset();
    // Once the last holder of the first composition is gone, its stem file is deleted.
    EXPECT_FALSE(fs::exists(firstStem));
}

TEST_F(MediaBuildTest, SoundTracksPlayTheStemsUnderTheAudioMix) {
    OrvSequence seq = sequenceOf({mediaClip(grey, "A", 0, 40)});
    seq.audio[0].clips.push_back(mediaClip(tone, "tone", 0, 30));  // A2 stays empty
    // +6 dB becomes a linear volume of 10^(6/20), about 1.995, in the mix.
    seq.audio[0].volumeDB = 6;

    BuildOptions withSound = silent;
    withSound.audio = true;
    const CompositionBuild result = build(seq, withSound);
    // Only tracks with clips get a sound track. Each entry pairs a timeline track id with its
    // composition track id.
    ASSERT_EQ(result.audioTracks.size(), 1u);
    EXPECT_EQ(result.audioTracks[0].first, seq.audio[0].id);
    ASSERT_EQ(result.stems.count(seq.audio[0].id), 1u);
    const Mixer::Stem& stem = result.stems.at(seq.audio[0].id);
    EXPECT_TRUE(fs::is_regular_file(stem.url));

    const media::CompositionTrack* sound = result.composition->track(result.audioTracks[0].second);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->mediaType(), media::MediaType::audio);
    ASSERT_EQ(sound->segments().size(), 1u);
    EXPECT_EQ(sound->segments()[0].path, stem.url.string());
    // The stem lasts 40 frames, the sequence's length, even though the tone clip covers only 30.
    EXPECT_EQ(sound->end(), media::MediaTime(40, 30));  // the stem is as long as the sequence

    ASSERT_TRUE(result.audioMix);
    ASSERT_EQ(result.audioMix->inputParameters.size(), 1u);
    EXPECT_EQ(result.audioMix->inputParameters[0].trackID, result.audioTracks[0].second);
    EXPECT_NEAR(result.audioMix->inputParameters[0].volume, 1.995, 0.001);
    // Muting needs no new build, only a new mix.
    seq.audio[0].muted = true;
    EXPECT_EQ(result.makeAudioMix(seq).inputParameters.at(0).volume, 0.0f);

    // Without sound: no sound tracks, no mix.
    const CompositionBuild quiet = build(seq);
    EXPECT_TRUE(quiet.composition->tracks(media::MediaType::audio).empty());
    EXPECT_TRUE(quiet.stems.empty());
    EXPECT_TRUE(quiet.makeAudioMix(seq).inputParameters.empty());
}

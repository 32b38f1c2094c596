// Transitions, compositing and reframing, read back as pixels.
#include "engine/CompositionBuilder.h"
#include "engine/FrameRenderer.h"
#include "engine/Reframe.h"
#include "engine/RenderContext.h"
#include "engine/Transitions.h"
#include "tools/selftest/OrvSelfTest.h"

namespace orv::OrvSelfTest {

namespace {

// Checks the renderer pixel by pixel on a 64×36 canvas. transitionsPixels first blends two solid
// images directly through FrameRenderer::transition at fixed progress values, then builds small
// color-clip sequences through CompositionBuilder and renders single frames, and finally reframes
// one image to a vertical output. The helpers in the anonymous namespace make solid images,
// transitions, color clips and 64×36 30 fps sequences, build them with proxies and audio off, and
// render with a frame source that supplies no media. Each check samples one or two pixels and
// compares them with expected RGB values within a small tolerance; when sabotage() is on, the
// ternaries on sab swap in wrong expectations so those checks fail.
constexpr Size canvas{64, 36};

image::Image solid(double r, double g, double b, double width, double height) {
    // Channels are given on a 0–255 scale and divided by 255 for RGBA; the solid color is then
    // cropped to a width×height rectangle at the origin, so solid(200, 0, 0, 32, 36) covers only
    // the left half of the canvas.
    return FrameRenderer::solidColor(RGBA{r / 255, g / 255, b / 255, 1}).cropped(image::Rect::make(0, 0, width, height));
}

// The transition color is always opaque black, which is what makes dipToColor a dip to black in
// the checks below.
Transition transitionOf(TransitionKind kind, Direction direction = Direction::left, std::int64_t duration = 30) {
    Transition transition;
    transition.kind = kind;
    transition.duration = duration;
    transition.color = RGBA{0, 0, 0, 1};
    transition.direction = direction;
    return transition;
}

Clip colorClip(std::string name, RGBA color, std::int64_t start, std::int64_t duration) {
    Clip clip;
    clip.source = ClipSource::color(color);
    clip.name = std::move(name);
    clip.start = start;
    clip.duration = duration;
    return clip;
}

OrvSequence smallSequence(std::string name) {
    OrvSequence seq;
    seq.name = std::move(name);
    seq.width = 64;
    seq.height = 36;
    seq.rate = FrameRate{30, 1};
    seq.sampleRate = 48000;
    return seq;
}

// Proxies and audio are switched off so only the video plan is built, and the project wrapping the
// sequence is named "T" whatever the sequence is called.
CompositionBuild buildOf(const OrvSequence& seq) {
    BuildOptions options;
    options.useProxies = false;
    options.reframe = Reframe::fit;
    options.audio = false;
    return CompositionBuilder::build(project(seq, "T"), seq, options);
}

PixelGrab frameOf(const CompositionBuild& build, double frame) {
    // Every source request gets an empty optional, which is enough here because the sequences
    // built in this file hold only color clips.
    const FrameRenderer::FrameSource none = [](std::int32_t) { return std::optional<media::PixelBuffer>{}; };
    return pixels(FrameRenderer::render(*build.plan, build.plan->entries, frame, none));
}

}  // namespace

void transitionsPixels(CTest& t) {
    CTest::header("Transitions render the expected pixels");
    const bool sab = sabotage();
    const image::Image A = solid(200, 0, 0, 64, 36);
    const image::Image B = solid(0, 0, 200, 64, 36);
    // Red over the left 32 columns and green under the rest, so push and slide checks can tell
    // which half of A ended up where.
    const image::Image split = solid(200, 0, 0, 32, 36).over(solid(0, 200, 0, 64, 36));

    // The second image is always B (solid blue), so only the transition, the first image and the
    // progress vary.
    auto mix = [&](const Transition& transition, const image::Image& first, double progress) {
        return pixels(FrameRenderer::transition(transition, first, B, progress, canvas));
    };
    using RGB3 = std::array<int, 3>;

    t.runNamed("crossfade halfway: (200,0,0) + (0,0,200) → (100,0,100)  got ", [&] {
        const PixelGrab grab = mix(transitionOf(TransitionKind::crossfade), A, 0.5);
        // At progress 0.5 each channel is half of each input: 200·0.5 = 100 red and 200·0.5 = 100
        // blue.
        const bool ok = matches(sample(grab, 32, 18), sab ? RGB3{100, 0, 120} : RGB3{100, 0, 100}, 2);
        return std::pair{ok, "crossfade halfway: (200,0,0) + (0,0,200) → (100,0,100)  got " +
                                 selftest::list(sample(grab, 32, 18))};
    });
    t.run("crossfade at 25% → (150,0,50)", [&] {
        // At 0.25 the mix is three quarters A and a quarter B: 200·0.75 = 150 red, 200·0.25 = 50
        // blue.
        return matches(sample(mix(transitionOf(TransitionKind::crossfade), A, 0.25), 10, 10), {150, 0, 50}, 2);
    });
    t.run("dip to black at 25%: A at half brightness (100,0,0)", [&] {
        const PixelGrab grab = mix(transitionOf(TransitionKind::dipToColor), A, 0.25);
        // The expected 100 at progress 0.25 and the 0 0 100 at 0.75 both assume A fades to black
        // over the first half and B rises from black over the second.
        return matches(sample(grab, 32, 18), sab ? RGB3{130, 0, 0} : RGB3{100, 0, 0}, 2);
    });
    t.run("dip to black at 75%: B at half brightness (0,0,100)", [&] {
        return matches(sample(mix(transitionOf(TransitionKind::dipToColor), A, 0.75), 32, 18), {0, 0, 100}, 2);
    });
    t.run("wipe left at 25%: right quarter is B, the rest A", [&] {
        const PixelGrab grab = mix(transitionOf(TransitionKind::wipe, Direction::left), A, 0.25);
        // Wiping left at 25% means the right quarter (x ≥ 48) already shows B, so x = 60 must be
        // blue and x = 10 still red.
        return matches(sample(grab, 60, 18), {0, 0, 200}, 2) && matches(sample(grab, sab ? 60 : 10, 18), {200, 0, 0}, 2);
    });
    t.run("wipe right at 25%: left quarter is B", [&] {
        const PixelGrab grab = mix(transitionOf(TransitionKind::wipe, Direction::right), A, 0.25);
        return matches(sample(grab, 4, 18), {0, 0, 200}, 2) && matches(sample(grab, 40, 18), {200, 0, 0}, 2);
    });
    t.run("push left at 50%: A's green right half is now on the left, B fills the right", [&] {
        const PixelGrab grab = mix(transitionOf(TransitionKind::push, Direction::left), split, 0.5);
        // Pushing left by half a width moves A's green right half to x 0–31 and leaves x 32–63 for
        // B.
        return matches(sample(grab, 8, 18), {0, 200, 0}, 2) && matches(sample(grab, sab ? 8 : 48, 18), {0, 0, 200}, 2);
    });
    t.run("slide left at 50%: A stays (red on the left), B slides over the right half", [&] {
        const PixelGrab grab = mix(transitionOf(TransitionKind::slide, Direction::left), split, 0.5);
        // Unlike push, slide leaves A in place, so x = 8 is still split's red while B covers the
        // right half.
        return matches(sample(grab, 8, 18), {200, 0, 0}, 2) && matches(sample(grab, 48, 18), {0, 0, 200}, 2);
    });
    t.run("zoom through halfway: center pixel is the 50/50 mix", [&] {
        return matches(sample(mix(transitionOf(TransitionKind::zoom), A, 0.5), 32, 18), {100, 0, 100}, 3);
    });

    // "T": red A into blue B with a 10-frame crossfade on the cut at 30.
    OrvSequence T = smallSequence("T");
    Clip a = colorClip("A", RGBA{200.0 / 255, 0, 0, 1}, 0, 30);
    Clip b = colorClip("B", RGBA{0, 0, 200.0 / 255, 1}, 30, 30);
    // A 10-frame crossfade on B's in-point at frame 30 is expected to straddle the cut by 5 frames
    // each side.
    b.transitionIn = transitionOf(TransitionKind::crossfade, Direction::left, 10);
    T.video[0].clips = SharedList<Clip>{a, b};
    std::optional<CompositionBuild> built;
    // A failed build leaves built empty, so the checks that need it report failure instead of
    // stopping the whole group.
    try {
        built = buildOf(T);
    } catch (...) {
        built.reset();
    }

    t.run("crossfade of 10 frames on the cut at 30 runs 25–35 (A alone before, B alone after)", [&] {
        if (!built) return false;
        std::vector<std::array<std::int64_t, 2>> pairs;
        // Collects the frame range of each plain layer and each transition window in plan order.
        for (const RenderEntry& entry : built->plan->entries) {
            if (const auto* layer = entry.as<RenderEntry::Layer>())
                pairs.push_back({layer->item->plainFrom, layer->item->plainTo});
            else if (const auto* window = entry.as<RenderEntry::TransitionWindow>())
                pairs.push_back({window->from, window->to});
        }
        // Traced: A alone 0–25, the window 25–35 around the cut at 30, then B alone from 35 to its
        // end at 30 + 30 = 60.
        return pairs == std::vector<std::array<std::int64_t, 2>>{{0, 25}, {25, 35}, {35, sab ? 61 : 60}};
    });
    t.runNamed("frame 29 through the composition: expected (109,0,91) got ", [&] {
        // Without a build the sample becomes −1,−1,−1, which can never match, so the check fails
        // with that value in its message.
        const RGB3 got = built ? sample(frameOf(*built, 29), 32, 18) : RGB3{-1, -1, -1};
        return std::pair{matches(got, {109, 0, 91}, 2), "frame 29 through the composition: expected (" +
                                                            std::to_string(109) + ",0," + std::to_string(91) +
                                                            ") got " + selftest::list(got)};
    });
    // Frame 40 is past the window's end at 35, so the frame must be pure B within a tolerance of
    // 1.
    t.run("frame 40: only B", [&] { return built && matches(sample(frameOf(*built, 40), 32, 18), {0, 0, 200}, 1); });

    t.run("picture-in-picture: a quarter-size white picture sits in the top-right, background shows elsewhere", [&] {
        OrvSequence T2 = smallSequence("T2");
        T2.video[0].clips = SharedList<Clip>{colorClip("BG", RGBA{0, 0, 200.0 / 255, 1}, 0, 30)};
        Clip p = colorClip("P", RGBA{1, 1, 1, 1}, 0, 30);
        p.transform.x = 16;
        p.transform.y = 9;
        // The clip is drawn at a quarter of the canvas, 16×9, on track V2 above the blue
        // background on V1.
        p.transform.scale = 0.25;
        T2.video[1].clips = SharedList<Clip>{p};
        const PixelGrab grab = frameOf(buildOf(T2), 5);
        // (48, 9) is where the test expects the white picture; (16, 27), mirrored through the
        // canvas center, must show the blue background.
        return matches(sample(grab, 48, 9), {255, 255, 255}, 2) &&
               matches(sample(grab, sab ? 48 : 16, 27), {0, 0, 200}, 2);
    });
    t.run("50% opacity white over black → (128,128,128)", [&] {
        OrvSequence T3 = smallSequence("T3");
        Clip o = colorClip("O", RGBA{1, 1, 1, 1}, 0, 10);
        o.transform.opacity = 0.5;
        T3.video[0].clips = SharedList<Clip>{o};
        // Nothing lies under the clip, so half-opaque white over black gives 255·0.5 ≈ 128 per
        // channel.
        return matches(sample(frameOf(buildOf(T3), 2), 32, 18), {128, 128, 128}, 2);
    });
    t.run("reframe to 9:16 (fill) gives a 36×64 picture from 64×36", [&] {
        RenderPlan vertical;
        vertical.canvas = canvas;
        vertical.output = Size{36, 64};
        vertical.reframe = Reframe::fill;
        vertical.rate = FrameRate{30, 1};
        vertical.burnCaptions = false;
        const image::Rect extent =
            FrameRenderer::reframe(split.cropped(image::Rect::make(0, 0, 64, 36)), vertical).extent();
        // Fill must produce exactly the 36×64 output size from the 64×36 input.
        return extent.width() == 36 && extent.height() == (sab ? 65 : 64);
    });
}

}  // namespace orv::OrvSelfTest

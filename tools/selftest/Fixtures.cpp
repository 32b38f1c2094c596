// The pieces every check group builds its scenarios from.
#include <cmath>

#include "engine/RenderContext.h"
#include "tools/selftest/OrvSelfTest.h"

namespace orv::OrvSelfTest {

// A function-local static, made on the first call and returned unchanged for the rest of the
// process; mediaB and mediaC work the same way.
const Uuid& mediaA() {
    static const Uuid value = Uuid::make();
    return value;
}
const Uuid& mediaB() {
    static const Uuid value = Uuid::make();
    return value;
}
const Uuid& mediaC() {
    static const Uuid value = Uuid::make();
    return value;
}

namespace {

// Every fixture clip is 100 frames long, with a source limit of 1000 frames.
Clip fixtureClip(std::string name, const Uuid& media, std::int64_t start, std::int64_t sourceIn, const Uuid& link) {
    Clip clip;
    clip.source = ClipSource::media(media);
    clip.name = std::move(name);
    clip.start = start;
    clip.duration = 100;
    clip.sourceIn = sourceIn;
    clip.sourceLimit = 1000;
    clip.linkID = link;
    return clip;
}

}  // namespace

// Lays clip i at frame i × 100, giving V1 layout {0,100,0}, {100,100,50}, {200,100,0} and the same
// layout on A1. B and b start 50 frames into their source.
OrvSequence base() {
    OrvSequence seq;
    seq.name = "Test";
    seq.width = 1920;
    seq.height = 1080;
    seq.rate = FrameRate{30, 1};
    seq.sampleRate = 48000;
    // New link ids on each call, so two base() sequences never share links.
    const std::array<Uuid, 3> links{Uuid::make(), Uuid::make(), Uuid::make()};
    const std::array<const Uuid*, 3> media{&mediaA(), &mediaB(), &mediaC()};
    const std::array<std::int64_t, 3> sourceIns{0, 50, 0};
    static constexpr std::array<const char*, 3> pictures{"A", "B", "C"};
    static constexpr std::array<const char*, 3> sounds{"a", "b", "c"};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto start = static_cast<std::int64_t>(i) * 100;
        // Appends to video[0] and audio[0], which must already exist in a default OrvSequence.
        seq.video[0].clips.push_back(fixtureClip(pictures[i], *media[i], start, sourceIns[i], links[i]));
        seq.audio[0].clips.push_back(fixtureClip(sounds[i], *media[i], start, sourceIns[i], links[i]));
    }
    return seq;
}

// Returns a default Uuid when no clip has that name.
Uuid id(const OrvSequence& seq, std::string_view name) {
    for (const TrackRef& ref : seq.allRefs())
        for (const Clip& clip : seq.track(ref)->clips)
            if (clip.name == name) return clip.id;
    return Uuid{};
}

// Gives an empty layout when the track does not exist.
Layout layout(const OrvSequence& seq, TrackRef ref) {
    Layout rows;
    if (const Track* track = seq.track(ref))
        for (const Clip& clip : track->clips) rows.push_back({clip.start, clip.duration, clip.sourceIn});
    return rows;
}

// Snaps the extent outward to whole pixels: an extent of 0.5 to 10.2 gives minX 0 and a width of
// 11. Empty, infinite, sub-pixel or billion-pixel extents, and reads with the wrong byte count (w
// × h × 4), all give an empty grab.
PixelGrab pixels(const image::Image& picture) {
    const image::Rect extent = picture.extent();
    if (extent.isEmpty() || extent.isInfinite()) return {};
    const double minX = std::floor(extent.minX), minY = std::floor(extent.minY);
    const double width = std::ceil(extent.maxX) - minX, height = std::ceil(extent.maxY) - minY;
    if (!(width >= 1 && height >= 1 && width * height < 1e9)) return {};
    PixelGrab grab;
    grab.w = static_cast<int>(width);
    grab.h = static_cast<int>(height);
    grab.d = FrameRenderer::context().readRGBA(picture, grab.w, grab.h, minX, minY);
    if (grab.d.size() != static_cast<std::size_t>(grab.w) * static_cast<std::size_t>(grab.h) * 4) return {};
    return grab;
}

std::array<int, 3> sample(const PixelGrab& grab, int x, int y) {
    // Offset of the pixel's red byte: on a 4-pixel-wide grab, (1, 2) gives (2 × 4 + 1) × 4 = 36,
    // so bytes 36 to 38 are read. Only those three color bytes must lie inside the buffer.
    const long long offset = (static_cast<long long>(y) * grab.w + x) * 4;
    if (offset < 0 || offset + 2 >= static_cast<long long>(grab.d.size())) return {-1, -1, -1};
    const auto at = static_cast<std::size_t>(offset);
    return {grab.d[at], grab.d[at + 1], grab.d[at + 2]};
}

// The tolerance is inclusive: a difference of exactly k still matches.
bool matches(const std::array<int, 3>& got, const std::array<int, 3>& expected, int k) {
    for (std::size_t c = 0; c < 3; ++c)
        if (std::abs(got[c] - expected[c]) > k) return false;
    return true;
}

// Wraps a copy of the sequence and makes it active, so checks on the project read P.active()
// rather than seq.
Project project(const OrvSequence& seq, std::string name) {
    Project p;
    p.format = std::string(projectFormatTag);
    p.id = Uuid::make();
    p.name = std::move(name);
    p.sequences = {seq};
    p.activeSequenceID = seq.id;
    p.bins = {"Media"};
    p.created = Date::now();
    return p;
}

}  // namespace orv::OrvSelfTest

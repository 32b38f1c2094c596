// The timeline canvas: one full redraw of 1,000 clips on 8 tracks with their
// filmstrips and waveforms cached, 1920 points wide (the whole sequence
// fitted, the start zoom and close up); and one pointer event of a move drag
// on the 6 x 2,000-clip project through the controller's drag protocol.
// References in the same run: the painter with empty rows only, and the
// controller's previewDrag of the same move without the canvas's snapping.
// Run pinned: taskset -c 0,1 build/release/bench/timeline_bench
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cmath>

#include "editor/EditorModel.h"
#include "views/timeline/CanvasDrag.h"
#include "views/timeline/TimelineMediaCache.h"
#include "views/timeline/TimelinePainter.h"

using namespace orv;

namespace {

void ensureApplication() {
    if (QCoreApplication::instance()) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "timeline_bench";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

// Filmstrips and peaks already made, as after the background work.
class CachedMedia final : public CanvasMedia {
public:
    CachedMedia() {
        for (int i = 0; i < 24; ++i) {
            QImage picture(320, 180, QImage::Format_ARGB32_Premultiplied);
            picture.fill(QColor::fromHsv(i * 15, 200, 220));
            strip_.push_back(picture);
        }
        peaks_.resize(100 * 600);
        for (std::size_t i = 0; i < peaks_.size(); ++i) peaks_[i] = static_cast<float>(0.5 + 0.45 * std::sin(i * 0.05));
    }
    const std::vector<QImage>& strip(const MediaItem&, int heightPx) override {
        if (scaledHeight_ != heightPx) {
            scaled_.clear();
            for (const QImage& p : strip_) scaled_.push_back(p.scaledToHeight(heightPx, Qt::SmoothTransformation));
            scaledHeight_ = heightPx;
        }
        return scaled_;
    }
    const std::vector<float>* peaks(const MediaItem&) override { return &peaks_; }
    bool offline(const MediaItem&) override { return false; }

private:
    std::vector<QImage> strip_, scaled_;
    int scaledHeight_ = -1;
    std::vector<float> peaks_;
};

constexpr double canvasWidth = 1920;

// 1,000 clips: 125 on each of V1-V4 and A1-A4, 60 frames each, media clips
// with names, linked pairs, a transition at every other cut, fades and keys.
Project thousandClips() {
    Project project = Project::makeNew();
    OrvSequence& s = project.active();
    s.video.clear();
    s.audio.clear();
    MediaItem item;
    item.name = "A001_C002";
    item.path = "/media/A001_C002.mov";
    item.duration = 600;
    item.hasVideo = item.hasAudio = true;
    project.media = SharedList<MediaItem>{item};
    for (int t = 0; t < 4; ++t) {
        Track video = Track::make(TrackKind::video, "V" + std::to_string(t + 1));
        Track audio = Track::make(TrackKind::audio, "A" + std::to_string(t + 1));
        std::vector<Clip> pictures, sounds;
        for (int i = 0; i < 125; ++i) {
            Clip c;
            c.source = ClipSource::media(item.id);
            c.name = "Shot " + std::to_string(t * 125 + i);
            c.start = i * 60;
            c.duration = 60;
            c.sourceIn = (i * 37) % 3000;
            c.linkID = Uuid::make();
            if (i % 2) c.transitionIn = Transition{TransitionKind::crossfade, 12, RGBA{}};
            Clip sound = c;
            sound.id = Uuid::make();
            sound.transitionIn.reset();
            if (i % 10 == 0) {  // fades and volume keys now and then
                sound.audio.edit().fadeIn = 6;
                sound.audio.edit().volumeKeys.keys = {{0, -6}, {30, 0}, {55, -3}};
            }
            pictures.push_back(c);
            sounds.push_back(sound);
        }
        video.clips = SharedList<Clip>(std::move(pictures));
        audio.clips = SharedList<Clip>(std::move(sounds));
        s.video.push_back(video);
        s.audio.push_back(audio);
    }
    s.markers = {Marker{Uuid::make(), 900, "M", 0}, Marker{Uuid::make(), 4000, "M", 3}};
    return project;
}

// `warm`: the canvas's sprites kept between redraws, as in the application;
// otherwise every redraw starts without them (the first redraw of a zoom).
void redraw(benchmark::State& state, double ppf, bool clips, bool warm = true) {
    ensureApplication();
    Project project = thousandClips();
    if (!clips)
        for (Track& t : project.active().video) t.clips = {};
    if (!clips)
        for (Track& t : project.active().audio) t.clips = {};
    CachedMedia media;
    ClipIDs selection{project.active().video[0].clips.empty() ? Uuid() : project.active().video[0].clips[3].id};
    CanvasScene scene;
    scene.project = &project;
    scene.seq = &project.active();
    scene.selection = &selection;
    scene.markIn = 300;
    scene.markOut = 600;
    scene.playhead = 450;
    scene.geo = TLGeometry::make(project.active(), ppf, 0);
    scene.size = QSizeF(canvasWidth, scene.geo.contentHeight());
    scene.exposed = QRectF(QPointF(0, 0), scene.size);
    scene.accent = QColor(47, 123, 242);
    QImage image(scene.size.toSize(), QImage::Format_ARGB32_Premultiplied);
    CanvasSprites sprites;
    if (warm) scene.sprites = &sprites;
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter p(&image);
        paintCanvas(p, scene, media);
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["clips"] = clips ? 1000 : 0;
}

// The whole sequence (7,500 frames) fitted into 1920 points: every clip drawn.
void BM_RedrawFitted(benchmark::State& state) { redraw(state, (canvasWidth - 40) / 7500, true); }
// The start zoom: 640 frames in view, filmstrips and waveforms on every visible clip.
void BM_RedrawStartZoom(benchmark::State& state) { redraw(state, 3, true); }
// Close up: 48 frames, one clip per row filling the canvas.
void BM_RedrawCloseUp(benchmark::State& state) { redraw(state, 40, true); }
// The fitted redraw without kept sprites.
void BM_RedrawFittedCold(benchmark::State& state) { redraw(state, (canvasWidth - 40) / 7500, true, false); }
// Reference: the same rows with no clips.
void BM_RedrawEmptyRows(benchmark::State& state) { redraw(state, 3, false); }

// ---- A move drag on the 6 x 2,000-clip project -----------------------------

constexpr int clipsPerTrack = 2000;

Project largeProject() {
    Project project = Project::makeNew();
    OrvSequence& s = project.active();
    const Uuid media = Uuid::make();
    for (int k = 0; k < 3; ++k) {
        std::vector<Clip> pictures, sounds;
        for (int i = 0; i < clipsPerTrack; ++i) {
            Clip c;
            c.source = ClipSource::media(media);
            c.name = "Shot " + std::to_string(i);
            c.start = i * 100;
            c.duration = 100;
            c.sourceIn = 24;
            c.sourceLimit = 5000;
            c.linkID = Uuid::make();
            c.grade.edit().exposure = 0.2;
            c.audio.edit().volumeKeys.set(0, -6);
            c.audio.edit().volumeKeys.set(40, 0);
            Clip sound = c;
            sound.id = Uuid::make();
            pictures.push_back(c);
            sounds.push_back(sound);
        }
        s.video[k].clips = SharedList<Clip>(std::move(pictures));
        s.audio[k].clips = SharedList<Clip>(std::move(sounds));
    }
    return project;
}

std::unique_ptr<EditorModel> makeModel() {
    ensureApplication();
    EditorServices services;
    services.playerOptions.silent = true;
    services.builder = [](const Project&, const OrvSequence&, const BuildOptions&, const BuildCancelCheck&) {
        return CompositionBuild{};
    };
    return std::make_unique<EditorModel>(largeProject(), std::move(services));
}

// One pointer event of a move: snapping to the 24,000 clip edges, then the
// move of the clip and its sound partner previewed on a fresh copy.
void BM_MoveDragStep(benchmark::State& state) {
    auto model = makeModel();
    const TLGeometry geo = TLGeometry::make(model->project().active(), 3, 100'000);
    CanvasDrag drag(*model);
    // The middle clip of V1 (frame 100,000 is at x 0): press on its body.
    const double y = geo.rows[2].y + 20;  // V1 below V3 and V2
    const QPointF start(150, y);
    drag.changed(geo, PointerEvent{start, start, {}});
    if (drag.mode().kind != DragKind::move) state.SkipWithError("no move");
    int step = 0;
    for (auto _ : state) {
        const double dx = 30 + 3 * (step++ % 40);  // 10 ... 49 frames
        drag.changed(geo, PointerEvent{start, QPointF(start.x() + dx, y), {}});
    }
    drag.ended(geo, PointerEvent{start, start, {}}, 1);
}

// Reference: the controller's previewDrag of the same move, without snapping.
void BM_PreviewDragOnly(benchmark::State& state) {
    auto model = makeModel();
    const Clip& c = model->project().active().video[0].clips[clipsPerTrack / 2];
    const ClipIDs ids{c.id};
    model->beginDrag();
    int step = 0;
    for (auto _ : state) {
        const std::int64_t d = 10 + step++ % 40;
        model->previewDrag([&](OrvSequence& s) { s.move(ids, d, 0, true); });
    }
    model->cancelDrag();
}

}  // namespace

BENCHMARK(BM_RedrawFitted)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_RedrawStartZoom)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_RedrawCloseUp)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_RedrawFittedCold)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_RedrawEmptyRows)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_MoveDragStep)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_PreviewDragOnly)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

BENCHMARK_MAIN();

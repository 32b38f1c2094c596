// Cost of painting the chrome controls into an image: a 50 pt knob, a 200 pt
// fader, a 24-segment stereo meter, and a mixer-sized group of eight strips
// (fader, pan knob, meter each) as the AUDIO workspace repaints it at 25 Hz
// during playback. "Warm" runs keep the painted-layer cache (the steady state);
// "Cold" runs empty it before every paint (the first paint after a theme or
// size change). The group is also measured through QWidget::render, the path
// a real repaint takes. Every case runs at interface zoom 100 % and 200 %
// (the painter scaled, the canvas twice as large each way).
#include "chromekit/ChromeEnvironment.h"
#include "chromekit/ChromeFader.h"
#include "chromekit/ChromeKnob.h"
#include "chromekit/ChromeLevelMeter.h"
#include "chromekit/ChromePaint.h"
#include "chromekit/ChromeZoom.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace {

using namespace orv;

const ChromeTheme& theme() { return ChromeThemes::named(QStringLiteral("cobalt")); }

QImage canvas(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// The zoom factor of a run: its last argument, in percent.
double zoomOf(const benchmark::State& state, int index) { return static_cast<double>(state.range(index)) / 100.0; }

// A canvas of w x h points at the zoom.
QImage canvas(double w, double h, double zoom) {
    return canvas(static_cast<int>(std::ceil(w * zoom)), static_cast<int>(std::ceil(h * zoom)));
}

// A level that moves like programme material, for frame `i`.
float level(int i, int channel) { return 0.55F + 0.4F * std::sin(0.37F * static_cast<float>(i) + channel); }

ChromeKnobGeometry::Layout knobLayout(double size) {
    const QFontMetricsF caption(ChromeKnob::captionFont()), readout(ChromeKnob::readoutFont());
    return ChromeKnobGeometry::layout(size, QSizeF(caption.horizontalAdvance(QStringLiteral("PAN")), caption.height()),
                                      QSizeF(readout.horizontalAdvance(QStringLiteral("-0.50")), readout.height()));
}

void paintKnob(QPainter& p, QPointF at, double size, double value, const ChromeKnobGeometry::Layout& layout) {
    const ChromeKnobGeometry g{ChromeRange(-1, 1), true};
    ChromeKnobGeometry::Layout l = layout;
    l.knob.translate(at);
    l.caption.translate(at);
    l.readout.translate(at);
    ChromeKnob::paint(p, l, g, value, QStringLiteral("PAN"), QString::number(value, 'f', 2), theme());
    (void)size;
}

ChromeFaderGeometry faderGeometry() {
    ChromeFaderGeometry g;
    g.range = ChromeRange(-60, 12);
    g.capLength = 22;
    g.size = QSizeF(34, 200);
    return g;
}

void knob50(benchmark::State& state) {
    const bool cold = state.range(0) != 0;
    const double zoom = zoomOf(state, 1);
    QImage image = canvas(80, 100, zoom);
    const auto layout = knobLayout(50);
    int i = 0;
    for (auto _ : state) {
        if (cold) chromepaint::clearCache();
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(zoom, zoom);
        paintKnob(p, {0, 0}, 50, std::sin(0.1 * i++), layout);
    }
}
BENCHMARK(knob50)->ArgsProduct({{0, 1}, {100, 200}})->ArgNames({"cold", "zoom"})->Unit(benchmark::kMicrosecond);

void fader200(benchmark::State& state) {
    const bool cold = state.range(0) != 0;
    const double zoom = zoomOf(state, 1);
    QImage image = canvas(34, 200, zoom);
    const ChromeFaderGeometry g = faderGeometry();
    int i = 0;
    for (auto _ : state) {
        if (cold) chromepaint::clearCache();
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(zoom, zoom);
        ChromeFader::paint(p, QRectF(0, 0, 34, 200), g, -60 + 72 * (0.5 + 0.5 * std::sin(0.1 * i++)), theme());
    }
}
BENCHMARK(fader200)->ArgsProduct({{0, 1}, {100, 200}})->ArgNames({"cold", "zoom"})->Unit(benchmark::kMicrosecond);

void meter24(benchmark::State& state) {
    const bool cold = state.range(0) != 0;
    const double zoom = zoomOf(state, 1);
    QImage image = canvas(23, 200, zoom);
    int i = 0;
    for (auto _ : state) {
        if (cold) chromepaint::clearCache();
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(zoom, zoom);
        ChromeLevelMeter::paint(p, QRectF(0, 0, 23, 200), level(i, 0), level(i, 1), 24, theme());
        ++i;
    }
}
BENCHMARK(meter24)->ArgsProduct({{0, 1}, {100, 200}})->ArgNames({"cold", "zoom"})->Unit(benchmark::kMicrosecond);

// Eight strips side by side, 80 points apart: pan knob (42 pt) over fader and
// meter. "moving" 1: every knob, fader and meter changes each frame (a drag of
// everything at once, the worst case); 0: only the meters move, as in playback.
void mixerGroup(benchmark::State& state) {
    const bool cold = state.range(0) != 0;
    const bool moving = state.range(1) != 0;
    const double zoom = zoomOf(state, 2);
    QImage image = canvas(8 * 80, 320, zoom);
    const auto layout = knobLayout(42);
    const ChromeFaderGeometry g = faderGeometry();
    int i = 0;
    for (auto _ : state) {
        if (cold) chromepaint::clearCache();
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(zoom, zoom);
        for (int s = 0; s < 8; ++s) {
            const double x = s * 80.0;
            const int t = moving ? i : 0;
            paintKnob(p, {x + 5, 0}, 42, std::sin(0.05 * (t + s)), layout);
            ChromeFader::paint(p, QRectF(x + 8, 100, 34, 200), g, -60 + 72 * (0.5 + 0.5 * std::sin(0.1 * (t + s))), theme());
            ChromeLevelMeter::paint(p, QRectF(x + 46, 100, 23, 200), level(i + s, 0), level(i + s, 1), 24, theme());
        }
        ++i;
    }
}
BENCHMARK(mixerGroup)
    ->ArgsProduct({{0, 1}, {0, 1}, {100, 200}})
    ->ArgNames({"cold", "moving", "zoom"})
    ->Unit(benchmark::kMillisecond);

// The same group as widgets, painted through QWidget::render with new levels and values each frame.
void mixerGroupWidgets(benchmark::State& state) {
    auto root = std::make_unique<QWidget>();
    setChromeZoom(root.get(), zoomOf(state, 0));
    auto* row = new QHBoxLayout(root.get());
    followLayoutPoints(root.get(), row, 6, {9, 9, 9, 9});
    std::vector<ChromeKnob*> knobs;
    std::vector<ChromeFader*> faders;
    std::vector<ChromeLevelMeter*> meters;
    for (int s = 0; s < 8; ++s) {
        auto* strip = new QVBoxLayout;
        followLayoutPoints(root.get(), strip, 6, {});
        knobs.push_back(new ChromeKnob(0, {-1, 1}, 0, 42, QStringLiteral("Pan"), true,
                                       [](double v) { return QString::number(v, 'f', 2); }));
        strip->addWidget(knobs.back());
        auto* pair = new QHBoxLayout;
        followLayoutPoints(root.get(), pair, 6, {});
        faders.push_back(new ChromeFader(0, {-60, 12}, 0, true, false, QStringLiteral("dB"), 22,
                                         [](double v) { return QString::number(v, 'f', 1); }));
        setFixedPoints(faders.back(), 34, 200);
        pair->addWidget(faders.back());
        meters.push_back(new ChromeLevelMeter(0, 0, 24));
        setFixedPoints(meters.back(), -1, 200);
        pair->addWidget(meters.back());
        strip->addLayout(pair);
        row->addLayout(strip);
    }
    setChromeTheme(root.get(), theme());
    root->adjustSize();
    QImage image = canvas(root->width(), root->height());
    int i = 0;
    for (auto _ : state) {
        for (int s = 0; s < 8; ++s) {
            knobs[s]->setValue(std::sin(0.05 * (i + s)));
            faders[s]->setValue(-60 + 72 * (0.5 + 0.5 * std::sin(0.1 * (i + s))));
            meters[s]->setLevels(level(i + s, 0), level(i + s, 1));
        }
        image.fill(Qt::transparent);
        root->render(&image);
        ++i;
    }
}
BENCHMARK(mixerGroupWidgets)->Arg(100)->Arg(200)->ArgName("zoom")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

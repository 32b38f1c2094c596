// Costs of the application widgets and of interface zoom.
// - KitHostTheme: TAVOKitHost::theme(), which every view calls while painting
//   (reads the setting, resolves the theme); ResolveOnly is the lookup without
//   the settings read, the reference.
// - WindowRender/Z: one full repaint (QWidget::render) of a 1400 x 880 window
//   of panels, slider rows, buttons and readouts under the theme root and the
//   zoom host at factor Z/100; the painted-layer cache is warm, as in steady use.
// - ZoomChange: the setting changes between 1.0 and 2.0 and the host lays the
//   window out again (no paint).
// - VideoFrame: a 1920 x 1080 frame drawn scaled into a 960 x 540 point view:
//   Bare/Z is the view alone at Z/100 of that size in pixels, InHost/Z the
//   same view inside the zoom host at factor Z/100 (a repaint of just that
//   view, as playback causes): equal pixels, so equal cost means the zoom
//   adds nothing per frame.
#include "chromekit/ChromePaint.h"
#include "chromekit/ChromeZoom.h"
#include "widgets/GlassPanel.h"
#include "widgets/LCDTime.h"
#include "widgets/OrbButton.h"
#include "widgets/PanelTitle.h"
#include "widgets/PillButton.h"
#include "widgets/SliderRow.h"
#include "widgets/TASearchField.h"
#include "widgets/TAVOKitHost.h"
#include "widgets/TAVOSettings.h"
#include "widgets/TAVOThemeRoot.h"
#include "widgets/TAZoomHost.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBoxLayout>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <memory>

namespace {

using namespace orv;

void ensureApplication() {
    static const bool ready = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "widgets_bench";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
        static QTemporaryDir folder;
        TAVOSettings::shared().setStore(
            std::make_unique<QSettings>(folder.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat));
        return true;
    }();
    (void)ready;
}

QString twoPlaces(double v) { return QString::number(v, 'f', 2); }

// A panel column like an Inspector: a title, eight slider rows, buttons, a readout.
QWidget* inspector() {
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    followLayoutPoints(column, layout, 10, {});
    layout->addWidget(new PanelTitle(QStringLiteral("Inspector"), QStringLiteral("slider.horizontal.3")));
    for (int i = 0; i < 8; ++i)
        layout->addWidget(new SliderRow(QStringLiteral("Setting %1").arg(i), Binding<double>::holding(0.1 * i), 0, 1,
                                        std::nullopt, twoPlaces, 0.5));
    auto* buttons = new QWidget;
    auto* row = new QHBoxLayout(buttons);
    row->addWidget(new PillButton(QStringLiteral("Apply"), QStringLiteral("checkmark"), true, QString(), nullptr));
    row->addWidget(new PillButton(QStringLiteral("Reset"), QString(), false, QString(), nullptr));
    for (const char* symbol : {"play.fill", "pause.fill", "scissors", "mic.fill"})
        row->addWidget(new OrbButton(QLatin1String(symbol), 26, false, std::nullopt, QString(), nullptr));
    layout->addWidget(buttons);
    layout->addWidget(new LCDTime(QStringLiteral("00:01:23:12"), 13));
    layout->addWidget(new TASearchField(QStringLiteral("Search"), Binding<QString>::holding(QString())));
    layout->addStretch(1);
    return new GlassPanel(14, 12, column);
}

QWidget* windowContent() {
    auto* content = new QWidget;
    auto* across = new QHBoxLayout(content);
    followLayoutPoints(content, across, 14, {16, 16, 16, 16});
    for (int i = 0; i < 3; ++i) across->addWidget(inspector(), 1);
    return content;
}

struct Window {
    TAZoomHost* host;
    std::unique_ptr<TAVOThemeRoot> root;
    explicit Window(QWidget* content) {
        host = new TAZoomHost({1400, 880}, content);
        root = std::make_unique<TAVOThemeRoot>(host);
        root->resize(1400, 880);
        root->show();
        QCoreApplication::processEvents();
    }
};

void BM_KitHostTheme(benchmark::State& state) {
    ensureApplication();
    TAVOSettings::shared().setThemeID(QStringLiteral("rose-gold"));
    for (auto _ : state) benchmark::DoNotOptimize(TAVOKitHost::theme());
}
BENCHMARK(BM_KitHostTheme);

void BM_ResolveOnly(benchmark::State& state) {
    ensureApplication();
    const QString id = QStringLiteral("rose-gold");
    for (auto _ : state) benchmark::DoNotOptimize(TAVOThemes::resolve(id).kitTheme());
}
BENCHMARK(BM_ResolveOnly);

void BM_WindowRender(benchmark::State& state) {
    ensureApplication();
    TAVOSettings::shared().setZoom(state.range(0) / 100.0);
    Window window(windowContent());
    QImage image(1400, 880, QImage::Format_ARGB32_Premultiplied);
    window.root->render(&image);  // warms the layer cache
    for (auto _ : state) {
        window.root->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_WindowRender)->Arg(85)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_ZoomChange(benchmark::State& state) {
    ensureApplication();
    TAVOSettings::shared().setZoom(1.0);
    Window window(windowContent());
    bool big = false;
    for (auto _ : state) {
        big = !big;
        TAVOSettings::shared().setZoom(big ? 2.0 : 1.0);
        window.root->layout()->activate();
        for (QLayout* l : window.host->canvas()->findChildren<QLayout*>()) l->activate();
    }
}
BENCHMARK(BM_ZoomChange)->Unit(benchmark::kMillisecond);

// Paints one video frame scaled into its rectangle, as a viewer does.
class FrameView : public QWidget {
public:
    explicit FrameView(const QImage& frame) : frame_(frame) {}
    QSize sizeHint() const override { return zoomedSize(this, {960, 540}); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(rect()), frame_);
    }

private:
    QImage frame_;
};

QImage testFrame() {
    QImage frame(1920, 1080, QImage::Format_RGB32);
    for (int y = 0; y < frame.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(frame.scanLine(y));
        for (int x = 0; x < frame.width(); ++x) line[x] = qRgb(x & 255, y & 255, (x ^ y) & 255);
    }
    return frame;
}

void BM_VideoFrameBare(benchmark::State& state) {
    ensureApplication();
    FrameView view(testFrame());
    view.resize(960 * state.range(0) / 100, 540 * state.range(0) / 100);
    QImage target(view.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        view.render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_VideoFrameBare)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_VideoFrameInHost(benchmark::State& state) {
    ensureApplication();
    TAVOSettings::shared().setZoom(state.range(0) / 100.0);
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    auto* view = new FrameView(testFrame());
    layout->addWidget(view, 0, Qt::AlignLeft | Qt::AlignTop);
    Window window(content);
    QImage target(view->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        view->render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
    state.counters["px"] = view->width() * view->height();
}
BENCHMARK(BM_VideoFrameInHost)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

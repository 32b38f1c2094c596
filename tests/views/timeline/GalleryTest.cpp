// The whole panel on a real project with synthetic media made here (colour
// bars with their tone, a tone, a still, a missing file): the canvas draws
// the filmstrip and waveform from the engine's caches once they arrive in
// the background, marks the missing file offline, and the panel is grabbed
// in two themes. With ORV_TIMELINE_GALLERY naming a folder the grabs are
// kept there as PNGs for a person to look at.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QVBoxLayout>

#include <cmath>
#include <filesystem>

#include "engine/AudioCache.h"
#include "engine/delivery/MediaProbe.h"
#include "engine/delivery/ThumbCache.h"
#include "platform/media/MediaWriter.h"
#include "tests/views/timeline/TimelineTestSupport.h"
#include "registry/WorkspaceRegistry.h"
#include "views/timeline/TimelineRegistration.h"
#include "views/timeline/TimelineToolbar.h"
#include "widgets/TAVOSettings.h"
#include "widgets/TAVOThemeRoot.h"
#include "chromekit/ChromeZoom.h"

namespace orv {
namespace {

using namespace timelinetest;

// Colour bars that drift sideways (so the filmstrip changes), with a 440 Hz tone.
void writeBars(const std::string& path, int frames) {
    // Frames are kept small so that writing 120 of them stays quick.
    constexpr int w = 192, h = 108;
    media::MediaWriter writer(path, media::ContainerFormat::mp4);
    media::VideoWriterSettings video;
    video.width = w;
    video.height = h;
    writer.addVideoInput(video);
    writer.addAudioInput(media::AudioWriterSettings{});
    writer.start();
    const std::uint8_t bars[7][3] = {{192, 192, 192}, {0, 192, 192}, {192, 192, 0}, {0, 192, 0},
                                     {192, 0, 192},   {0, 0, 192},   {192, 0, 0}};  // BGR
    for (int f = 0; f < frames; ++f) {
        media::PixelBuffer frame = media::PixelBuffer::make(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // x * 7 / w splits the width into seven equal bars, and the 2 * f term shifts them
                // 2 pixels per frame, wrapping with % 7. For example, x = 100 gives bar 700/192 =
                // 3 at f = 0 and bar 840/192 = 4 at f = 10.
                const int bar = ((x + f * 2) * 7 / w) % 7;
                std::uint8_t* p = frame.row(y) + 4 * x;
                p[0] = bars[bar][0], p[1] = bars[bar][1], p[2] = bars[bar][2], p[3] = 255;
            }
        // Frame f is stamped at f/30 s, so the video runs at 30 fps.
        writer.appendVideo(frame, media::MediaTime(f, 30));
    }
    // 1600 samples per frame is 48000 / 30, doubled for two interleaved channels.
    std::vector<float> sound(static_cast<std::size_t>(frames) * 1600 * 2);
    for (std::size_t i = 0; i < sound.size() / 2; ++i) {
        const double t = static_cast<double>(i) / 48000;
        // Both channels get the same 440 Hz tone at half amplitude. Its level swings between 0.3
        // and 1.0 once a second, because |sin(πt)| repeats every second.
        sound[2 * i] = sound[2 * i + 1] = static_cast<float>(0.5 * std::sin(2 * M_PI * 440 * t) * (0.3 + 0.7 * std::abs(std::sin(M_PI * t))));
    }
    writer.appendAudio(sound);
    writer.finish();
}

// A tone whose level swells and fades, as a WAV file.
void writeTone(const std::string& path, double seconds) {
    media::MediaWriter writer(path, media::ContainerFormat::wav);
    media::AudioWriterSettings audio;
    audio.codec = media::AudioCodec::pcm24;
    writer.addAudioInput(audio);
    writer.start();
    // Samples per channel at 48 kHz: 20 s gives 960000. The vector holds twice that, interleaved.
    const auto n = static_cast<std::size_t>(seconds * 48000);
    std::vector<float> sound(n * 2);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / 48000;
        // The level runs from 0.15 to 0.95. sin² of πt/2.5 repeats every 2.5 s, so the tone swells
        // and fades on that cycle.
        const double level = 0.15 + 0.8 * std::pow(std::sin(M_PI * t / 2.5), 2);
        sound[2 * i] = sound[2 * i + 1] = static_cast<float>(level * std::sin(2 * M_PI * 220 * t));
    }
    writer.appendAudio(sound);
    writer.finish();
}

class GalleryTest : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        ASSERT_TRUE(folder.isValid());
    }
    // The panel is handed to the root in the tests that make one, so the test lets go of it and
    // destroys the root before the base teardown runs.
    void TearDown() override {
        if (root) {
            (void)panel.release();  // the root owns it
            root.reset();
        }
        PanelTest::TearDown();
    }

    // Writes the media to the temporary folder and probes it, then builds a sequence that uses
    // each kind of clip the canvas draws.
    Project realProject() {
        const std::string barsPath = folder.filePath(QStringLiteral("bars.mp4")).toStdString();
        const std::string tonePath = folder.filePath(QStringLiteral("tone.wav")).toStdString();
        const std::string stillPath = folder.filePath(QStringLiteral("still.png")).toStdString();
        writeBars(barsPath, 120);
        writeTone(tonePath, 20);
        QImage still(160, 90, QImage::Format_RGB32);
        still.fill(QColor(230, 150, 40));
        still.save(QString::fromStdString(stillPath));

        Project project = EditorModel::defaultProject();
        bars = MediaProbe::probe(barsPath);
        tone = MediaProbe::probe(tonePath);
        const MediaItem picture = MediaProbe::probe(stillPath);
        // The missing item copies the bars' probed metadata but gets a new id and a path that was
        // never written, so only its file is absent.
        MediaItem missing = bars;
        missing.id = Uuid::make();
        missing.name = "interview";
        missing.path = folder.filePath(QStringLiteral("moved-away.mov")).toStdString();
        // Order matters: missingItem() reads index 3.
        project.media = SharedList<MediaItem>{bars, tone, picture, missing};

        OrvSequence inner = OrvSequence::make("Opening", 1920, 1080, {30, 1});
        inner.video[0].clips.push_back(colourClip("Slate", 0, 120, RGBA{0.2, 0.6, 0.9, 1}));
        OrvSequence& s = project.active();
        s.name = "Main Edit";

        const Uuid link = Uuid::make();
        Clip a = mediaClip(bars, "bars", 0, 110, 0);
        // The limit matches the 120 frames writeBars wrote.
        a.sourceLimit = 120;
        a.linkID = link;
        Clip aSound = a;
        aSound.id = Uuid::make();
        // b starts at 110, right where a ends, so the 24-frame crossfade sits on that cut.
        Clip b = mediaClip(bars, "bars", 110, 100, 10);
        b.sourceLimit = std::nullopt;
        b.speed.rate = 0.5;
        b.transitionIn = Transition{TransitionKind::crossfade, 24, RGBA{}};
        b.grade.edit().saturation = 1.4;
        Clip pictureClip = mediaClip(picture, "still", 240, 90, 0);
        pictureClip.sourceLimit = std::nullopt;
        Clip offline = mediaClip(missing, "interview", 340, 120, 0);
        Clip nested;
        nested.name = "Opening";
        nested.source = ClipSource::nested(inner.id);
        nested.start = 480;
        nested.duration = 120;
        // V1 runs a 0-110, b 110-210, still 240-330, offline 340-460, nested 480-600.
        s.video[0].clips = SharedList<Clip>{a, b, pictureClip, offline, nested};

        TitleSpec lower;
        lower.style = TitleStyle::lowerThird;
        lower.text = "Your Name";
        Clip title;
        title.name = "Lower Third";
        title.source = ClipSource::title(lower);
        title.start = 40;
        title.duration = 150;
        Clip colour = colourClip("Colour", 260, 120, RGBA{0.55, 0.1, 0.6, 1});
        colour.enabled = false;
        Clip frozen = colourClip("Hold", 420, 90, RGBA{0.25, 0.5, 0.3, 1});
        frozen.speed.freeze = true;
        frozen.grade.edit().exposure = 0.3;
        s.video[1].clips = SharedList<Clip>{title, colour, frozen};
        Clip locked = colourClip("Logo", 100, 400, RGBA{0.9, 0.9, 0.9, 1});
        s.video[2].clips = SharedList<Clip>{locked};
        // V3 is locked with a clip on it, so the grab shows a locked track holding content.
        s.video[2].locked = true;

        // aSound kept a's linkID when it was copied, so it stays linked to the picture on V1.
        aSound.source = ClipSource::media(bars.id);
        aSound.audio.edit().fadeIn = 15;
        s.audio[0].clips = SharedList<Clip>{aSound};
        Clip music = mediaClip(tone, "tone", 60, 540, 0);
        music.sourceLimit = 600;
        music.audio.edit().fadeOut = 45;
        music.audio.edit().gainDB = 3;
        music.audio.edit().volumeKeys.keys = {{60, 0}, {200, -12}, {320, -12}, {420, 6}};
        s.audio[1].clips = SharedList<Clip>{music};
        s.audio[2].muted = true;
        s.markers = {Marker{Uuid::make(), 90, "Marker 1", 0}, Marker{Uuid::make(), 250, "Marker 2", 2},
                     Marker{Uuid::make(), 470, "Marker 3", 7}};
        // The inner sequence is added after the nested clip already refers to its id.
        project.sequences.push_back(inner);
        return project;
    }

    // Runs the event loop until the canvas's media (filmstrips, peaks, file
    // checks) have arrived; false after the hang guard.
    bool waitForMedia() {
        // Gives up after 60 s, so a job that never finishes fails the test instead of hanging it.
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 60'000) {
            // Each pass repaints, lets events run, waits for the cache's background jobs, and then
            // lets their posted results be delivered before checking.
            panel->canvas()->repaint();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            cache.waitForJobs();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            // All three must be ready: the bars' filmstrip, the tone's peaks and the offline state
            // of the missing file.
            if (!ThumbCache::shared().strip(bars.id).empty() && cache.peaks(tone) && cache.offline(missingItem()))
                return true;
        }
        return false;
    }
    // Read from the model's copy of the project, at the index realProject gave it.
    MediaItem missingItem() const { return model->project().media[3]; }

    // Switches the theme, lets the restyle run, then renders the whole root, toolbar included.
    QImage grab(const QString& themeID) {
        TAVOSettings::shared().setThemeID(themeID);
        QCoreApplication::processEvents();
        return root->grab().toImage();
    }

    void keep(const QImage& image, const QString& name) {
        const QString gallery = qEnvironmentVariable("ORV_TIMELINE_GALLERY");
        // Files are written only when the variable names a folder; ".png" is appended to the name.
        if (!gallery.isEmpty()) image.save(gallery + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

    QTemporaryDir folder;
    // The panel in RealProjectInTwoThemes is given this cache, so waitForMedia waits on the same
    // jobs the canvas started.
    TimelineMediaCache cache;
    MediaItem bars, tone;
    std::unique_ptr<TAVOThemeRoot> root;
};

TEST_F(GalleryTest, RealProjectInTwoThemes) {
    makeBuilt(realProject());
    // Selects b, so the grab shows a selected clip.
    model->setSelection({model->project().active().video[0].clips[1].id});
    model->setMarkIn(150);
    model->setMarkOut(230);
    model->setPlayhead(205);
    model->setPixelsPerFrame(2.1);
    // The panel is built after the model's state is set, and it reads from the test's own cache.
    panel = std::make_unique<TimelinePanel>(*model, false, nullptr, &cache);
    root = std::make_unique<TAVOThemeRoot>(panel.get());
    root->resize(1400, 420);
    root->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
    ASSERT_TRUE(waitForMedia());

    const QImage cobalt = grab(QStringLiteral("cobalt-gunmetal"));
    // The canvas width at 1× is kept to compare with the zoomed layout.
    const double cobaltWidth = panel->state().width;
    const QImage rose = grab(QStringLiteral("rose-gold"));
    keep(cobalt, QStringLiteral("timeline-cobalt-gunmetal"));
    keep(rose, QStringLiteral("timeline-rose-gold"));
    // The two themes must render differently.
    EXPECT_NE(cobalt, rose);

    // The interface zoom magnifies everything in points, the canvas included.
    setChromeZoom(root.get(), 2.0);
    // At 2× zoom the window is doubled in pixels, so in points the canvas should keep its width to
    // within 2.
    root->resize(2800, 840);
    QCoreApplication::processEvents();
    keep(grab(QStringLiteral("cobalt-gunmetal")), QStringLiteral("timeline-zoom-200"));
    EXPECT_NEAR(panel->state().width, cobaltWidth, 2);
    // Zoom and size go back to 1× before the geometry is read, so positions match the cobalt grab.
    setChromeZoom(root.get(), 1.0);
    root->resize(1400, 420);
    QCoreApplication::processEvents();

    // The offline clip is drawn red and the filmstrip shows the bars' colours.
    const TLGeometry geo = panel->timelineGeometry();
    const QPoint canvasOrigin = panel->canvas()->mapTo(root.get(), QPoint(0, 0));
    auto pixel = [&](double frame, double y) {
        return cobalt.pixel(canvasOrigin + QPoint(static_cast<int>(geo.x(frame)), static_cast<int>(y)));
    };
    double v1Top = 0;
    for (const TLRow& row : geo.rows)
        if (row.ref == V1) v1Top = row.y;
    // Frame 370 lies inside the offline clip (340-460); a point 40 below V1's top must be clearly
    // red.
    const QRgb offline = pixel(370, v1Top + 40);
    EXPECT_GT(qRed(offline), qGreen(offline) + 30);
    // Over the bars the filmstrip gives saturated colours, not the clip colour's blue.
    int colourful = 0;
    // Frames 5 to 98 fall inside clip a (0-110), where the filmstrip of the bars is drawn.
    for (int f = 5; f < 100; f += 3) {
        const QRgb c = pixel(f, v1Top + 38);
        if (qGreen(c) > qBlue(c) + 40 || qRed(c) > qBlue(c) + 40) ++colourful;
    }
    // Only a few samples need to be colourful, since some bars are blue or grey.
    EXPECT_GT(colourful, 3);
}

TEST_F(GalleryTest, TheEditLayoutGetsTheFullTimeline) {
    registerTimeline();
    makeBuilt(realProject());
    model->setPixelsPerFrame(2.1);
    // registerTimeline plugs the factory in; the registry is cleared as soon as the panel is made.
    ASSERT_TRUE(WorkspaceRegistry::isPlugged(EditPanel::timeline));
    std::unique_ptr<QWidget> made(WorkspaceRegistry::factory(EditPanel::timeline)(*model));
    WorkspaceRegistry::clear();
    auto* timeline = qobject_cast<TimelinePanel*>(made.get());
    ASSERT_NE(timeline, nullptr);
    // The layout's panel is the full one, with a toolbar, unlike the compact one.
    EXPECT_FALSE(timeline->compact());
    EXPECT_NE(timeline->toolbar(), nullptr);
    // The root takes over the widget from the unique_ptr.
    root = std::make_unique<TAVOThemeRoot>(made.release());
    root->resize(1600, 420);
    root->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
    QCoreApplication::processEvents();
    keep(grab(QStringLiteral("cobalt-gunmetal")), QStringLiteral("timeline-full"));
    // The layout's panel reads the application's shared cache: its background
    // reads end here, not while the process's static caches are torn down.
    root.reset();
    // Waits for the shared cache's remaining jobs.
    TimelineMediaCache::shared().waitForJobs();
}

TEST_F(GalleryTest, CompactPanelHasNoToolbar) {
    // The second argument asks for the compact panel, which has no toolbar.
    showPanel(emptyProject(), true);
    EXPECT_EQ(panel->toolbar(), nullptr);
    EXPECT_TRUE(panel->compact());
    keep(panel->grab().toImage(), QStringLiteral("timeline-compact"));
}

}  // namespace
}  // namespace orv

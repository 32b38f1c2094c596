// Both workspaces with a real project (a synthetic movie on the timeline,
// captions, a render queue with a job in each state) under the theme root
// and the zoom host, grabbed in two themes at 100 % and 150 %. The grabs are
// kept for a person to look at when ORV_PANELS_GALLERY names a folder; the
// test checks that each renders and that themes and zoom change the picture.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>

#include <filesystem>

#include "engine/delivery/MediaProbe.h"
#include "tests/views/panels/CaptionDeliverSupport.h"
#include "tools/media/Synthetic.h"
#include "views/panels/CaptionsWorkspace.h"
#include "views/panels/DeliverWorkspace.h"
#include "widgets/TAVOThemeRoot.h"
#include "widgets/TAZoomHost.h"

using namespace orv;
using namespace orv::capdeliver;

namespace {

// Exports that end by the name of their file: "done", "failed", or render
// at 63 % until the queue goes.
class GalleryQueue {
public:
    // While this flag is false, a "rendering" export keeps reporting progress and never finishes.
    std::atomic<bool> release = false;
    // Each export is steered by its file stem. A stem containing "failed" throws a failure, a stem
    // containing "rendering" loops, and any other stem returns at once, so its export ends as
    // done.
    std::unique_ptr<RenderQueue> queue =
        std::make_unique<RenderQueue>([this](const RenderJob& job, const Exporter::Progress& report) {
            const std::string name = job.url.stem().string();
            if (name.find("failed") != std::string::npos) throw ExportError::failed("the disk is full");
            if (name.find("rendering") == std::string::npos) return;
            while (!release) {
                // The report callback returns false once a cancel is requested; the export then
                // ends by throwing a cancelled error.
                if (!report(0.634)) throw ExportError::cancelled();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    // The flag is set before the queue is destroyed, so a looping export can leave its loop and
    // the reset does not wait on it forever.
    ~GalleryQueue() {
        release = true;
        queue.reset();
    }
};

// Grabs are converted to ARGB32 so that pixel values from different grabs compare directly.
QImage grab(QWidget& w) { return w.grab().toImage().convertToFormat(QImage::Format_ARGB32); }

// A size mismatch counts every pixel as different. Otherwise only every second pixel in each
// direction is compared, and the count is multiplied by 4 as an estimate: a 1400×880 grab checks
// 700×440 samples.
int differingPixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return a.width() * a.height();
    int count = 0;
    for (int y = 0; y < a.height(); y += 2)
        for (int x = 0; x < a.width(); x += 2)
            if (a.pixel(x, y) != b.pixel(x, y)) ++count;
    return count * 4;
}

// The image is written as a PNG only when the ORV_PANELS_GALLERY variable names a folder; without
// it, nothing is saved.
void keep(const QImage& image, const QString& name) {
    const QString folder = qEnvironmentVariable("ORV_PANELS_GALLERY");
    if (!folder.isEmpty()) image.save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

class CaptionDeliverGallery : public PanelTest {};

}  // namespace

TEST_F(CaptionDeliverGallery, BothWorkspacesInTwoThemesAtTwoZooms) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    Synthetic::VideoSpec spec;
    spec.width = 320;
    spec.height = 180;
    spec.frames = 300;
    const std::filesystem::path movie =
        Synthetic::movie(spec, std::filesystem::path(folder.path().toStdString()) / "Interview.mp4", true);
    Project project = EditorModel::defaultProject();
    const MediaItem item = MediaProbe::probe(movie.string());
    project.media.push_back(item);
    OrvSequence& seq = project.active();
    seq.name = "Interview Cut";
    Clip clip;
    clip.name = item.name;
    clip.source = ClipSource::media(item.id);
    // The clip covers all 300 frames of the synthetic movie.
    clip.duration = 300;
    seq.video[0].clips.push_back(clip);
    // The texts include one long line that must wrap and one empty caption.
    const char* lines[] = {"Welcome back to the workshop.", "Today we cut an interview in ten minutes.",
                           "First, pick the best take of each answer.",
                           "Then trim the pauses — but keep the breaths that sound natural, or the rhythm goes "
                           "mechanical and the speaker sounds rushed.",
                           "Captions come next.", "", "Burn them in for social, or export an SRT for YouTube.",
                           "That's it."};
    // Each caption lasts 30 frames and a new one starts every 36, leaving 6-frame gaps. The eighth
    // caption ends at frame 7 × 36 + 30 = 282, inside the clip.
    std::int64_t at = 0;
    for (const char* text : lines) {
        Caption c;
        c.start = at;
        c.end = at + 30;
        c.text = text;
        seq.captions.push_back(c);
        at += 36;
    }
    make(project);
    // Frame 80 falls inside the third caption (72–102), so the grabs show a current caption.
    model->setPlayheadValue(80);

    GalleryQueue steered;
    // makeJob puts each file under /tmp, so the stems read "Interview Cut - done" and so on, and
    // the queue function matches on those names.
    for (const char* name : {"done", "failed", "rendering", "waiting", "cancelled"})
        steered.queue->append(makeJob(project, std::string("Interview Cut - ") + name + ".mp4"));
    steered.queue->start();
    // The grabs need the third job visibly rendering, so the test waits until it has reported its
    // 0.634 progress.
    ASSERT_TRUE(waitUntil([&] { return steered.queue->jobs()[2]->progress() > 0.6; }));
    steered.queue->cancel(*steered.queue->jobs()[4]);

    // This holds the 100 % grab of each workspace in the first theme, to compare with the second
    // theme.
    QImage firstTheme[2];
    for (const char* theme : {"cobalt-gunmetal", "rose-gold"}) {
        TAVOSettings::shared().setThemeID(QLatin1String(theme));
        for (const double zoom : {1.0, 1.5}) {
            TAVOSettings::shared().setZoom(zoom);
            for (int which = 0; which < 2; ++which) {
                QWidget* content = which == 0 ? static_cast<QWidget*>(new CaptionsWorkspace(*model))
                                              : static_cast<QWidget*>(new DeliverWorkspace(*model, *steered.queue));
                // The zoom host lays the content out at 1400×880, and the root is sized to that
                // times the zoom.
                auto* host = new TAZoomHost({1400, 880}, content);
                TAVOThemeRoot root(host);
                root.resize(static_cast<int>(1400 * zoom), static_cast<int>(880 * zoom));
                root.show();
                // Pending events are processed so layout and painting happen before the grab.
                QCoreApplication::processEvents();
                const QImage image = grab(root);
                const QString name = which == 0 ? QStringLiteral("captions") : QStringLiteral("deliver");
                // Names come out as, for example, "deliver-rose-gold-150" for a zoom of 1.5.
                keep(image, QStringLiteral("%1-%2-%3").arg(name, QLatin1String(theme)).arg(std::lround(zoom * 100)));
                EXPECT_EQ(image.size(), QSize(static_cast<int>(1400 * zoom), static_cast<int>(880 * zoom)));
                // Themes are compared only at 100 %: the second theme must differ in more than a
                // quarter of the pixels, more than 308000 at 1400×880.
                if (zoom == 1.0) {
                    if (firstTheme[which].isNull()) firstTheme[which] = image;
                    else EXPECT_GT(differingPixels(firstTheme[which], image), image.width() * image.height() / 4);
                }
            }
        }
    }
}

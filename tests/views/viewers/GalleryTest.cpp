// The viewers as a person sees them: a Source viewer with a movie and marks,
// a Program viewer over a real build of a small synthetic project (moving
// colour bars under a lower-third title, markers, marks, shuttling at 2×)
// and a scopes panel measuring that program frame, in two themes. The
// grabs are kept for viewing when ORV_VIEWERS_GALLERY names a folder.
#include <gtest/gtest.h>

#include <QGridLayout>
#include <QTest>

#include "engine/delivery/MediaProbe.h"
#include "platform/media/MediaWriter.h"
#include "tests/engine/ProbeFixtures.h"
#include "tests/views/viewers/ViewersTestSupport.h"
#include "views/viewers/PlayerView.h"
#include "views/viewers/ProgramViewer.h"
#include "views/viewers/ScopesPanel.h"
#include "views/viewers/SourceViewer.h"
#include "views/viewers/ViewerScreen.h"
#include "widgets/TAAnodizedPill.h"
#include "widgets/TAVOThemeRoot.h"

using namespace orv;
using namespace orv::viewerstest;

namespace {

// 2 s of colour bars at 320 × 180 with a white square moving across them.
void writeBars(const std::string& path) {
    media::MediaWriter writer(path, media::ContainerFormat::mp4);
    media::VideoWriterSettings video;
    video.width = 320;
    video.height = 180;
    video.frameDuration = media::MediaTime(1, 30);
    writer.addVideoInput(video);
    writer.start();
    const QColor bars[] = {Qt::white, Qt::yellow, Qt::cyan, Qt::green, Qt::magenta, Qt::red, Qt::blue};
    for (int k = 0; k < 60; ++k) {
        media::PixelBuffer frame = media::PixelBuffer::make(320, 180);
        for (int y = 0; y < 180; ++y)
            for (int x = 0; x < 320; ++x) {
                QColor c = bars[x * 7 / 320];
                if (y > 140) c = QColor::fromHsvF(static_cast<float>(x) / 320, 0.8f, 0.9f);
                if (x >= k * 4 && x < k * 4 + 30 && y >= 60 && y < 90) c = Qt::black;
                std::uint8_t* p = frame.row(y) + 4 * x;
                p[0] = static_cast<std::uint8_t>(c.blue()), p[1] = static_cast<std::uint8_t>(c.green());
                p[2] = static_cast<std::uint8_t>(c.red()), p[3] = 255;
            }
        writer.appendVideo(frame, media::MediaTime(k, 30));
    }
    writer.finish();
}

using ViewerGallery = ViewerTest;

TEST_F(ViewerGallery, SourceProgramAndScopesInTwoThemes) {
    fixtures::TempFolder folder;
    const std::string barsPath = folder.file("Bars.mp4");
    writeBars(barsPath);
    Project project = EditorModel::defaultProject();
    MediaItem bars = MediaProbe::probe(barsPath);
    project.media.push_back(bars);
    OrvSequence& seq = project.active();
    seq.width = 640;
    seq.height = 360;
    seq.rate = {30000, 1001};
    Clip clip;
    clip.name = "Bars";
    clip.source = ClipSource::media(bars.id);
    clip.duration = 60;
    clip.sourceLimit = 60;
    seq.video[0].clips.push_back(clip);
    Clip title;
    TitleSpec spec;
    spec.style = TitleStyle::lowerThird;
    spec.text = "Gallery";
    spec.subtitle = "Program viewer";
    title.source = ClipSource::title(spec);
    title.name = "Title";
    title.duration = 60;
    seq.video[1].clips.push_back(title);
    for (std::int64_t frame : {12, 40}) {
        Marker marker;
        marker.frame = frame;
        seq.markers.push_back(marker);
    }
    EditorModel& m = makeReal(project);
    m.loadSource(bars.id);
    m.setSourcePlayhead(20);
    m.setSourceIn(10);
    m.setSourceOut(45);
    m.setMarkIn(8);
    m.setMarkOut(30);
    m.setPlayhead(24);

    auto* scene = new QWidget;
    auto* grid = new QGridLayout(scene);
    auto* source = new SourceViewer(m);
    auto* program = new ProgramViewer(m, true);
    auto* scopes = new ScopesPanel(m);
    grid->addWidget(source, 0, 0);
    grid->addWidget(program, 0, 1);
    grid->addWidget(scopes, 1, 1);
    grid->setRowStretch(0, 3);
    grid->setRowStretch(1, 2);
    TAVOThemeRoot root(scene);
    root.resize(1200, 800);
    root.show();
    const auto shows = [](SourceViewer* s, ProgramViewer* p) {
        return s->screen()->surface()->pictureTime() == media::MediaTime(20, 30) &&  // the file's own frame grid
               p->screen()->surface()->pictureTime() == media::MediaTime(24 * 1001, 30000);
    };
    ASSERT_TRUE(pumpUntil([&] { return shows(source, program); }));

    // The program frame measured as the controller's scope refresh would.
    const QImage frame = program->screen()->surface()->picture().convertToFormat(QImage::Format_RGBA8888);
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(frame.width()) * frame.height() * 4);
    for (int y = 0; y < frame.height(); ++y)
        std::copy_n(frame.constScanLine(y), frame.width() * 4, rgba.data() + static_cast<std::size_t>(y) * frame.width() * 4);
    m.setScopes(ScopeData::measure(rgba, frame.width(), frame.height(), 240));
    m.play(2);  // the badge and the lit play button; the manual clock keeps the picture

    for (const QString& theme : {QStringLiteral("cobalt-gunmetal"), QStringLiteral("rose-gold")}) {
        TAVOSettings::shared().setThemeID(theme);
        for (const ScopeKind kind : scopeKinds) {
            QTest::mouseClick(scopes->picker()->segment(static_cast<int>(kind)), Qt::LeftButton);
            keepForViewing(grabImage(root), QStringLiteral("gallery-%1-%2").arg(theme, scopeKindText(kind)));
        }
    }
    m.stop();
    EXPECT_EQ(program->badge()->isVisible(), false);
}

}  // namespace

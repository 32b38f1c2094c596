#pragma once
// Shared pieces of the viewer tests: one QApplication for the program
// (offscreen unless a platform is set), the editor controller fixture with
// the shared settings in a file of its own, a program of fixed pictures
// played by a real player, event pumping, mouse events in points and grabs
// kept for viewing when ORV_VIEWERS_GALLERY names a folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>

#include "platform/media/Composition.h"
#include "platform/media/Player.h"
#include "platform/media/PlayerItem.h"
#include "platform/media/VideoComposition.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/platform/media/QueuedTestCompositor.h"
#include "widgets/TAVOSettings.h"
#include "tests/TestApplication.h"

namespace orv::viewerstest {

// Widgets need a QApplication; it must exist before the editor fixture's own.
inline void ensureApplication() {
    orv::testing::makeTestApplication<QApplication>("views_viewers_tests");
}

// Runs the event loop until `done` or about 10 s.
inline bool pumpUntil(const std::function<bool()>& done, int milliseconds = 10000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > milliseconds) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

// A controller fixture whose settings (theme, zoom) live in a file of their own.
class ViewerTest : public orv::testing::EditorTest {
protected:
    void SetUp() override {
        ensureApplication();
        ASSERT_TRUE(settingsFolder_.isValid());
        TAVOSettings::shared().setStore(
            std::make_unique<QSettings>(settingsFolder_.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat));
        EditorTest::SetUp();
    }

    // A controller with the real builder and player (silent, manual clock),
    // its first build installed, so that play and stop really move the player.
    EditorModel& makeReal(Project project) {
        EditorModel& m = make(std::move(project), true);
        scheduler->advance(0);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!m.build() && std::chrono::steady_clock::now() < deadline)
            scheduler->waitForPost(std::chrono::milliseconds(20));
        EXPECT_TRUE(m.build());
        return m;
    }

private:
    QTemporaryDir settingsFolder_;
};

// A small sequence of one colour clip, cheap to build and compose.
inline Project smallProject(std::int64_t frames) {
    Project project = orv::testing::projectWithClip(frames);
    project.active().width = 320;
    project.active().height = 180;
    return project;
}

// A program of `frames` fixed pictures of width × height on a 1/30 s grid,
// picture k filled with colourOf(k), drawn by a compositor of its own.
struct FixedPictures {
    std::shared_ptr<media::Composition> composition;
    std::shared_ptr<media::VideoComposition> video;
    std::shared_ptr<media::QueuedTestCompositor> compositor;
    std::shared_ptr<std::vector<const std::uint8_t*>> drawn = std::make_shared<std::vector<const std::uint8_t*>>();
    std::shared_ptr<std::mutex> drawnLock = std::make_shared<std::mutex>();

    static QColor colourOf(std::int64_t k) { return QColor(static_cast<int>(20 + 20 * (k % 10)), 160, 60); }

    std::shared_ptr<media::PlayerItem> item() const { return media::PlayerItem::make(composition, video); }
    // Whether `pixels` is the storage of a picture the compositor drew.
    bool wasDrawn(const std::uint8_t* pixels) const {
        std::lock_guard guard(*drawnLock);
        return std::find(drawn->begin(), drawn->end(), pixels) != drawn->end();
    }
};

inline FixedPictures fixedPictures(int frames, int width, int height) {
    FixedPictures f;
    const media::MediaTime step(1, 30);
    f.composition = std::make_shared<media::Composition>();
    f.composition->addTrack(media::MediaType::video).insertEmptyTimeRange({media::MediaTime::zero(), step.multiplied(frames)});
    auto drawn = f.drawn;
    auto lock = f.drawnLock;
    f.compositor = std::make_shared<media::QueuedTestCompositor>([drawn, lock](media::CompositionRequest& request) {
        media::PixelBuffer out = request.renderContext().newPixelBuffer();
        const std::int64_t k = static_cast<std::int64_t>(std::floor(request.compositionTime().seconds() * 30 + 1e-6));
        const QColor c = FixedPictures::colourOf(k);
        for (int y = 0; y < out.height; ++y)
            for (int x = 0; x < out.width; ++x) {
                std::uint8_t* p = out.row(y) + 4 * x;
                p[0] = static_cast<std::uint8_t>(c.blue()), p[1] = static_cast<std::uint8_t>(c.green());
                p[2] = static_cast<std::uint8_t>(c.red()), p[3] = 255;
            }
        {
            std::lock_guard guard(*lock);
            drawn->push_back(out.data());
        }
        request.finishWithComposedVideoFrame(std::move(out));
    });
    f.video = std::make_shared<media::VideoComposition>();
    f.video->frameDuration = step;
    f.video->renderWidth = width;
    f.video->renderHeight = height;
    f.video->compositor = f.compositor;
    f.video->instructions.push_back(std::make_shared<media::VideoCompositionInstruction>(
        media::MediaTimeRange{media::MediaTime::zero(), step.multiplied(frames)}, std::vector<int>{}));
    return f;
}

// Sends a mouse event at a point given in the widget's points (zoom 1: pixels).
inline void sendMouse(QWidget& widget, QEvent::Type type, QPointF at, Qt::MouseButtons held = Qt::LeftButton) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, widget.mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}
inline void click(QWidget& widget, QPointF at) {
    sendMouse(widget, QEvent::MouseButtonPress, at);
    sendMouse(widget, QEvent::MouseButtonRelease, at, Qt::NoButton);
}
inline void clickCentre(QWidget& widget) { click(widget, QRectF(widget.rect()).center()); }

inline QImage grabImage(QWidget& w) { return w.grab().toImage().convertToFormat(QImage::Format_ARGB32); }

// Saves a grab for a person to look at when ORV_VIEWERS_GALLERY names a folder.
inline void keepForViewing(const QImage& image, const QString& name) {
    const QString folder = qEnvironmentVariable("ORV_VIEWERS_GALLERY");
    if (!folder.isEmpty()) image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// Near a colour, per channel.
inline bool near(QColor a, QColor b, int tolerance = 6) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

}  // namespace orv::viewerstest

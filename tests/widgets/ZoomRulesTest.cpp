// Interface zoom as tables: stored values, step sequences, levels, the
// host's layout sizes, the View menu items and the returns to the origin.
#include "widgets/TAZoom.h"

#include "widgets/WidgetsTestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>

#include <cmath>
#include <limits>
#include <memory>

namespace orv {
namespace {

using widgetstest::SettingsTest;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Each ZoomSettings test starts from the fixture's empty settings file, so the stored zoom begins
// absent.
class ZoomSettings : public SettingsTest {};

// Steps of 0.15 from 1.0: the seventh step would reach 2.05 and is held at 2.0, and later steps
// leave it there. Because EXPECT_EQ compares doubles exactly, every written value must already be
// rounded to hundredths.
TEST_F(ZoomSettings, zoomInFromOneClimbsToTwoAndStays) {
    settings().setZoom(1.0);
    std::vector<double> seen;
    for (int i = 0; i < 9; ++i) {
        TAZoom::zoomIn(settings());
        seen.push_back(settings().zoomNumber());
    }
    // Written values are exactly the hundredths: 1.15, not 1.1499999.
    const std::vector<double> expected = {1.15, 1.3, 1.45, 1.6, 1.75, 1.9, 2.0, 2.0, 2.0};
    EXPECT_EQ(seen, expected);
}

// Downward steps of 0.15 end at 0.95; the next would be 0.80, which is raised to the 0.85 minimum
// and then stays.
TEST_F(ZoomSettings, zoomOutFromTwoFallsToTheMinimumAndStays) {
    settings().setZoom(2.0);
    std::vector<double> seen;
    for (int i = 0; i < 10; ++i) {
        TAZoom::zoomOut(settings());
        seen.push_back(settings().zoomNumber());
    }
    const std::vector<double> expected = {1.85, 1.7, 1.55, 1.4, 1.25, 1.1, 0.95, 0.85, 0.85, 0.85};
    EXPECT_EQ(seen, expected);
}

// Each row pairs a stored value with the factor the host uses, the percent shown, and the numbers
// written by one step in and one step out. An absent value means 1.0. Zero, negative and NaN
// values act as 0.85, and values above 2.0, infinity included, act as 2.0. Nearby values round to
// hundredths, so 1.004 and 1.005 (just under in binary) both give 1.0. Steps start from the
// effective value: 0.5 acts as 0.85, so a step in writes 1.0 and a step out stays at 0.85.
TEST_F(ZoomSettings, storedValuesAsHostTopBarAndSteps) {
    struct Row {
        const char* what;
        std::optional<double> stored;
        double hostScale;
        int percent;
        double afterZoomIn;
        double afterZoomOut;
    };
    const Row rows[] = {
        {"absent", std::nullopt, 1.0, 100, 1.15, 0.85},
        {"0", 0.0, 0.85, 85, 1.15, 0.85},
        {"1.004", 1.004, 1.0, 100, 1.15, 0.85},
        {"0.5", 0.5, 0.85, 85, 1.0, 0.85},
        {"NaN", nan, 0.85, 85, 1.0, 0.85},
        {"3.0", 3.0, 2.0, 200, 2.0, 1.85},
        {"2.0", 2.0, 2.0, 200, 2.0, 1.85},
        {"0.85", 0.85, 0.85, 85, 1.0, 0.85},
        {"1.005", 1.005, 1.0, 100, 1.15, 0.85},  // 100.49999 hundredths in binary
        {"-1", -1.0, 0.85, 85, 1.0, 0.85},
        {"infinity", std::numeric_limits<double>::infinity(), 2.0, 200, 2.0, 1.85},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(TAZoom::effective(r.stored), r.hostScale);
        EXPECT_EQ(TAZoom::percentShown(r.stored), r.percent);
        for (const auto& [step, expected] : {std::pair{+1, r.afterZoomIn}, std::pair{-1, r.afterZoomOut}}) {
            // The stored value is restored before each step so that in and out are both measured
            // from the same start; the absent row removes the key instead of writing one.
            if (r.stored) settings().setZoom(*r.stored);
            else settings().remove(TAVOSettings::zoomKey);
            if (step > 0) TAZoom::zoomIn(settings());
            else TAZoom::zoomOut(settings());
            EXPECT_EQ(settings().zoomNumber(), expected) << (step > 0 ? "in" : "out");
        }
    }
}

// Text that cannot be read as a number is still a stored value, read back as NaN. It is therefore
// shown at 0.85, and one step in writes 1.0.
TEST_F(ZoomSettings, textThatIsNoNumberCountsAsNotANumber) {
    settings().store().setValue(TAVOSettings::zoomKey, QStringLiteral("large"));
    ASSERT_TRUE(settings().storedZoom().has_value());
    EXPECT_TRUE(std::isnan(*settings().storedZoom()));
    EXPECT_EQ(TAZoom::effective(settings().storedZoom()), 0.85);
    TAZoom::zoomIn(settings());
    EXPECT_EQ(settings().zoomNumber(), 1.0);
}

// Syncs, then reopens the INI file with a second QSettings, checking that 1.15 reads back as the
// same double.
TEST_F(ZoomSettings, storedValuesSurviveTheFile) {
    settings().setZoom(1.15);
    settings().store().sync();
    QSettings again(settings().store().fileName(), QSettings::IniFormat);
    EXPECT_EQ(again.value(TAVOSettings::zoomKey).toDouble(), 1.15);
}

// Choosing each percent in levels writes its factor as an exact hundredth; actual size then
// replaces a NaN with 1.0.
TEST_F(ZoomSettings, levelsAndActualSizeWriteExactValues) {
    const std::vector<double> expected = {0.85, 1.0, 1.15, 1.3, 1.5, 1.75, 2.0};
    std::vector<double> written;
    for (const int percent : TAZoom::levels) {
        TAZoom::chooseLevel(settings(), percent);
        written.push_back(settings().zoomNumber());
    }
    EXPECT_EQ(written, expected);
    settings().setZoom(nan);
    TAZoom::actualSize(settings());
    EXPECT_EQ(settings().zoomNumber(), 1.0);
}

// Counts changed signals for the zoom key. The first write counts. A step in at 2.0 writes nothing
// new. 1.004 counts even though it shows as 100%, because the signal follows the stored number,
// not the factor on screen.
TEST_F(ZoomSettings, changeSignalFollowsTheStoredNumber) {
    QObject context;  // ends the connection with the test
    int changes = 0;
    QObject::connect(&settings(), &TAVOSettings::changed, &context, [&](const QString& key) {
        if (key == TAVOSettings::zoomKey) ++changes;
    });
    settings().setZoom(2.0);
    TAZoom::zoomIn(settings());  // 2.0 again: nothing changed
    EXPECT_EQ(changes, 1);
    settings().setZoom(1.004);  // the same factor on screen, but another stored number
    EXPECT_EQ(changes, 2);
}

// Per axis, the layout is the window divided by the zoom, but never below the minimum, and scaled
// is layout times zoom. An axis gets an indicator when scaled exceeds the window by more than a
// point. Example: 1600×1000 at 2.0 gives 800×500, raised to 1400×880, scaled to 2800×1760, so both
// axes get indicators.
TEST(ZoomHostLayout, sizesAndIndicators) {
    struct Row {
        QSizeF window;
        double zoom;
        QSizeF layout;
        QSizeF scaled;
        bool horizontal;
        bool vertical;
    };
    const QSizeF minimum(1400, 880);
    const Row rows[] = {
        {{1200, 800}, 1.0, {1400, 880}, {1400, 880}, true, true},
        {{2800, 1760}, 2.0, {1400, 880}, {2800, 1760}, false, false},
        {{1600, 1000}, 0.85, {1600 / 0.85, 1000 / 0.85}, {1600, 1000}, false, false},
        {{1600, 1000}, 1.0, {1600, 1000}, {1600, 1000}, false, false},
        {{1600, 800}, 1.0, {1600, 880}, {1600, 880}, false, true},
        {{1600, 1000}, 2.0, {1400, 880}, {2800, 1760}, true, true},
        {{1400.5, 880}, 1.0, {1400.5, 880}, {1400.5, 880}, false, false},
        {{1399.5, 880}, 1.0, {1400, 880}, {1400, 880}, false, false},  // within a point: no indicators
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(QStringLiteral("%1x%2 at %3").arg(r.window.width()).arg(r.window.height()).arg(r.zoom).toStdString());
        const TAZoom::HostLayout l = TAZoom::hostLayout(r.window, r.zoom, minimum);
        EXPECT_NEAR(l.layout.width(), r.layout.width(), 1e-9);
        EXPECT_NEAR(l.layout.height(), r.layout.height(), 1e-9);
        EXPECT_NEAR(l.scaled.width(), r.scaled.width(), 1e-9);
        EXPECT_NEAR(l.scaled.height(), r.scaled.height(), 1e-9);
        EXPECT_EQ(l.horizontal, r.horizontal);
        EXPECT_EQ(l.vertical, r.vertical);
        // indicators must be true exactly when either axis needs one.
        EXPECT_EQ(l.indicators, r.horizontal || r.vertical);
    }
    // 1600 / 0.85 ≈ 1882.35 and 1000 / 0.85 ≈ 1176.47, checked as plain numbers beside the table's
    // quotients.
    const TAZoom::HostLayout odd = TAZoom::hostLayout({1600, 1000}, 0.85, minimum);
    EXPECT_NEAR(odd.layout.width(), 1882.35, 0.01);
    EXPECT_NEAR(odd.layout.height(), 1176.47, 0.01);
}

// The View menu has five items in a fixed order: zoom in and zoom out with the platform's standard
// bindings (Ctrl+Plus and Ctrl+Minus first), actual size with Ctrl+0 alone, the level list, and a
// divider. Level titles are the percent followed by %.
TEST(ZoomMenu, itemsTitlesAndKeys) {
    widgetstest::ensureApplication();
    const auto items = TAZoomCommands::items();
    ASSERT_EQ(items.size(), 5U);
    EXPECT_EQ(items[0].title, QStringLiteral("Zoom In"));
    EXPECT_EQ(items[0].keys, QKeySequence::keyBindings(QKeySequence::ZoomIn));
    EXPECT_FALSE(items[0].keys.isEmpty());
    EXPECT_EQ(items[0].keys.first(), QKeySequence(Qt::CTRL | Qt::Key_Plus));
    EXPECT_EQ(items[1].title, QStringLiteral("Zoom Out"));
    EXPECT_EQ(items[1].keys.first(), QKeySequence(Qt::CTRL | Qt::Key_Minus));
    EXPECT_EQ(items[2].title, QStringLiteral("Actual Size (100%)"));
    EXPECT_EQ(items[2].keys, QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_0)});
    EXPECT_EQ(items[3].title, QStringLiteral("Zoom Level"));
    EXPECT_EQ(items[3].kind, ZoomMenuItem::Kind::levels);
    EXPECT_EQ(items[4].kind, ZoomMenuItem::Kind::divider);
    QStringList titles;
    for (const int p : TAZoom::levels) titles << TAZoomCommands::levelTitle(p);
    EXPECT_EQ(titles.join(QLatin1Char(' ')), QStringLiteral("85% 100% 115% 130% 150% 175% 200%"));
}

// scrollHome runs the action at once, again on the next event loop turn, and four more times
// later, six in all. A second call keeps its own schedule alongside the first.
TEST(ZoomScrollHome, returnsNowOnTheNextTurnAndFourTimesMore) {
    widgetstest::ensureApplication();
    auto context = std::make_unique<QObject>();
    int first = 0;
    int second = 0;
    TAZoom::scrollHome(context.get(), [&] { ++first; });
    EXPECT_EQ(first, 1);
    TAZoom::scrollHome(context.get(), [&] { ++second; });  // does not cancel the first call's returns
    QCoreApplication::processEvents();
    EXPECT_GE(first, 2);
    QElapsedTimer waited;
    waited.start();
    // Waits in 50 ms slices for both counts to reach six, giving up after 20 seconds so that a
    // missing run fails instead of hanging.
    while ((first < 6 || second < 6) && waited.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_EQ(first, 6);
    EXPECT_EQ(second, 6);

    // None runs once the context is gone.
    int third = 0;
    TAZoom::scrollHome(context.get(), [&] { ++third; });
    // Destroying the context drops the pending runs, leaving only the immediate one.
    context.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(third, 1);
}

}  // namespace
}  // namespace orv

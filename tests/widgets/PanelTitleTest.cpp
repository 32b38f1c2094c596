// A panel's heading given less width than its words: shortened with "…", never cut off.
#include <QFontMetricsF>

#include "chromekit/ChromeSymbols.h"
#include "chromekit/ChromeZoom.h"
#include "tests/widgets/WidgetsTestSupport.h"
#include "widgets/PanelTitle.h"

namespace orv {
namespace {

class PanelTitleTest : public widgetstest::SettingsTest {};

TEST_F(PanelTitleTest, ANarrowHeadingElides) {
    const QString ellipsis(QChar(0x2026));
    // Metrics of the unzoomed font, so text widths are in points. The final check converts the
    // widget's pixel width back to points to match.
    const QFontMetricsF metrics(PanelTitle::textStyle().font());
    for (const double zoom : {1.0, 1.5}) {
        QWidget zoomed;
        setChromeZoom(&zoomed, zoom);
        auto* title = new PanelTitle(QStringLiteral("Program"), QStringLiteral("play.rectangle"), &zoomed);
        // Points taken by the symbol and the gap before the text starts.
        const double start = ChromeSymbols::glyphSize(PanelTitle::symbolFontPt) + PanelTitle::spacingPt;
        enum class Shown { whole, shortened, nothing };
        struct Case {
            double widthPt;
            Shown shown;
        };
        // Three widths: 200 points holds the whole word, 40 points past the symbol holds a few
        // letters, and 4 points holds nothing.
        for (const Case c : {Case{200, Shown::whole}, Case{start + 40, Shown::shortened}, Case{start + 4, Shown::nothing}}) {
            SCOPED_TRACE(c.widthPt);
            title->resize(zoomedSize(title, {c.widthPt, 20}));
            const QString drawn = title->drawnText();
            switch (c.shown) {
            // The heading is drawn in capitals, so the whole word is "PROGRAM" rather than the
            // given "Program".
            case Shown::whole: EXPECT_EQ(drawn.toStdString(), "PROGRAM"); break;
            case Shown::shortened:
                ASSERT_TRUE(drawn.size() > 1 && drawn.endsWith(ellipsis)) << drawn.toStdString();
                EXPECT_TRUE(QStringLiteral("PROGRAM").startsWith(drawn.chopped(1))) << drawn.toStdString();
                break;
            case Shown::nothing: EXPECT_TRUE(drawn.isEmpty() || drawn == ellipsis) << drawn.toStdString(); break;
            }
            // Symbol plus drawn text must fit the width in points, with half a point of slack for
            // rounding. For example, 300 pixels at zoom 1.5 allows 200.5 points.
            EXPECT_LE(start + metrics.horizontalAdvance(drawn), title->width() / zoom + 0.5);
        }
    }
}

}  // namespace
}  // namespace orv

// The application widgets offscreen: their sizes in points at several zoom
// factors, their click areas, the bindings they write, their tool-tips and
// how a theme change reaches them.
#include "chromekit/ChromeEnvironment.h"
#include "chromekit/ChromeZoom.h"
#include "widgets/GlassPanel.h"
#include "widgets/LCDTime.h"
#include "widgets/OrbButton.h"
#include "widgets/OrvanelBadge.h"
#include "widgets/PanelTitle.h"
#include "widgets/PillButton.h"
#include "widgets/SliderRow.h"
#include "widgets/TAAnodizedPill.h"
#include "widgets/TASearchField.h"
#include "widgets/TAVOKitHost.h"
#include "widgets/TAVOThemeCommands.h"
#include "widgets/TAVOThemeRoot.h"
#include "widgets/TAZoomHost.h"
#include "widgets/ThemedLabel.h"
#include "widgets/ZoomControl.h"

#include "widgets/WidgetsTestSupport.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>

#include <cmath>

namespace orv {
namespace {

using widgetstest::grabImage;
using widgetstest::SettingsTest;

// A fixed-size stand-in for a panel's content.
class Block : public QWidget {
public:
    // Holds its size in points. sizeHint scales it by the zoom that zoomedSize finds for this
    // widget. The minimum hint equals the hint, so a layout cannot squeeze the block.
    Block(double wPt, double hPt) : w_(wPt), h_(hPt) {}
    QSize sizeHint() const override { return zoomedSize(this, {w_, h_}); }
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    double w_;
    double h_;
};

// A container at a zoom factor with one widget laid out in it at its size hint.
struct Zoomed {
    // The zoom is set on the container. Widgets placed in it pick that zoom up.
    QWidget container;
    explicit Zoomed(double zoom) {
        setChromeZoom(&container, zoom);
        container.resize(800, 600);
    }
    // The parent is set before sizeHint() is read, so the hint is taken at the container's zoom.
    // The widget is then sized exactly to that hint.
    template <typename W>
    W* place(W* w) {
        w->setParent(&container);
        w->move(40, 40);
        w->resize(w->sizeHint());
        w->show();
        return w;
    }
};

// A white window to lay widgets on, so their shadows show.
struct WhiteGround : QWidget {
    // Autofilled white, so any shadow shows as a grey level below 255.
    WhiteGround(int width, int height) {
        resize(width, height);
        setAutoFillBackground(true);
        QPalette white;
        white.setColor(QPalette::Window, Qt::white);
        setPalette(white);
    }
};

class WidgetsTest : public SettingsTest {};

// A 100×40-point block plus 12 points on each side gives 124×64 at zoom 1. At 2 this is 248×128.
// At 0.85, lround(105.4) = 105 and lround(54.4) = 54. The content sits at the padding times the
// zoom, for example (24, 24) at zoom 2.
TEST_F(WidgetsTest, panelsMeasureContentPlusPadding) {
    for (const double zoom : {1.0, 2.0, 0.85}) {
        Zoomed z(zoom);
        auto* glass = z.place(new GlassPanel(12, 12, new Block(100, 40)));
        auto* opaque = z.place(new TAPanel(10, 12, new Block(100, 40)));
        const QSize expected(static_cast<int>(std::lround(124 * zoom)), static_cast<int>(std::lround(64 * zoom)));
        EXPECT_EQ(glass->sizeHint(), expected) << zoom;
        EXPECT_EQ(opaque->sizeHint(), expected) << zoom;
        EXPECT_EQ(glass->content()->geometry().topLeft(), QPoint(std::lround(12 * zoom), std::lround(12 * zoom)));
    }
}

// The glass panel fills (20,20) to (144,84) and the opaque one starts at x 160. Each probe lies on
// the panel's horizontal centre (x + 62), four pixels below its bottom edge (20 + 64 + 4).
TEST_F(WidgetsTest, glassPanelShadowSpreadsBelowButTAPanelHasNone) {
    WhiteGround container(300, 200);
    auto* glass = new GlassPanel(12, 12, new Block(100, 40), &container);
    glass->setGeometry(20, 20, 124, 64);
    auto* opaque = new TAPanel(12, 12, new Block(100, 40), &container);
    opaque->setGeometry(160, 20, 124, 64);
    container.show();
    const QImage image = grabImage(container);
    widgetstest::keepForViewing(image, QStringLiteral("panels-shadow"));
    // Four points below the glass panel the white is darkened; below the opaque panel it is not.
    EXPECT_LT(qGray(image.pixel(20 + 62, 20 + 64 + 4)), 235);
    // Exactly 255: nothing at all is drawn below the opaque panel.
    EXPECT_EQ(qGray(image.pixel(160 + 62, 20 + 64 + 4)), 255);
    // The shadow takes no clicks.
    EXPECT_EQ(container.childAt(82, 88), nullptr);
}

// A 22-point orb is a square of side 22×zoom. (1,1) and (side−2, side−2) lie inside that square
// but outside its inscribed circle, so they must not count. The centre and (side/2, 1), near the
// top of the circle, must count.
TEST_F(WidgetsTest, orbTakesClicksInsideItsCircleOnly) {
    for (const double zoom : {1.0, 2.0}) {
        Zoomed z(zoom);
        int clicks = 0;
        auto* orb = z.place(new OrbButton(QStringLiteral("plus"), 22, false, std::nullopt, QStringLiteral("Add"),
                                          [&clicks] { ++clicks; }));
        const int side = static_cast<int>(std::lround(22 * zoom));
        ASSERT_EQ(orb->size(), QSize(side, side));
        QTest::mouseClick(orb, Qt::LeftButton, {}, QPoint(1, 1));
        QTest::mouseClick(orb, Qt::LeftButton, {}, QPoint(side - 2, side - 2));
        EXPECT_EQ(clicks, 0) << zoom;
        QTest::mouseClick(orb, Qt::LeftButton, {}, QPoint(side / 2, side / 2));
        QTest::mouseClick(orb, Qt::LeftButton, {}, QPoint(side / 2, 1));
        EXPECT_EQ(clicks, 2) << zoom;
        EXPECT_EQ(orb->toolTip(), QStringLiteral("Add"));
    }
}

// The orb's parts scale with its diameter d = 22: gloss 0.72d × 0.42d = 15.84 × 9.24, with its
// centre 0.18d = 3.96 above the middle at x = d/2. The icon font is 0.42d = 9.24 points.
TEST_F(WidgetsTest, orbGeometryAndLight) {
    const OrbGeometry g = OrbGeometry::of(22);
    EXPECT_NEAR(g.gloss.width(), 15.84, 1e-9);
    EXPECT_NEAR(g.gloss.height(), 9.24, 1e-9);
    EXPECT_NEAR(11 - g.gloss.center().y(), 3.96, 1e-9);
    EXPECT_NEAR(g.gloss.center().x(), 11, 1e-9);
    EXPECT_NEAR(g.iconFontPt, 9.24, 1e-9);

    OrbButton plain(QStringLiteral("plus"), 22, false, std::nullopt, QString(), nullptr);
    // With no tint, the light colour is read from the current theme each time, so the same orb
    // follows a theme change. An explicit tint overrides it.
    EXPECT_EQ(plain.lightColor(), TAVOKitHost::theme().accent);
    settings().setThemeID(QStringLiteral("rose-gold"));
    EXPECT_EQ(plain.lightColor(), QColor(0xE0, 0x78, 0x9A));  // follows the theme
    OrbButton tinted(QStringLiteral("plus"), 22, false, QColor(Qt::red), QString(), nullptr);
    EXPECT_EQ(tinted.lightColor(), QColor(Qt::red));

    // Off, the tint does not show: an off red orb draws like an off plain one.
    tinted.resize(22, 22);
    plain.resize(22, 22);
    EXPECT_EQ(grabImage(tinted), grabImage(plain));
    tinted.setOn(true);
    EXPECT_NE(grabImage(tinted), grabImage(plain));
}

// The binding counts every setter call, so the test can tell a write that happens from one that is
// skipped.
TEST_F(WidgetsTest, sliderRowItemsWidthsAndReset) {
    double gain = 0.25;
    int writes = 0;
    Binding<double> binding{[&] { return gain; }, [&](const double& v) {
                                gain = v;
                                ++writes;
                            }};
    const auto format = [](double v) { return QString::number(v, 'f', 2); };
    // The last argument is the reset value. With one, the row gets a fourth layout item, the reset
    // button, at index 3. With std::nullopt, it has three items and no button.
    SliderRow withReset(QStringLiteral("Gain"), binding, 0, 2, std::nullopt, format, 1.0);
    SliderRow without(QStringLiteral("Gain"), binding, 0, 2, std::nullopt, format, std::nullopt);
    EXPECT_EQ(withReset.layout()->count(), 4);
    EXPECT_EQ(without.layout()->count(), 3);
    EXPECT_EQ(without.resetButton(), nullptr);
    ASSERT_NE(withReset.resetButton(), nullptr);
    EXPECT_EQ(withReset.layout()->itemAt(3)->widget(), withReset.resetButton());
    // The tool-tip is "Reset " followed by the row's label.
    EXPECT_EQ(withReset.resetButton()->toolTip(), QStringLiteral("Reset Gain"));
    EXPECT_EQ(withReset.label()->shownText(), QStringLiteral("Gain"));
    EXPECT_EQ(withReset.label()->role(), ThemeRole::dim);
    // The readout is the getter's 0.25 passed through format: "0.25".
    EXPECT_EQ(withReset.readout()->text(), QStringLiteral("0.25"));

    // Columns keep 92 and 58 points whatever the row's width; the slider takes the rest.
    for (const int width : {320, 600}) {
        withReset.resize(width, 30);
        withReset.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(withReset.label()->width(), 92);
        EXPECT_EQ(withReset.readout()->width(), 58);
    }
    const int narrowSlider = withReset.slider()->width();
    withReset.resize(900, 30);
    QCoreApplication::processEvents();
    EXPECT_GT(withReset.slider()->width(), narrowSlider);

    // The reset goes through the binding's setter. The second click writes again even though gain
    // already equals 1.0, so the setter is not guarded by a comparison.
    QTest::mouseClick(withReset.resetButton(), Qt::LeftButton);
    EXPECT_EQ(gain, 1.0);
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(withReset.readout()->text(), QStringLiteral("1.00"));
    QTest::mouseClick(withReset.resetButton(), Qt::LeftButton);  // already 1.0: written again
    EXPECT_EQ(writes, 2);
}

// Step 0.5 on 0..2. Every sampled value must be a multiple of 0.5, and the two ends must give
// exactly 0 and 2.
TEST_F(WidgetsTest, sliderSnapsToItsStep) {
    double value = 0;
    SliderRow row(QStringLiteral("Speed"), Binding<double>::to(&value), 0, 2, 0.5,
                  [](double v) { return QString::number(v); }, std::nullopt);
    row.resize(400, 30);
    row.show();
    QCoreApplication::processEvents();
    TASlider* slider = row.slider();
    // The pixel width is passed as the width in points. That holds only because the row here is at
    // zoom 1.
    const double widthPt = slider->width();
    std::vector<double> seen;
    for (int x = 0; x <= slider->width(); x += 3) seen.push_back(slider->valueAtX(x, widthPt));
    for (const double v : seen) EXPECT_EQ(std::fmod(v, 0.5), 0.0) << v;
    EXPECT_EQ(seen.front(), 0.0);
    EXPECT_EQ(seen.back(), 2.0);

    // 70% across the range gives 0.7 × 2 = 1.4, and the nearest step is 1.5. One Left key press
    // then steps down by 0.5 to 1.0.
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(slider->width() * 0.7, slider->height() / 2));
    EXPECT_EQ(value, 1.5);
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_Left);
    EXPECT_EQ(value, 1.0);

    // With no step, a fraction maps linearly: 0.3 × 2 = 0.6. With step 0.3 on 0..1, snapping 1.0
    // gives 0.9, because the next step, 1.2, is out of range. make(2, 0, -1.0) orders the ends and
    // drops the non-positive step.
    SliderScale continuous = SliderScale::make(0, 2, std::nullopt);
    EXPECT_DOUBLE_EQ(continuous.valueAt(0.3), 0.6);
    EXPECT_DOUBLE_EQ(SliderScale::make(0, 1, 0.3).snap(1.0), 0.9);  // no step past the range
    EXPECT_EQ(SliderScale::make(2, 0, -1.0), (SliderScale{0, 2, std::nullopt}));
}

// The clear button is shown only while the text is non-empty. Typed text reaches the binding
// character for character: markup stays literal text. Clearing empties both the binding and the
// edit.
TEST_F(WidgetsTest, searchFieldClearButtonFollowsTheText) {
    QString query;
    TASearchField field(QStringLiteral("Search media"), Binding<QString>::to(&query));
    field.resize(300, 40);
    field.show();
    EXPECT_EQ(field.lineEdit()->placeholderText(), QStringLiteral("Search media"));
    EXPECT_TRUE(field.clearButton()->isHidden());
    EXPECT_EQ(field.clearButton()->toolTip(), QStringLiteral("Clear search"));

    field.lineEdit()->setFocus();
    QTest::keyClicks(field.lineEdit(), QStringLiteral("c"));
    EXPECT_EQ(query, QStringLiteral("c"));
    EXPECT_FALSE(field.clearButton()->isHidden());
    QTest::keyClicks(field.lineEdit(), QStringLiteral("<b>x</b>"));
    EXPECT_EQ(query, QStringLiteral("c<b>x</b>"));

    QTest::mouseClick(field.clearButton(), Qt::LeftButton);
    EXPECT_EQ(query, QString());
    EXPECT_EQ(field.lineEdit()->text(), QString());
    EXPECT_TRUE(field.clearButton()->isHidden());

    // The binding changes behind the field's back. refresh() pulls the value into the edit and
    // updates the clear button.
    query = QStringLiteral("from elsewhere");
    field.refresh();
    EXPECT_EQ(field.lineEdit()->text(), query);
    EXPECT_FALSE(field.clearButton()->isHidden());
}

// measure() is the text's advance in the 13-point style plus 20, by the font height plus 8.
TEST_F(WidgetsTest, lcdTimeKeepsItsWholeText) {
    const QString timecode = QStringLiteral("01:02:03:04");
    ASSERT_EQ(timecode.size(), 11);
    const QFontMetricsF metrics(LCDTime::textStyle(13).font());
    const QSizeF expected(metrics.horizontalAdvance(timecode) + 20, metrics.height() + 8);
    EXPECT_EQ(LCDTime::measure(timecode, 13), expected);

    // In a row far too narrow the readout keeps its width; the row overflows instead.
    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    auto* lcd = new LCDTime(timecode + QStringLiteral(" long tail"), 13);
    layout->addWidget(lcd);
    row.resize(40, 40);
    row.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(lcd->width(), lcd->sizeHint().width());
    EXPECT_GT(lcd->width(), 100);
    EXPECT_EQ(lcd->sizeHint(), zoomedSize(lcd, LCDTime::measure(lcd->text(), 13)));
}

// With no help text the tool-tip is the title. Help text replaces it. The title is escaped before
// use, so markup shows as typed.
TEST_F(WidgetsTest, buttonsLabelsAndPillsShowTheirTexts) {
    PillButton plain(QStringLiteral("Apply"), QString(), false, QString(), nullptr);
    EXPECT_EQ(plain.toolTip(), QStringLiteral("Apply"));
    PillButton helped(QStringLiteral("Apply"), QStringLiteral("checkmark"), true, QStringLiteral("Apply to all"), nullptr);
    EXPECT_EQ(helped.toolTip(), QStringLiteral("Apply to all"));
    PillButton markup(QStringLiteral("<i>clip</i>"), QString(), false, QString(), nullptr);
    EXPECT_NE(markup.toolTip(), QStringLiteral("<i>clip</i>"));  // escaped: shown as typed
    EXPECT_TRUE(markup.toolTip().contains(QStringLiteral("&lt;i&gt;clip&lt;/i&gt;")));

    // A symbol widens the pill by the glyph and the spacing.
    PillButton withSymbol(QStringLiteral("Apply"), QStringLiteral("checkmark"), false, QString(), nullptr);
    // The symbol adds the glyph, 1.2 × the 11-point size = 13.2, plus a spacing of 5: 18.2 ± 1.
    EXPECT_NEAR(withSymbol.sizeHint().width() - plain.sizeHint().width(), 1.2 * 11 + 5, 1.0);
    // The two TAChromeButton configurations differ in padding (12,5 against 16,8), in text size
    // and in label colour. The second is white, the first uses the theme's text colour.
    EXPECT_EQ(plain.buttonStyle(), (TAChromeButton{false, true}));
    EXPECT_EQ(TAChromeButton({false, true}).padding(), QMarginsF(12, 5, 12, 5));
    EXPECT_EQ(TAChromeButton({true, false}).padding(), QMarginsF(16, 8, 16, 8));
    EXPECT_EQ(TAChromeButton({true, false}).textStyle().sizePt, 12.5);
    EXPECT_EQ(TAChromeButton({true, false}).labelColor(TAVOKitHost::theme()), QColor(Qt::white));
    EXPECT_EQ(TAChromeButton({false, true}).labelColor(TAVOKitHost::theme()), TAVOKitHost::theme().text);

    // PanelTitle and TACaption show their text uppercased. The anodized pill keeps its case, so
    // lowercase text makes a narrower pill than the same word in capitals.
    PanelTitle title(QStringLiteral("Media"), QString());
    EXPECT_EQ(title.shownText(), QStringLiteral("MEDIA"));
    EXPECT_EQ(title.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    TACaption caption(QStringLiteral("Clip Name"));
    EXPECT_EQ(caption.shownText(), QStringLiteral("CLIP NAME"));
    TAAnodizedPill proxy(QStringLiteral("PROXY"), Qt::darkGreen);
    TAAnodizedPill lower(QStringLiteral("waiting"), Qt::gray);
    EXPECT_EQ(proxy.text(), QStringLiteral("PROXY"));
    EXPECT_EQ(lower.text(), QStringLiteral("waiting"));
    EXPECT_LT(lower.sizeHint().width(), TAAnodizedPill(QStringLiteral("WAITING"), Qt::gray).sizeHint().width());
}

// Pressing changes more than 100 pixels of the ground. The pixel one below the capsule's centre is
// grey when up and lighter when down. Releasing restores the exact original picture.
TEST_F(WidgetsTest, pressedChromeButtonFadesWithItsShadow) {
    WhiteGround container(200, 80);
    auto* button = new PillButton(QStringLiteral("Render"), QString(), true, QString(), nullptr, &container);
    button->move(40, 20);
    button->resize(button->sizeHint());
    container.show();
    const QImage up = grabImage(container);
    button->setDown(true);
    const QImage down = grabImage(container);
    button->setDown(false);
    EXPECT_GT(widgetstest::differingPixels(up, down), 100);
    // Just below the capsule, in its shadow: lighter while held.
    const QPoint belowCentre(40 + button->width() / 2, 20 + button->height() + 1);
    EXPECT_LT(qGray(up.pixel(belowCentre)), 250);
    EXPECT_GT(qGray(down.pixel(belowCentre)), qGray(up.pixel(belowCentre)));
    EXPECT_EQ(grabImage(container), up);
}

// Disabled pill and orb buttons dim as the chrome kit's do: the whole button
// drawn as one picture at 0.45 (every pixel 0.45 of its enabled self), and
// the shadow below lighter.
TEST_F(WidgetsTest, disabledButtonsDimAsOnePicture) {
    WhiteGround container(240, 80);
    struct Case {
        const char* name;
        QAbstractButton* button;
    };
    const Case cases[] = {
        {"pill", new PillButton(QStringLiteral("Paste"), QString(), false, QString(), nullptr, &container)},
        {"prominent pill", new PillButton(QStringLiteral("Create"), QStringLiteral("plus"), true, QString(), nullptr,
                                          &container)},
        {"orb", new OrbButton(QStringLiteral("scissors"), 24, false, std::nullopt, QString(), nullptr, &container)},
        {"lit orb", new OrbButton(QStringLiteral("scissors"), 24, true, std::nullopt, QString(), nullptr, &container)},
    };
    // All four buttons share the position (40, 20), so every one is hidden first. Each case then
    // shows only its own button on the ground.
    for (const Case& c : cases) c.button->hide();
    for (const Case& c : cases) {
        QAbstractButton* b = c.button;
        b->move(40, 20);
        b->resize(b->sizeHint());
        b->show();
        // Renders the button alone onto a transparent premultiplied image, leaving out the ground
        // and the shadow, so only the button's own pixels are compared.
        const auto alone = [b] {
            QImage image(b->size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            b->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            return image;
        };
        const QImage on = alone();
        const QImage onGround = grabImage(container);
        b->setEnabled(false);
        const QImage off = alone();
        const QImage offGround = grabImage(container);
        b->setEnabled(true);
        widgetstest::keepForViewing(offGround, QStringLiteral("disabled-") + QString::fromLatin1(c.name));
        // Premultiplied, each channel of every pixel is 0.45 of the enabled one.
        int covered = 0;
        for (int y = 0; y < on.height(); ++y) {
            for (int x = 0; x < on.width(); ++x) {
                // Shifts 0, 8, 16 and 24 take blue, green, red and alpha in turn. For example, an
                // enabled channel of 200 must read 90 ± 2.5 when disabled.
                const QRgb a = on.pixel(x, y), d = off.pixel(x, y);
                if (qAlpha(a) > 0) ++covered;
                for (const int shift : {0, 8, 16, 24})
                    ASSERT_NEAR((d >> shift) & 0xff, 0.45 * ((a >> shift) & 0xff), 2.5)
                        << c.name << " at " << x << "," << y << ", channel " << shift / 8;
            }
        }
        // More than 200 drawn pixels, so the per-pixel check was not met vacuously on an empty
        // image.
        EXPECT_GT(covered, 200) << c.name;
        // Just below the button, in its shadow: lighter while disabled.
        const QPoint below(40 + b->width() / 2, 20 + b->height() + 1);
        EXPECT_LT(qGray(onGround.pixel(below)), 250) << c.name;
        EXPECT_GT(qGray(offGround.pixel(below)), qGray(onGround.pixel(below))) << c.name;
        // Hidden before the next case is shown in the same place.
        b->hide();
    }
}

// The splitter holds exactly three widgets whether a child is added or created with the splitter
// as parent, so no shadow becomes a splitter widget.
TEST_F(WidgetsTest, shadowsStayOutOfSplitters) {
    QSplitter splitter;
    splitter.addWidget(new GlassPanel(12, 12, new Block(100, 40)));
    new GlassPanel(12, 12, new Block(100, 40), &splitter);  // made in place: the splitter adopts it
    new OrbButton(QStringLiteral("plus"), 22, false, std::nullopt, QString(), nullptr, &splitter);
    EXPECT_EQ(splitter.count(), 3);
    QWidget plain;
    auto* other = new GlassPanel(12, 12, new Block(100, 40), &plain);
    // Under an ordinary parent, the panel's shadow is one direct child named "orv-drop-shadow",
    // and deleting the panel removes it.
    EXPECT_EQ(plain.findChildren<QWidget*>(QStringLiteral("orv-drop-shadow"), Qt::FindDirectChildrenOnly).size(), 1);
    delete other;  // its shadow goes with it
    EXPECT_TRUE(plain.findChildren<QWidget*>(QStringLiteral("orv-drop-shadow")).isEmpty());
}

// Badge parts scale with the side s = 42. For example, face left 0.08s = 3.36, bar 0.62s × 0.26s =
// 26.04 × 10.92, slash 0.09s × 0.72s = 3.78 × 30.24, and gloss 0.7s × 0.4s = 29.4 × 16.8. The four
// holes are centred on x = s/2 = 21.
TEST_F(WidgetsTest, badgeGeometryAtFortyTwo) {
    const BadgeGeometry g = BadgeGeometry::of(42);
    EXPECT_NEAR(g.face.left(), 3.36, 1e-9);
    EXPECT_NEAR(g.faceGradientEnd, 17.64, 1e-9);
    EXPECT_NEAR(g.bar.width(), 26.04, 1e-9);
    EXPECT_NEAR(g.bar.height(), 10.92, 1e-9);
    EXPECT_NEAR(g.barRadius, 2.1, 1e-9);
    EXPECT_NEAR(g.holes[0].width(), 2.94, 1e-9);
    EXPECT_NEAR(g.holes[0].height(), 2.1, 1e-9);
    EXPECT_NEAR(g.holes[1].left() - g.holes[0].right(), 2.1, 1e-9);
    EXPECT_NEAR(21 - g.holes[0].center().y(), 3.78, 1e-9);
    EXPECT_NEAR((g.holes[0].left() + g.holes[3].right()) / 2, 21, 1e-9);
    EXPECT_NEAR(g.slash.width(), 3.78, 1e-9);
    EXPECT_NEAR(g.slash.height(), 30.24, 1e-9);
    EXPECT_NEAR(g.slashGlowBlur, 2.52, 1e-9);
    EXPECT_NEAR(g.gloss.width(), 29.4, 1e-9);
    EXPECT_NEAR(g.gloss.height(), 16.8, 1e-9);
    EXPECT_NEAR(21 - g.gloss.center().y(), 8.4, 1e-9);

    // The badge takes no mouse events and has no tool-tip, so it is decoration only.
    OrvanelBadge badge(42);
    EXPECT_EQ(badge.sizeHint(), QSize(42, 42));
    EXPECT_TRUE(badge.testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(badge.toolTip().isEmpty());
}

// Counts its paints.
class PaintCounter : public Block {
public:
    // Draws nothing; it only counts its paint events, so a repaint of the content can be observed.
    PaintCounter() : Block(100, 40) {}
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

// A theme change must reach, through the root, the panel and the content inside it, and must
// change the picture.
TEST_F(WidgetsTest, themeChangeRepaintsAPanelDifferently) {
    auto* inside = new PaintCounter;
    auto* panel = new GlassPanel(14, 12, inside);
    TAVOThemeRoot root(panel);
    root.resize(300, 200);
    root.show();
    // Lets the first paints happen before the cobalt images are taken.
    QCoreApplication::processEvents();
    const QImage cobalt = grabImage(*panel);
    const QImage wholeCobalt = grabImage(root);
    EXPECT_EQ(chromeTheme(panel).id(), QStringLiteral("tavo-cobalt-gunmetal"));

    // A change of theme repaints what lies below the root, down to the content.
    QCoreApplication::processEvents();
    // The count is read only after the events are flushed, so earlier paints cannot satisfy the
    // check below.
    const int paintsBefore = inside->paints;
    settings().setThemeID(QStringLiteral("rose-gold"));
    QCoreApplication::processEvents();
    EXPECT_GT(inside->paints, paintsBefore);
    EXPECT_EQ(root.identity(), QStringLiteral("rose-gold"));
    EXPECT_EQ(chromeTheme(panel).id(), QStringLiteral("tavo-rose-gold"));
    const QImage rose = grabImage(*panel);
    // More than half of the panel's pixels change between cobalt and rose.
    EXPECT_GT(widgetstest::differingPixels(cobalt, rose), rose.width() * rose.height() / 2);
    // The window background follows too: base colour and glow.
    const QImage wholeRose = grabImage(root);
    // Both window corners, (299,199) and (2,2), must change colour.
    EXPECT_NE(wholeRose.pixel(299, 199), wholeCobalt.pixel(299, 199));
    EXPECT_NE(wholeRose.pixel(2, 2), wholeCobalt.pixel(2, 2));
    // The root's palette text is rose-gold's text colour, fff2f5 in the table.
    EXPECT_EQ(root.palette().color(QPalette::WindowText), QColor(0xFF, 0xF2, 0xF5));

    // An unknown id draws the default colours again but keeps the stored text.
    settings().setThemeID(QStringLiteral("from-the-future"));
    // identity() reports the stored text, yet the panel draws pixel for pixel as it did under
    // cobalt.
    EXPECT_EQ(root.identity(), QStringLiteral("from-the-future"));
    EXPECT_EQ(grabImage(*panel), cobalt);
}

// The dots and the theme menu each list the six built-ins in order and mark the one matching the
// stored text. A click on either writes the setting, and both follow.
TEST_F(WidgetsTest, themeDotsAndMenuFollowTheStoredText) {
    ThemeDots dots;
    ASSERT_EQ(dots.dots().size(), 6U);
    // The tool-tip is "Theme: " followed by the theme's name.
    EXPECT_EQ(dots.dots()[2]->toolTip(), QStringLiteral("Theme: Rose Gold"));
    EXPECT_TRUE(dots.dots()[0]->isCurrent());  // nothing stored: the default
    std::unique_ptr<QMenu> menu(TAVOThemeCommands::createMenu(nullptr));
    EXPECT_EQ(menu->title(), QStringLiteral("Theme"));
    ASSERT_EQ(menu->actions().size(), 6);
    EXPECT_TRUE(menu->actions()[0]->isChecked());

    dots.resize(dots.sizeHint());
    dots.show();
    QTest::mouseClick(dots.dots()[3], Qt::LeftButton);
    EXPECT_EQ(settings().storedTheme(), QStringLiteral("lavender-pearl"));
    EXPECT_TRUE(dots.dots()[3]->isCurrent());
    EXPECT_FALSE(dots.dots()[0]->isCurrent());
    EXPECT_TRUE(menu->actions()[3]->isChecked());
    EXPECT_FALSE(menu->actions()[0]->isChecked());

    // Choosing the checked item keeps it checked.
    menu->actions()[3]->trigger();
    EXPECT_TRUE(menu->actions()[3]->isChecked());
    menu->actions()[5]->trigger();
    EXPECT_EQ(settings().storedTheme(), QStringLiteral("brushed-gray"));
    EXPECT_TRUE(dots.dots()[5]->isCurrent());

    // An unknown stored id marks no dot and checks no action.
    settings().setThemeID(QStringLiteral("unknown"));
    for (ThemeDot* dot : dots.dots()) EXPECT_FALSE(dot->isCurrent());
    for (QAction* action : menu->actions()) EXPECT_FALSE(action->isChecked());
    // Six 15-pixel dots, five 5-pixel gaps and 16 more: 90 + 25 + 16 = 131 wide, and 15 + 10 = 25
    // tall.
    EXPECT_EQ(dots.sizeHint(), QSize(6 * 15 + 5 * 5 + 16, 15 + 10));
}

// Each step is 0.15: bigger from 1.0 gives 1.15, and two smaller steps give 0.85. The percentage
// text follows the setting even when it changes elsewhere, and 1.004 shows as "100%".
TEST_F(WidgetsTest, zoomControlStepsAndShowsThePercentage) {
    ZoomControl control;
    EXPECT_EQ(control.percentText(), QStringLiteral("100%"));
    EXPECT_EQ(control.smallerButton()->toolTip(), QStringLiteral("Interface smaller (Ctrl+\u2212)"));
    EXPECT_EQ(control.biggerButton()->toolTip(), QStringLiteral("Interface bigger (Ctrl++)"));
    control.resize(control.sizeHint());
    control.show();
    // (11,11) is the centre of a 22-pixel orb, inside its circle, so the click counts.
    const QPoint centre(11, 11);
    QTest::mouseClick(control.biggerButton(), Qt::LeftButton, {}, centre);
    EXPECT_EQ(settings().zoomNumber(), 1.15);
    EXPECT_EQ(control.percentText(), QStringLiteral("115%"));
    QTest::mouseClick(control.smallerButton(), Qt::LeftButton, {}, centre);
    QTest::mouseClick(control.smallerButton(), Qt::LeftButton, {}, centre);
    EXPECT_EQ(settings().zoomNumber(), 0.85);
    EXPECT_EQ(control.percentText(), QStringLiteral("85%"));
    settings().setZoom(0);  // from elsewhere: the control follows
    EXPECT_EQ(control.percentText(), QStringLiteral("85%"));
    settings().setZoom(1.004);
    EXPECT_EQ(control.percentText(), QStringLiteral("100%"));
}

// The View menu gets five entries: Zoom In, Zoom Out, a Ctrl+0 reset, a "Zoom Level" submenu of
// seven uncheckable levels without shortcuts, and a trailing separator.
TEST_F(WidgetsTest, viewMenuZoomItemsActOnTheSetting) {
    QMenu view(QStringLiteral("View"));
    TAZoomCommands::addTo(&view, settings());
    const QList<QAction*> actions = view.actions();
    ASSERT_EQ(actions.size(), 5);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Zoom In"));
    EXPECT_EQ(actions[0]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Plus));
    EXPECT_EQ(actions[2]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_0));
    EXPECT_TRUE(actions[4]->isSeparator());
    QMenu* levels = actions[3]->menu();
    ASSERT_NE(levels, nullptr);
    EXPECT_EQ(levels->title(), QStringLiteral("Zoom Level"));
    ASSERT_EQ(levels->actions().size(), 7);
    for (QAction* level : levels->actions()) {
        EXPECT_FALSE(level->isCheckable());
        EXPECT_TRUE(level->shortcut().isEmpty());
    }

    actions[0]->trigger();
    EXPECT_EQ(settings().zoomNumber(), 1.15);
    actions[1]->trigger();
    actions[1]->trigger();
    EXPECT_EQ(settings().zoomNumber(), 0.85);
    // Level 5 of the seven sets 1.75. The reset action then returns to 1.0.
    levels->actions()[5]->trigger();
    EXPECT_EQ(settings().zoomNumber(), 1.75);
    actions[2]->trigger();
    EXPECT_EQ(settings().zoomNumber(), 1.0);
}

// The canvas is the larger, on each axis, of the window and the base 1400×880 times the zoom. For
// example, 1400×880 × 0.85 = 1190×748 is smaller than the 1600×1000 window, so the canvas fills
// the window. A bar shows only where the canvas is larger, and its maximum is the difference, for
// example 1400 − 1200 = 200.
TEST_F(WidgetsTest, zoomHostScalesTheCanvasAndItsWidgets) {
    struct Row {
        QSize window;
        double zoom;
        QSize canvas;
        bool horizontal;
        bool vertical;
    };
    for (const Row& r : {Row{{1200, 800}, 1.0, {1400, 880}, true, true},
                         Row{{2800, 1760}, 2.0, {2800, 1760}, false, false},
                         Row{{1600, 1000}, 0.85, {1600, 1000}, false, false},
                         Row{{1600, 1000}, 2.0, {2800, 1760}, true, true}}) {
        settings().setZoom(r.zoom);
        auto* content = new QWidget;
        auto* panel = new GlassPanel(12, 12, new Block(100, 40), content);
        TAZoomHost host({1400, 880}, content);
        host.resize(r.window);
        host.show();
        QCoreApplication::processEvents();
        SCOPED_TRACE(r.zoom);
        EXPECT_EQ(host.factor(), r.zoom);
        EXPECT_EQ(host.canvas()->size(), r.canvas);
        EXPECT_EQ(content->size(), r.canvas);
        EXPECT_EQ(host.horizontalBar()->isVisible(), r.horizontal);
        EXPECT_EQ(host.verticalBar()->isVisible(), r.vertical);
        // The panel inside the hosted content takes the host's zoom, so its hint is 124×64 scaled
        // as in the first test.
        EXPECT_EQ(chromeZoom(panel), r.zoom);
        EXPECT_EQ(panel->sizeHint(), QSize(std::lround(124 * r.zoom), std::lround(64 * r.zoom)));
        EXPECT_EQ(host.scrollOffset(), QPoint(0, 0));
        if (r.horizontal) {
            // Scrolling moves the canvas by the opposite offset.
            host.scrollTo({100, 50});
            EXPECT_EQ(host.canvas()->pos(), QPoint(-100, -50));
            EXPECT_EQ(host.horizontalBar()->maximum(), r.canvas.width() - r.window.width());
        }
    }
}

// A window whose menu bar (22 px) lies inside it: the least layout leaves that
// height to it, so a window of the least layout times the zoom shows the whole
// canvas without scroll bars, and a smaller one still scrolls over the rest.
TEST_F(WidgetsTest, zoomHostLeavesTheWindowsOwnBarsTheirRoom) {
    // Heights are the base scaled first, less the unscaled 22 pixels. At 1.15: 880 × 1.15 − 22 =
    // 990. At 0.85: 748 − 22 = 726. At 1.0: 858. A 698-high host at zoom 1 therefore scrolls, with
    // vertical maximum 858 − 698 = 160.
    struct Row {
        QSize host;  // the window less its menu bar
        double zoom;
        QSize canvas;
        bool vertical;
    };
    for (const Row& r : {Row{{1400, 858}, 1.0, {1400, 858}, false}, Row{{1610, 990}, 1.15, {1610, 990}, false},
                         Row{{1100, 698}, 1.0, {1400, 858}, true}, Row{{1190, 726}, 0.85, {1190, 726}, false}}) {
        SCOPED_TRACE(r.zoom);
        settings().setZoom(r.zoom);
        TAZoomHost host({1400, 880}, new QWidget);
        host.setReservedPx({0, 22});
        host.resize(r.host);
        host.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(host.canvas()->size(), r.canvas);
        EXPECT_EQ(host.verticalBar()->isVisible(), r.vertical);
        EXPECT_EQ(host.verticalBar()->maximum(), r.canvas.height() - r.host.height());
    }
}

// A zoom change resets the scroll offset both at once and again on the next event-loop turn, so a
// scroll made in between is also undone.
TEST_F(WidgetsTest, zoomHostFollowsTheSettingAndReturnsHome) {
    auto* content = new QWidget;
    auto* title = new PanelTitle(QStringLiteral("Inspector"), QStringLiteral("slider.horizontal.3"), content);
    TAZoomHost host({1400, 880}, content);
    host.resize(1200, 800);
    host.show();
    const QSize natural = title->sizeHint();
    host.scrollTo({150, 60});
    settings().setZoom(2.0);
    // Returned home at once, not only later.
    EXPECT_EQ(host.scrollOffset(), QPoint(0, 0));
    EXPECT_EQ(host.canvas()->size(), QSize(2800, 1760));
    // The title's hint roughly doubles at zoom 2, within 2 pixels for rounding.
    EXPECT_NEAR(title->sizeHint().height(), 2 * natural.height(), 2);
    EXPECT_NEAR(title->sizeHint().width(), 2 * natural.width(), 2);
    host.scrollTo({150, 60});
    QCoreApplication::processEvents();  // the next turn's return
    EXPECT_EQ(host.scrollOffset(), QPoint(0, 0));
    // A NaN zoom setting gives a host factor of 0.85.
    settings().setZoom(std::nan(""));
    EXPECT_EQ(host.factor(), 0.85);
}

}  // namespace
}  // namespace orv

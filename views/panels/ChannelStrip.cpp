/*
 * Builds the mixer's track and master strips as fixed-size columns on a rounded dark backdrop.
 * Each widget starts from the binding's current value, and user edits go back through the binding;
 * nothing writes the model directly. The owner pushes later model changes in with refresh() and
 * meter changes with refreshMeters(), kept apart so frequent meter updates touch only the meter.
 * Both strips share the fader, meter and row helpers, so their fader rows match.
 */
#include "views/panels/ChannelStrip.h"

#include <QBoxLayout>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "chromekit/ChromeFader.h"
#include "chromekit/ChromeKnob.h"
#include "chromekit/ChromeLevelMeter.h"
#include "chromekit/ChromeZoom.h"
#include "views/panels/PanelKit.h"
#include "widgets/OrbButton.h"
#include "widgets/ThemedLabel.h"

namespace orv {

using tapaint::TextStyle;
using namespace MixerRules;

namespace {

constexpr double stackSpacingPt = 8;
constexpr double rowSpacingPt = 6;

TextStyle stripTitleStyle() { return TextStyle{12, QFont::ExtraBold, TextStyle::Design::rounded, 0}; }

ChromeFader* levelFader(double value, QWidget* parent) {
    // Both kinds of strip get the same dB range, default and cap size from MixerRules.
    auto* fader = new ChromeFader(value, ChromeRange(faderLowerDB, faderUpperDB), faderDefaultDB, true, false,
                                  QStringLiteral("dB"), faderCapPt, &faderText, parent);
    setFixedPoints(fader, faderWidthPt, faderHeightPt);
    return fader;
}

ChromeLevelMeter* levelMeter(LevelPair levels, QWidget* parent) {
    auto* meter = new ChromeLevelMeter(levels.left, levels.right, meterSegments, parent);
    // Only the height is fixed, to match the fader; the meter sits bottom-aligned beside it.
    setFixedPoints(meter, -1, faderHeightPt);
    return meter;
}

// The fader and the meter side by side, bottom aligned.
QWidget* faderRow(ChromeFader* fader, ChromeLevelMeter* meter, QWidget* parent) {
    auto* row = new QWidget(parent);
    QBoxLayout* layout = pointsLayout(row, Qt::Horizontal, rowSpacingPt);
    layout->addWidget(fader, 0, Qt::AlignBottom);
    layout->addWidget(meter, 0, Qt::AlignBottom);
    return row;
}

void paintBackdrop(QWidget* w, double blackOpacity, bool border) {
    QPainter p(w);
    p.setRenderHint(QPainter::Antialiasing);
    // The rounded rectangle is painted in points, so the corner radius matches the strip's
    // point-based layout.
    const QRectF r = paintInPoints(p, w);
    p.fillPath(tapaint::shape(r, ChannelStrip::cornerPt), tapaint::black(blackOpacity));
    if (border) tapaint::innerBorder(p, r, ChannelStrip::cornerPt, 1, tapaint::white(0.10));
}

}  // namespace

ChannelStrip::ChannelStrip(EditorModel& m, int index, QWidget* parent) : QWidget(parent), binding_(m, index) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    QBoxLayout* column = pointsLayout(this, Qt::Vertical, stackSpacingPt, {paddingPt, paddingPt, paddingPt, paddingPt});

    name_ = new ThemedLabel(binding_.name(), stripTitleStyle(), ThemeRole::text, this);
    column->addWidget(name_, 0, Qt::AlignHCenter);

    pan_ = new ChromeKnob(binding_.pan(), ChromeRange(-1, 1), 0, panKnobPt, QStringLiteral("Pan"), true, &panText, this);
    // Only user edits reach the binding; refresh() uses setValue to show the model's state.
    connect(pan_, &ChromeKnob::valueEdited, this, [this](double v) { binding_.setPan(v); });
    column->addWidget(pan_, 0, Qt::AlignHCenter);

    fader_ = levelFader(binding_.volumeDB(), this);
    connect(fader_, &ChromeFader::valueEdited, this, [this](double v) { binding_.setVolumeDB(v); });
    meter_ = levelMeter(binding_.meterLevels(), this);
    column->addWidget(faderRow(fader_, meter_, this), 0, Qt::AlignHCenter);

    auto* buttons = new QWidget(this);
    QBoxLayout* row = pointsLayout(buttons, Qt::Horizontal, rowSpacingPt);
    // Each button shows the binding's state at build time; a click toggles through the binding and
    // the shown state is updated by refresh().
    mute_ = new OrbButton(QStringLiteral("speaker.slash.fill"), muteSoloPt, binding_.muted(), PanelColors::orange(),
                          QStringLiteral("Mute"), [this] { binding_.toggleMute(); }, buttons);
    solo_ = new OrbButton(QStringLiteral("s.circle.fill"), muteSoloPt, binding_.solo(), PanelColors::yellow(),
                          QStringLiteral("Solo"), [this] { binding_.toggleSolo(); }, buttons);
    row->addWidget(mute_);
    row->addWidget(solo_);
    column->addWidget(buttons, 0, Qt::AlignHCenter);
}

// Re-reads every control from the binding; the meter is left to refreshMeters().
void ChannelStrip::refresh() {
    name_->setText(binding_.name());
    pan_->setValue(binding_.pan());
    fader_->setValue(binding_.volumeDB());
    mute_->setOn(binding_.muted());
    solo_->setOn(binding_.solo());
}

void ChannelStrip::refreshMeters() {
    const LevelPair levels = binding_.meterLevels();
    meter_->setLevels(levels.left, levels.right);
}

// Track strips are lighter (28 % black) and bordered; the master strip is darker (35 %) with no
// border.
void ChannelStrip::paintEvent(QPaintEvent*) { paintBackdrop(this, 0.28, true); }

MasterStrip::MasterStrip(EditorModel& m, QWidget* parent) : QWidget(parent), binding_(m) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    const double padding = ChannelStrip::paddingPt;
    QBoxLayout* column = pointsLayout(this, Qt::Vertical, stackSpacingPt, {padding, padding, padding, padding});

    column->addWidget(new ThemedLabel(QStringLiteral("MASTER"), stripTitleStyle(), ThemeRole::accent, this), 0,
                      Qt::AlignHCenter);
    auto* gap = new QWidget(this);
    // A 50 pt spacer stands where a track strip has its pan knob.
    setFixedPoints(gap, -1, 50);
    column->addWidget(gap);

    fader_ = levelFader(binding_.masterDB(), this);
    connect(fader_, &ChromeFader::valueEdited, this, [this](double v) { binding_.setMasterDB(v); });
    meter_ = levelMeter(binding_.meterLevels(), this);
    column->addWidget(faderRow(fader_, meter_, this), 0, Qt::AlignHCenter);

    // Two fixed lines: as wide as the longer one, wrapped only at the break.
    const QString noteText = QStringLiteral("Track meters show each\ntrack after its fader");
    const TextStyle noteStyle{9, QFont::Normal, TextStyle::Design::rounded, 0};
    double noteWidth = 0;
    for (const QString& line : noteText.split(QLatin1Char('\n')))
        noteWidth = std::max(noteWidth, std::ceil(tapaint::textSize(line, noteStyle).width()) + 1);
    auto* note = new ThemedLabel(noteText, noteStyle, ThemeRole::dim, this);
    note->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    note->setFixedWidthPt(noteWidth);
    note->setWrapping(true);
    column->addWidget(note, 0, Qt::AlignHCenter);
}

void MasterStrip::refresh() { fader_->setValue(binding_.masterDB()); }

void MasterStrip::refreshMeters() {
    const LevelPair levels = binding_.meterLevels();
    meter_->setLevels(levels.left, levels.right);
}

// Darker and borderless, to set the master apart from the track strips.
void MasterStrip::paintEvent(QPaintEvent*) { paintBackdrop(this, 0.35, false); }

}  // namespace orv

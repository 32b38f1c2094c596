/*
 * Builds the mixer panel: a header with the title, the voice-over record orb and its state label,
 * above a horizontally scrolling row of one ChannelStrip per audio track, then a divider and the
 * master strip. Model signals drive all updates. A project change resyncs and refreshes every
 * strip, meter signals refresh only the meters, and a voice-over change updates the orb and the
 * label. syncStrips keeps one strip per audio track of the active sequence, each numbered by its
 * position.
 */
#include "views/panels/MixerPanel.h"

#include <QBoxLayout>
#include <QPainter>

#include "chromekit/ChromeZoom.h"
#include "editor/EditorModel.h"
#include "views/panels/ChannelStrip.h"
#include "views/panels/MixerBindings.h"
#include "views/panels/PanelKit.h"
#include "widgets/OrbButton.h"
#include "widgets/PanelTitle.h"
#include "widgets/TAScrollArea.h"
#include "widgets/TAVOKitHost.h"
#include "widgets/ThemedLabel.h"

namespace orv {

using tapaint::TextStyle;

namespace {

// A thin vertical rule between the track strips and the master.
class StripDivider : public QWidget {
public:
    explicit StripDivider(QWidget* parent) : QWidget(parent) {
        // The divider has a fixed width and stretches to the row's height. Its rule is 1 pt of
        // faint white at the left edge.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
    QSize sizeHint() const override { return zoomedSize(this, {1, 1}); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QRectF r = paintInPoints(p, this);
        p.fillRect(QRectF(r.left(), r.top(), 1, r.height()), tapaint::white(0.14));
    }
};

// The record state label: red while recording, else dim.
class RecordStateLabel : public ThemedLabel {
public:
    explicit RecordStateLabel(QWidget* parent)
        : ThemedLabel(QString(), TextStyle{10, QFont::ExtraBold, TextStyle::Design::rounded, 0}, ThemeRole::dim, parent) {}
    void setRecording(bool recording) {
        recording_ = recording;
        setText(MixerRules::recordLabel(recording));
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        // When idle, the label paints as ThemedLabel's dim text. While recording, it draws the
        // same text in the same style, but in red.
        if (!recording_) return ThemedLabel::paintEvent(event);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF area = paintInPoints(p, this);
        p.setFont(textStyle().font());
        p.setPen(PanelColors::red());
        p.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    }

private:
    bool recording_ = false;
};

}  // namespace

MixerPanel::MixerPanel(EditorModel& m, QWidget* parent) : GlassPanel(18, 10, new QWidget, parent), m_(m) {
    QWidget* body = content();
    QBoxLayout* column = pointsLayout(body, Qt::Vertical, 8);

    auto* header = new QWidget(body);
    QBoxLayout* headerRow = pointsLayout(header, Qt::Horizontal, 8);
    headerRow->addWidget(new PanelTitle(QStringLiteral("Mixer"), QStringLiteral("slider.vertical.3"), header), 1);
    // The orb only asks the model to toggle. Its look changes when voiceOverActiveChanged comes
    // back through refreshRecording.
    record_ = new OrbButton(QString(), MixerRules::recordOrbPt, false, PanelColors::red(), QString(),
                            [this] { m_.toggleVoiceOver(); }, header);
    headerRow->addWidget(record_, 0, Qt::AlignVCenter);
    state_ = new RecordStateLabel(header);
    headerRow->addWidget(state_, 0, Qt::AlignVCenter);
    column->addWidget(header);

    auto* strips = new QWidget;
    row_ = pointsLayout(strips, Qt::Horizontal, 10, {0, 0, 0, 4});
    row_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The divider and the master are added first, and track strips are later inserted in front of
    // them.
    row_->addWidget(new StripDivider(strips));
    master_ = new MasterStrip(m_, strips);
    row_->addWidget(master_, 0, Qt::AlignTop);
    column->addWidget(new TAScrollArea(Qt::Horizontal, strips, body), 1);

    connect(&m_, &EditorModel::projectChanged, this, &MixerPanel::refresh);
    connect(&m_, &EditorModel::metersChanged, this, &MixerPanel::refreshMeters);
    connect(&m_, &EditorModel::masterMeterChanged, this, &MixerPanel::refreshMeters);
    connect(&m_, &EditorModel::voiceOverActiveChanged, this, &MixerPanel::refreshRecording);
    syncStrips();
    // Sets the orb and the label to the current recording state before any signal arrives.
    refreshRecording();
}

void MixerPanel::syncStrips() {
    const auto count = static_cast<std::size_t>(m_.project().active().audio.size());
    // Surplus strips are removed from the end, so the strips that remain keep the indices they
    // were made with. New strips are inserted at their own index, which places them before the
    // divider and the master.
    while (strips_.size() > count) {
        delete strips_.back();
        strips_.pop_back();
    }
    QWidget* host = master_->parentWidget();
    while (strips_.size() < count) {
        auto* strip = new ChannelStrip(m_, static_cast<int>(strips_.size()), host);
        row_->insertWidget(static_cast<int>(strips_.size()), strip, 0, Qt::AlignTop);
        strips_.push_back(strip);
    }
}

void MixerPanel::refresh() {
    // Syncing first means strips just created are refreshed along with the rest.
    syncStrips();
    for (ChannelStrip* strip : strips_) strip->refresh();
    master_->refresh();
    refreshMeters();
}

void MixerPanel::refreshMeters() {
    for (ChannelStrip* strip : strips_) strip->refreshMeters();
    master_->refreshMeters();
}

void MixerPanel::refreshRecording() {
    const bool recording = m_.voiceOverActive();
    record_->setSymbol(MixerRules::recordSymbol(recording));
    record_->setHelp(MixerRules::recordHelp(recording));
    record_->setOn(recording);
    // state_ holds the RecordStateLabel made in the constructor, which is what this cast relies
    // on.
    static_cast<RecordStateLabel*>(state_)->setRecording(recording);
}

}  // namespace orv

/*
 * Builds the captions panel as one vertical stack inside the glass panel's body: a header row, a
 * command row, a look row, the caption rows and the empty-state text. Each button and toggle
 * forwards to one CaptionListBindings call, and the look controls then call refresh straight away.
 * refresh reads the active sequence again for the count, the look and the empty state. It also
 * runs on every projectChanged, so the widgets keep no copy of the sequence. The rows view listens
 * to the controller by itself.
 */
#include "views/panels/CaptionList.h"

#include <QBoxLayout>

#include "chromekit/ChromeZoom.h"
#include "editor/EditorModel.h"
#include "views/panels/CaptionListView.h"
#include "views/panels/CaptionRules.h"
#include "views/panels/PanelControls.h"
#include "widgets/PanelTitle.h"
#include "widgets/PillButton.h"
#include "widgets/ThemedLabel.h"

namespace orv {

using namespace tapaint;

namespace {

// A row of widgets `spacingPt` apart, centred vertically, flush left.
QHBoxLayout* row(double spacingPt, QWidget* owner) {
    // The layout is returned uninstalled for the caller to add to the stack, with its spacing set
    // in points through followLayoutPoints on `owner`.
    auto* layout = new QHBoxLayout;
    followLayoutPoints(owner, layout, spacingPt, {});
    return layout;
}

// One 11 pt rounded style, shared by both look toggles and the size stepper.
const TextStyle lookStyle{11, QFont::Normal, TextStyle::Design::rounded, 0};

}  // namespace

CaptionList::CaptionList(EditorModel& m, QWidget* parent)
    : GlassPanel(18, 10, new QWidget, parent), m_(m), bindings_(m) {
    QWidget* body = content();
    auto* stack = new QVBoxLayout(body);
    followLayoutPoints(body, stack, 8, {});

    auto* header = row(8, body);
    header->addWidget(new PanelTitle(QStringLiteral("Captions"), QStringLiteral("captions.bubble"), body), 1);
    count_ = new ThemedLabel(QString(), TextStyle{11, QFont::Bold, TextStyle::Design::monospaced, 0}, ThemeRole::dim,
                             body);
    header->addWidget(count_);
    stack->addLayout(header);

    auto* commands = row(6, body);
    transcribe_ = new PillButton(QStringLiteral("Transcribe"), QStringLiteral("waveform.and.mic"), true,
                                 CaptionRules::transcribeHelp, [this] { bindings_.transcribe(); }, body);
    add_ = new PillButton(QStringLiteral("Add"), QStringLiteral("plus"), false,
                          QStringLiteral("New caption at the playhead"), [this] { bindings_.add(); }, body);
    import_ = new PillButton(QStringLiteral("Import SRT"), QStringLiteral("square.and.arrow.down"), false, QString(),
                             [this] { bindings_.importSRT(); }, body);
    export_ = new PillButton(QStringLiteral("Export SRT"), QStringLiteral("square.and.arrow.up"), false, QString(),
                             [this] { bindings_.exportSRT(); }, body);
    // The casts give the braced list a single element type, since a range-for cannot deduce an
    // initializer_list from four different pointer types.
    for (QWidget* button : {static_cast<QWidget*>(transcribe_), static_cast<QWidget*>(add_),
                            static_cast<QWidget*>(import_), static_cast<QWidget*>(export_)})
        commands->addWidget(button);
    commands->addStretch(1);
    stack->addLayout(commands);

    auto* look = row(12, body);
    burnIn_ = new CheckToggle(QStringLiteral("Burn into the picture"), lookStyle, body);
    box_ = new CheckToggle(QStringLiteral("Box behind text"), lookStyle, body);
    size_ = new LabelledStepper(QString(), lookStyle, body);
    // After each look edit, refresh sets the control back from the sequence, so the toggle or
    // stepper shows what the controller kept even when the edit changed nothing.
    connect(burnIn_, &CheckToggle::edited, this, [this](bool on) { bindings_.setBurnIn(on); refresh(); });
    connect(box_, &CheckToggle::edited, this, [this](bool on) { bindings_.setBox(on); refresh(); });
    connect(size_, &LabelledStepper::stepped, this, [this](int direction) { bindings_.stepSize(direction); refresh(); });
    look->addWidget(burnIn_);
    look->addWidget(box_);
    look->addWidget(size_);
    look->addStretch(1);
    stack->addLayout(look);

    rows_ = new CaptionListView(m_, body);
    stack->addWidget(rows_, 1);

    empty_ = new ThemedLabel(CaptionRules::emptyText, TextStyle{11, QFont::Normal, TextStyle::Design::rounded, 0},
                             ThemeRole::dim, body);
    empty_->setWrapping(true);
    stack->addWidget(empty_);

    setFixedPoints(this, widthPt, -1);
    // Connected before the first refresh, which fills the count, look and empty state from the
    // sequence as it is now.
    connect(&m_, &EditorModel::projectChanged, this, &CaptionList::refresh);
    refresh();
}

void CaptionList::refresh() {
    const OrvSequence& seq = m_.project().active();
    count_->setText(CaptionRules::countText(seq.captions.size()));
    burnIn_->setOn(seq.captionStyle.burnIn);
    box_->setOn(seq.captionStyle.box);
    size_->setLabel(CaptionRules::sizeLabel(seq.captionStyle.size));
    // Each direction is asked for separately, so the up and down arrows can be enabled apart, for
    // instance at one end of the size range.
    size_->setCanStep(CaptionRules::canStep(seq.captionStyle.size, 1), CaptionRules::canStep(seq.captionStyle.size, -1));
    empty_->setVisible(seq.captions.empty());
}

}  // namespace orv

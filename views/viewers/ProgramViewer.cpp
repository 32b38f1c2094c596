/*
 * Builds the Program viewer and keeps it in step with the EditorModel. The constructor lays out
 * the title row, the ViewerScreen with its placeholder, the scrub bar and the transport. It then
 * ties the model's signals to three refresh levels: refresh for the sequence and marks,
 * refreshPosition for the playhead, and refreshBadge for the play rate. User input, such as a
 * click on the screen or a scrub, goes only to the model, and the view updates through these same
 * signals.
 */
#include "views/viewers/ProgramViewer.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "chromekit/ChromeEnvironment.h"
#include "chromekit/ChromeZoom.h"
#include "editor/EditorModel.h"
#include "views/viewers/ScrubBar.h"
#include "views/viewers/TransportBar.h"
#include "views/viewers/ViewerScreen.h"
#include "views/viewers/Viewers.h"
#include "widgets/LCDTime.h"
#include "widgets/PanelTitle.h"
#include "widgets/TAAnodizedPill.h"
#include "widgets/TAVOKitHost.h"
#include "widgets/ThemedLabel.h"

namespace orv {

using tapaint::TextStyle;

namespace {

constexpr double titleSpacingPt = 8;  // between the title row's items
constexpr double rowSpacingPt = 6;

}  // namespace

ProgramViewer::ProgramViewer(EditorModel& model, bool showMarks, QWidget* parent)
    : GlassPanel(18, 8, new QWidget, parent), model_(model), showMarks_(showMarks) {
    QWidget* body = content();
    auto* column = new QVBoxLayout(body);
    followLayoutPoints(body, column, rowSpacingPt, {});

    auto* title = new QHBoxLayout;
    followLayoutPoints(body, title, titleSpacingPt, {});
    auto* heading = new PanelTitle(QStringLiteral("Program"), QStringLiteral("play.rectangle"), body);
    keepWholeWidth(heading);
    title->addWidget(heading, 1);
    name_ = new ViewerLabel(QString(), TextStyle{11, QFont::DemiBold, TextStyle::Design::rounded, 0}, ThemeRole::text);
    size_ = new ViewerLabel(QString(), TextStyle{10, QFont::Normal, TextStyle::Design::rounded, 0}, ThemeRole::dim);
    title->addWidget(new HeadingTexts(name_, size_, titleSpacingPt, nameKeptPt, body));
    title->addStretch(1);
    badge_ = new TAAnodizedPill(QString(), TAVOKitHost::theme().accent, body);
    title->addWidget(badge_);
    // The timecode starts at frame 0; the refresh at the end of the constructor sets the real
    // playhead.
    timecode_ = new LCDTime(ViewerTexts::timecode(0, model_.project().active().rate), 13, body);
    timecode_->setToolTip(QStringLiteral("Timeline position"));
    title->addWidget(timecode_);
    column->addLayout(title);

    screen_ = new ViewerScreen(&model_.player(), body);
    placeholder_ = new ViewerPlaceholder(QStringLiteral("rectangle.on.rectangle.angled"), ViewerTexts::programPlaceholder);
    screen_->setLayer(placeholder_);
    column->addWidget(screen_, 1);
    // A click on the picture makes the program the focused viewer.
    connect(screen_, &ViewerScreen::clicked, this, [this] { model_.setFocus(ViewerFocus::program); });

    scrub_ = new ScrubBar(body);
    column->addWidget(scrub_);
    // Scrubbing sets only the model's playhead; the bar's knob then moves through playheadChanged
    // and refreshPosition.
    connect(scrub_, &ScrubBar::scrubbed, this, [this](qint64 frame) { model_.setPlayhead(frame); });

    transport_ = new TransportBar(model_, false, body);
    column->addWidget(transport_);

    // A change to the sequence or either mark rereads everything, including the position, since
    // the marks live in the scrub state.
    for (auto signal : {&EditorModel::projectChanged, &EditorModel::markInChanged, &EditorModel::markOutChanged})
        connect(&model_, signal, this, &ProgramViewer::refresh);
    connect(&model_, &EditorModel::playheadChanged, this, &ProgramViewer::refreshPosition);
    connect(&model_, &EditorModel::playRateChanged, this, &ProgramViewer::refreshBadge);
    connect(&model_, &EditorModel::focusChanged, this,
            [this] { screen_->setFocused(model_.focus() == ViewerFocus::program); });
    // The focus is set once here, because focusChanged reports only later changes.
    screen_->setFocused(model_.focus() == ViewerFocus::program);
    refresh();
}

void ProgramViewer::refresh() {
    const OrvSequence& seq = model_.project().active();
    name_->setText(QString::fromStdString(seq.name));
    size_->setText(ViewerTexts::sizeAndRate(seq.width, seq.height, seq.rate));
    // An empty sequence (duration 0) shows the placeholder over the screen.
    placeholder_->setVisible(seq.duration() == 0);
    refreshBadge();
    refreshPosition();
}

void ProgramViewer::refreshPosition() {
    const OrvSequence& seq = model_.project().active();
    timecode_->setText(ViewerTexts::timecode(model_.playhead(), seq.rate));
    // The length is at least 1, so an empty sequence still gives the scrub bar a one-frame length.
    ScrubState state{model_.playhead(), std::max<std::int64_t>(seq.duration(), 1), model_.markIn(), model_.markOut(), {}};
    state.markers.reserve(seq.markers.size());
    // Only each marker's frame reaches the scrub bar.
    for (const Marker& marker : seq.markers) state.markers.push_back(marker.frame);
    scrub_->setState(std::move(state));
}

bool ProgramViewer::event(QEvent* event) {
    // A theme change rereads the accent through refreshBadge.
    if (event->type() == chromeThemeChangeEvent()) refreshBadge();  // the badge is painted in the accent
    return GlassPanel::event(event);
}

void ProgramViewer::refreshBadge() {
    const std::optional<QString> text = ViewerTexts::shuttleBadge(model_.playRate());
    // With no badge text, the old text and colour stay on the hidden pill.
    if (text) {
        badge_->setText(*text);
        badge_->setColor(TAVOKitHost::theme().accent);
    }
    badge_->setVisible(text.has_value());
}

}  // namespace orv

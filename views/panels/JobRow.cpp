/*
 * Builds a render-queue row and a top-bar badge, each holding a RenderJobPtr and redrawing from
 * it. JobRow lays out a header line, a progress line, a file line with two links and a failure
 * text. It connects the job's statusChanged and progressChanged to refresh, which asks
 * RenderJobRules for the pill text and colour and for which links and failure text show.
 * RenderBadge follows progress only. Both refresh again on a chrome theme change, as their pill
 * colour is the accent read at refresh.
 */
#include "views/panels/JobRow.h"

#include <QBoxLayout>
#include <QPainter>

#include "chromekit/ChromeEnvironment.h"
#include "chromekit/ChromeZoom.h"
#include "views/panels/DeliverBindings.h"
#include "views/panels/PanelControls.h"
#include "views/panels/RenderJobRules.h"
#include "widgets/TAVOKitHost.h"

namespace orv {

using namespace tapaint;

namespace {

// These are handed to ColoredText as functions, not as colours.
QColor dim() { return TAVOKitHost::theme().dim; }
QColor textColor() { return TAVOKitHost::theme().text; }
// The failure text's colour: RenderJobRules' red pill colour, called with an empty accent.
QColor red() { return RenderJobRules::pillColor(RenderJobRules::PillColor::red, {}); }

}  // namespace

JobRow::JobRow(RenderJobPtr job, DeliverBindings& bindings, QWidget* parent)
    : QWidget(parent), job_(std::move(job)), bindings_(bindings) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* stack = new QVBoxLayout(this);
    // 4 pt between lines and 10 pt padding on every side, following the zoom.
    followLayoutPoints(this, stack, spacing, {padding, padding, padding, padding});

    auto* header = new QHBoxLayout;
    followLayoutPoints(this, header, 8, {});
    name_ = new ColoredText(QString::fromStdString(job_->name),
                            TextStyle{11.5, QFont::Bold, TextStyle::Design::rounded, 0}, textColor, false, this);
    // Starts empty; the refresh at the end of the constructor sets its text and colour.
    pill_ = new TAAnodizedPill(QString(), QColor(), this);
    header->addWidget(name_, 1);
    header->addWidget(pill_);
    stack->addLayout(header);

    progress_ = new ProgressLine(this);
    stack->addWidget(progress_);

    auto* fileRow = new QHBoxLayout;
    followLayoutPoints(this, fileRow, 8, {});
    const TextStyle small{10, QFont::Normal, TextStyle::Design::rounded, 0};
    file_ = new ColoredText(RenderJobRules::fileName(job_->url), small, dim, false, this);
    reveal_ = new LinkButton(RenderJobRules::revealTitle, TextStyle{10, QFont::Normal, TextStyle::Design::standard, 0}, this);
    cancel_ = new LinkButton(RenderJobRules::cancelTitle, TextStyle{10, QFont::Normal, TextStyle::Design::standard, 0}, this);
    // The file name takes the spare width; the links keep their size at the right.
    fileRow->addWidget(file_, 1);
    fileRow->addWidget(reveal_);
    fileRow->addWidget(cancel_);
    stack->addLayout(fileRow);

    failure_ = new ColoredText(QString(), TextStyle{10, QFont::Normal, TextStyle::Design::standard, 0}, red, true, this);
    stack->addWidget(failure_);

    connect(reveal_, &QAbstractButton::clicked, this, [this] { bindings_.reveal(*job_); });
    connect(cancel_, &QAbstractButton::clicked, this, [this] { bindings_.cancel(*job_); });
    // With this row as context, the connections end when the row is destroyed, even if the job
    // lives on.
    connect(job_.get(), &RenderJob::statusChanged, this, &JobRow::refresh);
    connect(job_.get(), &RenderJob::progressChanged, this, &JobRow::refresh);
    // The first refresh shows the job's current state without waiting for a signal.
    refresh();
}

void JobRow::refresh() {
    const RenderJob::Status& status = job_->status();
    const RenderJobRules::Pill pill = RenderJobRules::pill(status, job_->progress());
    pill_->setText(pill.text);
    pill_->setColor(RenderJobRules::pillColor(pill.color, TAVOKitHost::theme().accent));
    progress_->setValue(job_->progress());
    reveal_->setVisible(RenderJobRules::showsReveal(status));
    cancel_->setVisible(RenderJobRules::showsCancel(status));
    // The message is set on every refresh but shown only when showsFailure allows.
    failure_->setText(QString::fromStdString(status.message));
    failure_->setVisible(RenderJobRules::showsFailure(status));
}

bool JobRow::event(QEvent* event) {
    // The pill's accent is read at refresh, so a theme change needs a refresh; the event still
    // goes on to QWidget.
    if (event->type() == chromeThemeChangeEvent()) refresh();  // the accent pill
    return QWidget::event(event);
}

void JobRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Only the translucent rounded backdrop is painted here; the child widgets draw the rest.
    p.fillPath(shape(paintInPoints(p, this), radius), black(0.3));
}

// ---- RenderBadge ----

RenderBadge::RenderBadge(RenderJobPtr job, QWidget* parent)
    : TAAnodizedPill(QString(), QColor(), parent), job_(std::move(job)) {
    // Set to false so the pill gets mouse events for its tool-tip and for clicks.
    setAttribute(Qt::WA_TransparentForMouseEvents, false);  // its tool-tip and the top bar's click
    setToolTip(plainToolTip(QString::fromStdString(job_->name)));
    connect(job_.get(), &RenderJob::progressChanged, this, &RenderBadge::refresh);
    refresh();
}

void RenderBadge::refresh() {
    setText(RenderJobRules::badgeText(job_->progress()));
    // The accent is read again on each refresh, so a theme change recolours the badge through
    // event.
    setColor(TAVOKitHost::theme().accent);
}

bool RenderBadge::event(QEvent* event) {
    if (event->type() == chromeThemeChangeEvent()) refresh();
    return TAAnodizedPill::event(event);
}

}  // namespace orv

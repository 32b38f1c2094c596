/*
 * Builds the DELIVER workspace: a glass panel with the title, sequence line, preset grid, shape
 * row, buttons and note, beside the render queue panel. Every user edit goes through bindings_,
 * which holds a reference to choices_, and then calls refresh. refresh re-reads the active
 * sequence and choices_ and pushes them into each widget. The model's projectChanged signal
 * triggers the same refresh.
 */
#include "views/panels/DeliverWorkspace.h"

#include <QBoxLayout>

#include <algorithm>

#include "chromekit/ChromeZoom.h"
#include "editor/EditorModel.h"
#include "engine/delivery/RenderQueue.h"
#include "views/panels/PanelControls.h"
#include "views/panels/PresetCard.h"
#include "views/panels/RenderQueuePanel.h"
#include "widgets/GlassPanel.h"
#include "widgets/PanelTitle.h"
#include "widgets/PillButton.h"
#include "widgets/TAVOKitHost.h"

namespace orv {

using namespace tapaint;

namespace {

QColor dim() { return TAVOKitHost::theme().dim; }

// Each way to reframe by its label, which is also its value.
PopUpPicker::Choices reframeChoices() {
    // The same label serves as both the shown text and the value, so the chosen handler below can
    // map a label back to its Reframe case.
    PopUpPicker::Choices choices;
    for (Reframe r : DeliverRules::reframeCases()) choices.emplace_back(DeliverRules::reframeLabel(r), DeliverRules::reframeLabel(r));
    return choices;
}

}  // namespace

DeliverWorkspace::DeliverWorkspace(EditorModel& m, RenderQueue& queue, QWidget* parent)
    : QWidget(parent), m_(m), bindings_(m, queue, choices_) {
    auto* columns = new QHBoxLayout(this);
    followLayoutPoints(this, columns, 10, {0, 0, 0, 4});

    auto* left = new GlassPanel(18, 12, new QWidget, this);
    left_ = left;
    QWidget* body = left->content();
    auto* stack = new QVBoxLayout(body);
    followLayoutPoints(body, stack, 10, {});

    title_ = new PanelTitle(QString(), QStringLiteral("paperplane"), body);
    stack->addWidget(title_);
    sequenceLine_ = new ColoredText(QString(), TextStyle{11, QFont::Normal, TextStyle::Design::monospaced, 0}, dim,
                                    false, body);
    stack->addWidget(sequenceLine_);

    grid_ = new PresetGrid(ExportPreset::all(), body);
    // A card click replaces the preset and its reframe through the bindings, then refreshes so the
    // highlight and the shape row follow.
    connect(grid_, &PresetGrid::picked, this, [this](const ExportPreset& preset) {
        bindings_.choose(preset);
        refresh();
    });
    stack->addWidget(grid_);

    const TextStyle rowStyle{11, QFont::Normal, TextStyle::Design::rounded, 0};
    shapeRow_ = new QWidget(body);
    auto* shape = new QHBoxLayout(shapeRow_);
    followLayoutPoints(shapeRow_, shape, 14, {});
    sameShape_ = new ColoredText(DeliverRules::sameShapeText, rowStyle, dim, false, shapeRow_);
    reframe_ = new PopUpPicker(QStringLiteral("Reframe"), rowStyle, reframeChoices(), PopUpPicker::Look::bezel, shapeRow_);
    burn_ = new CheckToggle(QStringLiteral("Burn in captions"), rowStyle, shapeRow_);
    connect(reframe_, &PopUpPicker::chosen, this, [this](const QString& label) {
        // The picker reports only a label; every case with that label is applied, so distinct
        // labels keep this to one match.
        for (Reframe r : DeliverRules::reframeCases())
            if (DeliverRules::reframeLabel(r) == label) bindings_.setReframe(r);
        // Refresh runs even when no label matched, which puts the picker back to the reframe held
        // in choices_.
        refresh();
    });
    connect(burn_, &CheckToggle::edited, this, [this](bool on) {
        // The value is stored whether or not the sequence has captions; burnEnabled only gates
        // clicks.
        bindings_.setBurn(on);
        refresh();
    });
    shape->addWidget(sameShape_);
    shape->addWidget(reframe_);
    shape->addWidget(burn_);
    shape->addStretch(1);
    stack->addWidget(shapeRow_);

    auto* buttons = new QHBoxLayout;
    followLayoutPoints(body, buttons, 8, {});
    add_ = new PillButton(QStringLiteral("Add to Render Queue"), QStringLiteral("list.bullet.rectangle"), false,
                          DeliverBindings::addHelp, [this] { bindings_.addToQueue(); }, body);
    exportNow_ = new PillButton(QStringLiteral("Export Now"), QStringLiteral("paperplane.fill"), true,
                                DeliverBindings::exportNowHelp, [this] { bindings_.exportNow(); }, body);
    buttons->addWidget(add_);
    buttons->addWidget(exportNow_);
    buttons->addStretch(1);
    stack->addLayout(buttons);

    note_ = new ColoredText(DeliverRules::note, TextStyle{10.5, QFont::Normal, TextStyle::Design::rounded, 0}, dim,
                            true, body);
    stack->addWidget(note_);
    stack->addStretch(1);
    columns->addWidget(left, 1);

    // The queue panel shares the same bindings_ as the left panel.
    queuePanel_ = new RenderQueuePanel(queue, bindings_, this);
    columns->addWidget(queuePanel_, 0);

    connect(&m_, &EditorModel::projectChanged, this, &DeliverWorkspace::refresh);
    // Fills every widget once at construction; later updates arrive through projectChanged and the
    // edit handlers.
    refresh();
}

void DeliverWorkspace::refresh() {
    // Runs first so that a newly active sequence can reset choices_ before any widget reads it.
    bindings_.followActiveSequence();
    const OrvSequence& seq = m_.project().active();
    title_->setText(DeliverRules::title(seq));
    sequenceLine_->setText(DeliverRules::sequenceLine(seq));
    // Cards are matched by preset id, so exactly the chosen preset's card is highlighted.
    for (PresetCard* card : grid_->cards()) card->setChosen(choices_.isChosen(card->preset()));
    const DeliverRules::ShapeRow row = DeliverRules::shapeRow(choices_.preset, seq);
    shapeRow_->setVisible(row != DeliverRules::ShapeRow::none);
    sameShape_->setVisible(row == DeliverRules::ShapeRow::sameShapeText);
    reframe_->setVisible(row == DeliverRules::ShapeRow::reframePicker);
    // The picker's value is set even while it is hidden, so it is already current when a different
    // preset shows it again.
    reframe_->setValue(DeliverRules::reframeLabel(choices_.reframe));
    burn_->setOn(choices_.burn);
    // Only enabling depends on captions; the checked state comes from choices_ either way.
    burn_->setEnabled(DeliverRules::burnEnabled(seq));
}

}  // namespace orv

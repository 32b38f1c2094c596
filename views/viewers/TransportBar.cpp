/*
 * Builds a viewer's row of transport buttons from the shared Transport::buttons table and turns
 * each click into controller calls for one side. buttons_ holds the buttons in the same order as
 * the table, so button() finds an action's button by its index in the table. After each click, and
 * on the side's change signals, refresh re-reads whether the side is playing and updates the
 * play/stop button.
 */
#include "views/viewers/TransportBar.h"

#include <QHBoxLayout>

#include <cmath>

#include "chromekit/ChromeZoom.h"
#include "editor/EditorModel.h"
#include "widgets/OrbButton.h"

namespace orv {

TransportBar::TransportBar(EditorModel& model, bool source, QWidget* parent)
    : QWidget(parent), model_(model), source_(source) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setAlignment(Qt::AlignVCenter);
    followLayoutPoints(this, row, spacingPt, {});
    const auto& table = Transport::buttons();
    for (std::size_t i = 0; i < table.size(); ++i) {
        const TransportButton& b = table[i];
        // One expanding spacer goes in where the afterSpacer entries begin. It goes before the
        // first flagged entry whose predecessor is not flagged.
        if (b.afterSpacer && !table[i - 1].afterSpacer) {
            auto* spacer = new QWidget(this);
            spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            followChromeZoom(spacer, [spacer](double z) {
                // The minimum width follows the zoom and rounds up. For example, 4 pt at zoom 1.25
                // gives ceil(5.0) = 5 and at zoom 1.1 gives ceil(4.4) = 5.
                spacer->setMinimumWidth(static_cast<int>(std::ceil(minimumSpacerPt * z)));
            });
            row->addWidget(spacer, 1);
        }
        const TransportAction action = b.action;
        buttons_[i] = new OrbButton(b.symbol, b.size, false, std::nullopt, b.help, [this, action] {
            run(model_, source_, action);
            // Refreshing after the click catches play-state changes that raise none of the
            // connected signals.
            refresh();
        }, this);
        row->addWidget(buttons_[i], 0, Qt::AlignVCenter);
    }
    if (source_) {
        // The Source side has no play-rate signal of its own, so playhead and item changes stand
        // in for it.
        connect(&model_, &EditorModel::sourcePlayheadChanged, this, &TransportBar::refresh);
        connect(&model_, &EditorModel::sourceMediaIDChanged, this, &TransportBar::refresh);
    } else {
        connect(&model_, &EditorModel::playRateChanged, this, &TransportBar::refresh);
    }
    refresh();
}

OrbButton* TransportBar::button(TransportAction action) const {
    const auto& table = Transport::buttons();
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i].action == action) return buttons_[i];
    return nullptr;
}

bool TransportBar::playing() const {
    // The Source side reads the player's live rate; the Program side reads the controller's
    // published rate. Any nonzero rate, forward or backward, counts as playing.
    return source_ ? model_.sourcePlayer().rate() != 0 : model_.playRate() != 0;
}

void TransportBar::refresh() {
    OrbButton* playStop = button(TransportAction::playStop);
    const bool on = playing();
    playStop->setSymbol(Transport::playStopSymbol(on));
    playStop->setOn(on);
}

void TransportBar::run(EditorModel& model, bool source, TransportAction action) {
    // Run before each non-"go to" action, so a step, JKL key or mark lands on this side even when
    // the other viewer had the focus.
    const auto focus = [&] { model.setFocus(source ? ViewerFocus::source : ViewerFocus::program); };
    switch (action) {
    case TransportAction::goToStart:
        // The playhead actions give their side the focus themselves.
        if (source) model.setSourcePlayhead(0);
        else model.setPlayhead(0);
        return;
    case TransportAction::goToEnd:
        if (source) model.setSourcePlayhead(Transport::sourceEndFrame);
        else model.setPlayhead(model.project().active().duration());
        return;
    case TransportAction::frameBack: focus(); model.step(-1); return;
    case TransportAction::playBackward: focus(); model.jkl(U'j'); return;
    case TransportAction::playStop: focus(); model.togglePlay(); return;
    case TransportAction::playForward: focus(); model.jkl(U'l'); return;
    case TransportAction::frameForward: focus(); model.step(1); return;
    case TransportAction::markIn: focus(); model.markInPoint(); return;
    case TransportAction::markOut: focus(); model.markOutPoint(); return;
    case TransportAction::clearMarks: focus(); model.clearMarks(); return;
    }
}

}  // namespace orv

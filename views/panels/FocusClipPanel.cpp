/*
 * Implements the shared one-clip panel, which shows either the empty-state hint or one
 * subclass-made page tied to the shown clip id. refresh rebuilds the page only for a new clip or a
 * stale page, and it always calls showValues. focusMoved runs refresh only when the focus clip
 * appears, disappears or changes id.
 */
#include "views/panels/FocusClipPanel.h"

#include <QBoxLayout>

#include "editor/EditorModel.h"
#include "views/panels/PanelKit.h"
#include "widgets/ThemedLabel.h"

namespace orv {

FocusClipPanel::FocusClipPanel(EditorModel& m, const QString& emptyText, bool wrap, QWidget* parent)
    : GlassPanel(18, 10, new QWidget, parent), m_(m) {
    pointsLayout(content(), Qt::Vertical, 0);
    emptyState_ = new QWidget(content());
    QBoxLayout* column = pointsLayout(emptyState_, Qt::Vertical, 0);
    empty_ = new ThemedLabel(emptyText, tapaint::TextStyle{12, QFont::Normal, tapaint::TextStyle::Design::rounded, 0},
                             ThemeRole::dim, emptyState_);
    empty_->setWrapping(wrap);
    empty_->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    column->addStretch(1);
    column->addWidget(empty_);
    column->addStretch(1);
    content()->layout()->addWidget(emptyState_);

    connect(&m_, &EditorModel::projectChanged, this, &FocusClipPanel::refresh);
    connect(&m_, &EditorModel::selectionChanged, this, &FocusClipPanel::focusMoved);
    connect(&m_, &EditorModel::playheadChanged, this, &FocusClipPanel::focusMoved);
}

void FocusClipPanel::focusMoved() {
    const std::optional<Clip> clip = focus();
    // Refreshes when a focus clip appears or disappears, or when its id differs from the shown
    // one.
    if (clip.has_value() != shown_.has_value() || (clip && clip->id != *shown_)) refresh();
}

void FocusClipPanel::refresh() {
    const std::optional<Clip> clip = focus();
    if (!clip) {
        if (page_) {
            delete page_;
            page_ = nullptr;
            // Called after the delete so the subclass can drop its pointers into the freed page.
            pageDropped();
        }
        shown_.reset();
        emptyState_->show();
        return;
    }
    if (!page_ || clip->id != shown_ || pageStale(*clip)) {
        QWidget* previous = page_;
        // The new page is added before the old one is deleted, and the old one is deleted
        // immediately rather than later.
        page_ = makePage(*clip);
        content()->layout()->addWidget(page_);
        delete previous;
        shown_ = clip->id;
        emptyState_->hide();
    }
    // Runs on every refresh, including one that kept the page, so live values follow each project
    // change.
    showValues(*clip);
}

}  // namespace orv

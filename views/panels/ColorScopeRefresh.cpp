/*
 * Remembers the playhead and the project last seen and reacts to the model's change signals only
 * when the new value differs. While active, it hands a delayed measurement to the model's
 * scheduler. appeared() measures at once, whatever the active flag says.
 */
#include "views/panels/ColorScopeRefresh.h"

#include "editor/EditorModel.h"

namespace orv {

ColorScopeRefresh::ColorScopeRefresh(EditorModel& m, QObject* parent, Measure measure)
    : QObject(parent),
      m_(&m),
      measure_(measure ? std::move(measure) : Measure([](EditorModel& model) { model.updateScopes(); })),
      playhead_(m.playhead()),
      project_(m.project()) {
    connect(&m, &EditorModel::playheadChanged, this, &ColorScopeRefresh::playheadMoved);
    connect(&m, &EditorModel::projectChanged, this, &ColorScopeRefresh::projectChanged);
}

void ColorScopeRefresh::appeared() {
    if (m_) measure_(*m_);
}

void ColorScopeRefresh::playheadMoved() {
    if (!m_ || m_->playhead() == playhead_) return;
    playhead_ = m_->playhead();
    if (active_ && m_->playRate() == 0) measureLater(playheadDelaySeconds);
}

void ColorScopeRefresh::projectChanged() {
    if (!m_ || m_->project() == project_) return;
    project_ = m_->project();
    if (active_) measureLater(projectDelaySeconds);
}

void ColorScopeRefresh::measureLater(double seconds) {
    QPointer<EditorModel> model = m_;
    // The closure copies the measure function and a guarded model pointer, and captures no `this`,
    // so it can still run after this object is destroyed.
    m_->scheduler().after(seconds, [model, measure = measure_] {
        if (model) measure(*model);
    });
}

}  // namespace orv

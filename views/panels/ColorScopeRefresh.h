#pragma once
// Keeps the COLOR workspace's scopes current: asks the controller to measure
// the program picture at once when the workspace comes on screen, 0.12 s
// after every change of the playhead made while playback is stopped, and
// 0.45 s after every change of the project value. Nothing is cancelled or
// merged: each change schedules its own measurement on the controller's
// scheduler, which runs even when the workspace is gone by then (the
// controller measures only in the COLOR workspace). A write that leaves the
// playhead or the project equal schedules nothing.
// Main thread (the controller's); the controller outlives nothing here: a
// measurement due after it is gone is skipped.
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>

#include "model/Project.h"

namespace orv {

class EditorModel;

class ColorScopeRefresh : public QObject {
    Q_OBJECT
public:
    static constexpr double playheadDelaySeconds = 0.12;
    static constexpr double projectDelaySeconds = 0.45;

    // How a measurement is taken; EditorModel::updateScopes unless a test counts them.
    using Measure = std::function<void(EditorModel&)>;

    explicit ColorScopeRefresh(EditorModel& m, QObject* parent = nullptr, Measure measure = {});

    // The workspace came on screen: measure now.
    void appeared();
    // While inactive (the workspace hidden) changes schedule nothing; on by default.
    void setActive(bool active) { active_ = active; }
    bool active() const { return active_; }

private:
    void playheadMoved();
    void projectChanged();
    void measureLater(double seconds);

    QPointer<EditorModel> m_;
    Measure measure_;
    std::int64_t playhead_;
    Project project_;
    bool active_ = true;
};

}  // namespace orv

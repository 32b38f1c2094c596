#pragma once
// What the delivery panel's controls do, as a plain object over the editor
// controller, the render queue and the panel's choices: the card clicks, the
// two export buttons (which hand the choices to the controller exactly as
// they stand), the queue's Start and Clear Finished, and each job row's
// Cancel and reveal. The widgets only show and forward.
// Main thread; the controller, the queue and the choices outlive it.
#include <QString>

#include <optional>

#include "model/Uuid.h"
#include "views/panels/DeliverRules.h"

namespace orv {

class EditorModel;
class RenderJob;
class RenderQueue;

class DeliverBindings {
public:
    DeliverBindings(EditorModel& m, RenderQueue& queue, DeliverChoices& choices)
        : m_(m), queue_(queue), choices_(choices) {}

    const DeliverChoices& choices() const { return choices_; }
    void choose(const ExportPreset& preset);
    void setReframe(Reframe reframe);
    void setBurn(bool on);
    // When the active sequence is not the one last followed (always on the
    // first call), the burn-in choice starts again from that sequence's
    // "Burn into the picture" (captionStyle.burnIn), so the export holds the
    // captions the viewer shows; the user may still change it. True when it did.
    bool followActiveSequence();

    // "Add to Render Queue" (startNow off) and "Export Now" (on): the
    // controller asks where to save and queues the job.
    void addToQueue();
    void exportNow();
    inline static const QString addHelp = QStringLiteral("Choose where to save, then queue it");
    inline static const QString exportNowHelp = QStringLiteral("Choose where to save and start right away");

    // "Start": runs the queue when it is idle; while it runs, nothing.
    void start();
    bool running() const;
    // "Rendering…" while the queue runs, else "Start" (prominent).
    QString startTitle() const;
    void clearFinished();

    // A waiting job is cancelled at once; a rendering one is asked to stop.
    void cancel(RenderJob& job);
    // Shows the finished file in the file manager, through the controller's host.
    void reveal(const RenderJob& job);

private:
    void queueExport(bool startNow);
    EditorModel& m_;
    RenderQueue& queue_;
    DeliverChoices& choices_;
    std::optional<Uuid> followed_;  // the sequence the burn-in choice was last taken from
};

}  // namespace orv

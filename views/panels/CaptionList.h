#pragma once
// CaptionList: the CAPTIONS workspace's panel: a glass panel (radius 18,
// padding 10) holding, 8 pt apart, the heading "Captions" with the caption
// count; the commands Transcribe, Add, Import SRT and Export SRT; the look of
// the sequence's captions (burn-in, box behind text, size stepper); the
// lazily built rows (CaptionListView), which follow the playhead; and, while
// the sequence has no captions, the text that says how to make some. It
// keeps no state: everything shown is read from the controller again at each
// change it publishes, and every control goes through CaptionListBindings.
// Lengths in points. Main thread; the controller outlives the panel.
#include "views/panels/CaptionBindings.h"
#include "widgets/GlassPanel.h"

namespace orv {

class CaptionListView;
class CheckToggle;
class EditorModel;
class LabelledStepper;
class PillButton;
class ThemedLabel;

class CaptionList : public GlassPanel {
    Q_OBJECT
public:
    explicit CaptionList(EditorModel& m, QWidget* parent = nullptr);

    // Reads the count, the look and the empty state from the controller again.
    void refresh();

    static constexpr double widthPt = 520;

    // The parts, for tests.
    ThemedLabel* countLabel() const { return count_; }
    PillButton* transcribeButton() const { return transcribe_; }
    PillButton* addButton() const { return add_; }
    PillButton* importButton() const { return import_; }
    PillButton* exportButton() const { return export_; }
    CheckToggle* burnInToggle() const { return burnIn_; }
    CheckToggle* boxToggle() const { return box_; }
    LabelledStepper* sizeStepper() const { return size_; }
    CaptionListView* rows() const { return rows_; }
    ThemedLabel* emptyText() const { return empty_; }

private:
    EditorModel& m_;
    CaptionListBindings bindings_;
    ThemedLabel* count_ = nullptr;
    PillButton* transcribe_ = nullptr;
    PillButton* add_ = nullptr;
    PillButton* import_ = nullptr;
    PillButton* export_ = nullptr;
    CheckToggle* burnIn_ = nullptr;
    CheckToggle* box_ = nullptr;
    LabelledStepper* size_ = nullptr;
    CaptionListView* rows_ = nullptr;
    ThemedLabel* empty_ = nullptr;
};

}  // namespace orv

#pragma once
// The scopes of the current program frame:
//  ScopeView: draws one measurement (ScopeData) as a luma waveform, a
//   vectorscope or red, green and blue histograms over its whole frame, on
//   a rounded rectangle (radius 10 pt) of black at 85 % and clipped to it;
//   before the first measurement only "Pause on a frame to measure it".
//   Geometry in WaveformScope, VectorscopeGeometry and HistogramScope.
//  ScopesPanel: a glass panel (radius 18, padding 8) with the title "SCOPES",
//   the kind picker (260 pt) and a ScopeView of the controller's latest
//   measurement. The chosen kind is the panel's own state (waveform at
//   first) and never reaches the controller; the measuring is the
//   controller's (the COLOR workspace asks for it).
// Lengths in points. The controller must outlive the panel. Main thread only.
#include <QWidget>

#include <optional>

#include "chromekit/ChromeSegmented.h"
#include "engine/ScopeData.h"
#include "views/viewers/Viewers.h"
#include "widgets/GlassPanel.h"

namespace orv {

class EditorModel;

class ScopeView : public QWidget {
    Q_OBJECT
public:
    static constexpr double cornerRadius = 10;

    ScopeView(ScopeKind kind, std::optional<ScopeData> data, QWidget* parent = nullptr);

    ScopeKind kind() const { return kind_; }
    void setKind(ScopeKind kind);
    const std::optional<ScopeData>& data() const { return data_; }
    void setData(std::optional<ScopeData> data);

    // Draws `kind` of `data` over `area` (its background and clip included).
    static void paint(QPainter& p, const QRectF& area, ScopeKind kind, const std::optional<ScopeData>& data);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ScopeKind kind_;
    std::optional<ScopeData> data_;
};

class ScopesPanel : public GlassPanel {
    Q_OBJECT
public:
    static constexpr double pickerWidthPt = 260;

    explicit ScopesPanel(EditorModel& model, QWidget* parent = nullptr);

    ScopeKind kind() const { return view_->kind(); }
    ChromeSegmented<ScopeKind>* picker() const { return picker_; }
    ScopeView* view() const { return view_; }

private:
    EditorModel& model_;
    ChromeSegmented<ScopeKind>* picker_ = nullptr;
    ScopeView* view_ = nullptr;
};

}  // namespace orv

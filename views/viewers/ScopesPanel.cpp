/*
 * Draws colour measurements and hosts them in a panel. Free helpers each paint one scope kind into
 * a local frame of w×h points. ScopeView keeps a kind and an optional ScopeData, repaints only
 * when one changes, and draws through the static paint. paint fills and clips the rounded
 * background, moves the origin to the area, and draws either the no-data text or the chosen kind.
 * ScopesPanel wires its picker straight to the view's kind, and the model's scopesChanged signal
 * to the view's data.
 */
#include "views/viewers/ScopesPanel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

#include "chromekit/ChromeZoom.h"
#include "editor/EditorModel.h"
#include "widgets/PanelTitle.h"
#include "widgets/TAPaint.h"
#include "widgets/TAVOTheme.h"

namespace orv {

using namespace tapaint;

namespace {

// The scopes' signal colours, in their dark-scheme shades.
const QColor gray(142, 142, 147);
const QColor blue(10, 132, 255);
QColor red() { return OV::markerColor(1); }
QColor green() { return OV::markerColor(2); }
QColor orange() { return OV::markerColor(4); }

QColor graticule() { return white(0.12); }

void centredText(QPainter& p, const QString& text, QPointF centre, const TextStyle& style, const QColor& colour) {
    // The text is measured first so its box can be centred exactly; TextDontClip keeps a slightly
    // off measurement from cutting glyphs.
    const QSizeF size = textSize(text, style);
    p.setFont(style.font());
    p.setPen(colour);
    p.drawText(QRectF(centre - QPointF(size.width() / 2, size.height() / 2), size),
               Qt::AlignCenter | Qt::TextSingleLine | Qt::TextDontClip, text);
}

void paintWaveform(QPainter& p, double w, double h, const ScopeData& data) {
    // Five lines are drawn at 0, h/4, h/2, 3h/4 and h, each 0.5 pt thick; the last one is trimmed
    // by the background clip.
    for (int i = 0; i <= 4; ++i) p.fillRect(QRectF(0, i * h / 4, w, 0.5), graticule());
    const TextStyle scaleStyle{8, QFont::Normal, TextStyle::Design::monospaced, 0};
    p.setFont(scaleStyle.font());
    p.setPen(gray);
    for (const auto& [label, centreY] : WaveformScope::scale(h)) {
        const QSizeF size = textSize(label, scaleStyle);
        // Each label starts 10 pt from the left and is vertically centred on its y.
        p.drawText(QRectF(10, centreY - size.height() / 2, size.width(), size.height()),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip, label);
    }
    QColor trace = QColor::fromRgbF(0.4f, 1.0f, 0.5f);
    for (const ScopeCell& cell : WaveformScope::cells(data, w, h)) {
        // One colour is reused for every cell, and only its alpha changes to the cell's opacity.
        trace.setAlphaF(static_cast<float>(cell.opacity));
        p.fillRect(cell.rect, trace);
    }
}

void paintVectorscope(QPainter& p, double w, double h, const ScopeData& data) {
    const VectorscopeGeometry g = VectorscopeGeometry::of(w, h);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(graticule(), 1));
    // These are two graticule rings at the geometry's outer and inner radii.
    p.drawEllipse(g.centre, g.outerRadius(), g.outerRadius());
    p.drawEllipse(g.centre, g.innerRadius(), g.innerRadius());
    p.setPen(QPen(withOpacity(orange(), 0.5), 1));
    // The skin-tone line runs from the centre at half opacity.
    p.drawLine(g.centre, g.skinToneEnd());
    p.setPen(Qt::NoPen);
    for (const ScopeCell& cell : g.cells(data))
        p.fillRect(cell.rect, QColor::fromHsvF(static_cast<float>(cell.hue), 0.6f, 1.0f, static_cast<float>(cell.opacity)));
    const TextStyle labelStyle{8, QFont::Bold, TextStyle::Design::rounded, 0};
    for (const auto& [label, degrees] : VectorscopeGeometry::targets())
        centredText(p, label, g.labelCentre(degrees), labelStyle, gray);
}

void paintHistogram(QPainter& p, double w, double h, const ScopeData& data) {
    const std::pair<const std::vector<std::uint32_t>*, QColor> channels[] = {
        {&data.histR, red()}, {&data.histG, green()}, {&data.histB, blue}};
    for (const auto& [counts, colour] : channels)
        p.fillPath(HistogramScope::path(*counts, w, h), withOpacity(colour, 0.4));
}

}  // namespace

// ---- ScopeView ----

ScopeView::ScopeView(ScopeKind kind, std::optional<ScopeData> data, QWidget* parent)
    : QWidget(parent), kind_(kind), data_(std::move(data)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void ScopeView::setKind(ScopeKind kind) {
    // An unchanged kind does not trigger a repaint.
    if (kind == kind_) return;
    kind_ = kind;
    update();
}

void ScopeView::setData(std::optional<ScopeData> data) {
    // This compares the whole optional, so equal data or two empty values skip the repaint.
    if (data == data_) return;
    data_ = std::move(data);
    update();
}

QSize ScopeView::sizeHint() const { return zoomedSize(this, {300, 200}); }

QSize ScopeView::minimumSizeHint() const { return zoomedSize(this, {60, 40}); }

void ScopeView::paint(QPainter& p, const QRectF& area, ScopeKind kind, const std::optional<ScopeData>& data) {
    // save and restore keep the clip and translation from reaching the caller's painter.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath background = shape(area, cornerRadius);
    p.fillPath(background, black(0.85));
    // Everything after this, traces included, is clipped to the rounded background.
    p.setClipPath(background, Qt::IntersectClip);
    p.translate(area.topLeft());
    const double w = area.width();
    const double h = area.height();
    if (!data) {
        centredText(p, ViewerTexts::noScopeData, QPointF(w / 2, h / 2),
                    TextStyle{11, QFont::Normal, TextStyle::Design::rounded, 0}, gray);
    } else {
        switch (kind) {
        case ScopeKind::waveform: paintWaveform(p, w, h, *data); break;
        case ScopeKind::vector: paintVectorscope(p, w, h, *data); break;
        case ScopeKind::histogram: paintHistogram(p, w, h, *data); break;
        }
    }
    p.restore();
}

void ScopeView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The area is given in points, so every scope is laid out in points.
    paint(p, paintInPoints(p, this), kind_, data_);
}

// ---- ScopesPanel ----

ScopesPanel::ScopesPanel(EditorModel& model, QWidget* parent)
    : GlassPanel(18, 8, new QWidget, parent), model_(model) {
    QWidget* body = content();
    auto* column = new QVBoxLayout(body);
    followLayoutPoints(body, column, 6, {});
    auto* title = new QHBoxLayout;
    followLayoutPoints(body, title, 8, {});
    title->addWidget(new PanelTitle(QStringLiteral("Scopes"), QStringLiteral("waveform.path.ecg"), body), 1);
    std::vector<ChromeSegmented<ScopeKind>::Option> options;
    for (const ScopeKind kind : scopeKinds) options.emplace_back(kind, scopeKindText(kind));
    picker_ = new ChromeSegmented<ScopeKind>(ScopeKind::waveform, std::move(options), body);
    // The picker's pixel width follows the chrome zoom: at 1.5 it is lround(260 × 1.5) = 390 px.
    followChromeZoom(picker_, [picker = picker_](double z) {
        picker->setFixedWidth(static_cast<int>(std::lround(pickerWidthPt * z)));
    });
    title->addWidget(picker_, 0, Qt::AlignVCenter);
    column->addLayout(title);
    // The view starts with the model's current measurement, which may be empty.
    view_ = new ScopeView(ScopeKind::waveform, model_.scopes(), body);
    column->addWidget(view_, 1);
    // The chosen kind goes only to the view, never to the model.
    picker_->onSelect = [this](const ScopeKind& kind) { view_->setKind(kind); };
    connect(&model_, &EditorModel::scopesChanged, this, [this] { view_->setData(model_.scopes()); });
}

}  // namespace orv

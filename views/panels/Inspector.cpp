/*
 * Builds the EDIT Inspector: a scrolling InspectorBody for the controller's focus clip, or a
 * centred hint when there is none. InspectorBody creates only the control groups (title, colour,
 * picture, speed) that its Layout enables, and each control reads and writes through
 * InspectorBindings keyed by the clip id. Inspector compares the wanted Layout with the current
 * body's. An equal Layout only refreshes the values, while a different one replaces the body,
 * keeping the scroll offset when the clip is the same. Selection and playhead changes cause a
 * rebuild only when the focus clip id changes.
 */
#include "views/panels/Inspector.h"

#include <QHBoxLayout>
#include <QScrollBar>
#include <QVBoxLayout>

#include "chromekit/ChromeSegmented.h"
#include "chromekit/ChromeZoom.h"
#include "editor/EditorModel.h"
#include "views/panels/InspectorControls.h"
#include "views/panels/SpeedEditor.h"
#include "views/panels/TitleEditor.h"
#include "views/panels/TransitionEditor.h"
#include "widgets/GlassPanel.h"
#include "widgets/PanelTitle.h"
#include "widgets/PillButton.h"
#include "widgets/SliderRow.h"
#include "widgets/TAScrollArea.h"
#include "widgets/TAVOKitHost.h"
#include "widgets/ThemedLabel.h"

namespace orv {

namespace {

namespace B = InspectorBindings;
using Design = tapaint::TextStyle::Design;

const tapaint::TextStyle nameStyle{13, QFont::Bold, Design::rounded, 0};
const tapaint::TextStyle timingStyle{10, QFont::Normal, Design::monospaced, 0};
const tapaint::TextStyle colorStyle{11, QFont::DemiBold, Design::rounded, 0};
const tapaint::TextStyle toggleStyle{11, QFont::Normal, Design::rounded, 0};
const tapaint::TextStyle pipLabelStyle{11, QFont::DemiBold, Design::rounded, 0};
const tapaint::TextStyle hintStyle{11, QFont::Normal, Design::rounded, 0};

// The fixed width, in points, of the Fit/Fill segmented picker.
constexpr double fitPickerWidthPt = 190;
// The empty room, in points, kept to the right of the body inside the scroll area.
constexpr double trailingRoomPt = 4;

QColor themeText() { return TAVOKitHost::theme().text; }
QColor themeDim() { return TAVOKitHost::theme().dim; }

// A section heading with 6 pt of room above it.
QWidget* section(const QString& title, const QString& symbol) { return withRoomAbove(new PanelTitle(title, symbol), 6); }

SliderRow* sliderRow(EditorModel& m, const Uuid& id, const B::Slider& s) {
    // The value-text kind is copied into the formatter lambda, so the lambda does not refer to `s`
    // after this call returns.
    const B::ValueText text = s.text;
    return new SliderRow(s.title, B::sliderBinding(m, id, s), s.lower, s.upper, std::nullopt,
                         [text](double v) { return B::valueText(text, v); }, s.reset);
}

}  // namespace

// ---- InspectorBody ----

InspectorBody::Layout InspectorBody::layoutFor(const EditorModel& m, const Clip& c) {
    const OrvSequence& s = m.project().active();
    // Any change to the clip id, the groups, the sequence size or the rate makes a different
    // Layout, and a different Layout rebuilds the body.
    return {c.id, B::groupsFor(s, c), s.width, s.height, s.rate};
}

InspectorBody::InspectorBody(EditorModel& m, Clip c, QWidget* parent)
    : QWidget(parent), m_(m), c_(std::move(c)), layout_(layoutFor(m, c_)) {
    auto* column = new QVBoxLayout(this);
    followLayoutPoints(this, column, 8, {});

    auto* header = new QWidget;
    auto* lines = new QVBoxLayout(header);
    followLayoutPoints(header, lines, 2, {});
    name_ = new ElidedLabel(QString(), nameStyle, &themeText);
    timing_ = new ElidedLabel(QString(), timingStyle, &themeDim);
    sourceIn_ = new ElidedLabel(QString(), timingStyle, &themeDim);
    lines->addWidget(name_);
    lines->addWidget(timing_);
    lines->addWidget(sourceIn_);
    column->addWidget(header);

    if (layout_.groups.title) {
        // Dereferences titleSpec() directly, so the title group must be on only for clips whose
        // source has a title spec.
        title_ = new TitleEditor(m_, c_, *c_.source.titleSpec());
        column->addWidget(title_);
    }
    if (layout_.groups.color) {
        color_ = new ColorWell(QStringLiteral("Color"), colorStyle, false);
        connect(color_, &ColorWell::picked, this, [this](std::optional<RGBA> picked) {
            // The optional colour from the well is passed straight to the binding.
            B::setClipColor(m_, c_.id, picked);
        });
        column->addWidget(color_, 0, Qt::AlignLeft);
    }
    if (layout_.groups.picture) {
        picture_ = makePictureControls();
        column->addWidget(picture_);
    }
    if (layout_.groups.speed) {
        speed_ = new SpeedEditor(m_, c_);
        column->addWidget(speed_);
    }
    column->addStretch(1);
    // Fills the header and every control from the clip once, right after building them.
    refresh(c_);
}

QWidget* InspectorBody::makePictureControls() {
    const Uuid id = c_.id;
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    followLayoutPoints(box, column, 8, {});

    column->addWidget(section(QStringLiteral("Transform"), QStringLiteral("move.3d")));
    // Transform slider ranges depend on the sequence size, which is one reason the size is part of
    // Layout.
    for (const B::Slider& s : B::transformSliders(layout_.width, layout_.height)) {
        sliders_.push_back(sliderRow(m_, id, s));
        column->addWidget(sliders_.back());
    }

    auto* fitRow = new QHBoxLayout;
    followLayoutPoints(box, fitRow, 8, {});
    std::vector<ChromeSegmented<FitMode>::Option> modes;
    for (FitMode mode : allCases<FitMode>()) modes.emplace_back(mode, QString::fromLatin1(text(mode).data(), static_cast<qsizetype>(text(mode).size())));
    // Starts on fit; the refresh at the end of construction sets the clip's real mode.
    fit_ = new ChromeSegmented<FitMode>(FitMode::fit, modes);
    setFixedPoints(fit_, fitPickerWidthPt, -1);
    fit_->onSelect = [this, id](const FitMode& mode) {
        Binding<FitMode> fit = B::fit(m_, id);
        // The picker is set from the binding's value after the write, so it shows whatever the
        // model actually kept.
        fit.set(mode);
        fit_->setSelection(fit.get());
    };
    flip_ = new CheckToggle(QStringLiteral("Flip"), toggleStyle);
    connect(flip_, &CheckToggle::edited, this, [this, id](bool on) {
        Binding<bool> flip = B::flip(m_, id);
        flip.set(on);
        // Read back after the write, for the same reason as the fit picker.
        flip_->setOn(flip.get());
    });
    fitRow->addWidget(fit_, 0, Qt::AlignVCenter);
    fitRow->addWidget(flip_, 0, Qt::AlignVCenter);
    fitRow->addStretch(1);
    column->addLayout(fitRow);

    auto* pipRow = new QHBoxLayout;
    followLayoutPoints(box, pipRow, 5, {});
    pipRow->addWidget(new ThemedLabel(QStringLiteral("Picture-in-picture"), pipLabelStyle, ThemeRole::dim), 0,
                      Qt::AlignVCenter);
    // The corner index is captured by value, so each button places the clip in its own corner.
    for (int corner = 0; corner < B::cornerTitles.size(); ++corner) {
        corners_.push_back(new PillButton(B::cornerTitles[corner], QString(), false,
                                          QStringLiteral("Small picture in a corner"),
                                          [this, id, corner] { B::placeInCorner(m_, id, corner); }));
        pipRow->addWidget(corners_.back(), 0, Qt::AlignVCenter);
    }
    full_ = new PillButton(QStringLiteral("Full"), QString(), false, QStringLiteral("Back to full frame"),
                           [this, id] { B::resetTransform(m_, id); });
    pipRow->addWidget(full_, 0, Qt::AlignVCenter);
    pipRow->addStretch(1);
    column->addLayout(pipRow);

    column->addWidget(section(QStringLiteral("Crop"), QStringLiteral("crop")));
    for (const B::Slider& s : B::cropSliders()) {
        sliders_.push_back(sliderRow(m_, id, s));
        column->addWidget(sliders_.back());
    }

    column->addWidget(
        section(QStringLiteral("Ken Burns (slow pan and zoom)"), QStringLiteral("arrow.up.left.and.arrow.down.right")));
    kenBurns_ = new CheckToggle(QStringLiteral("Pan and zoom across the clip"), toggleStyle);
    connect(kenBurns_, &CheckToggle::edited, this, [this, id](bool on) {
        Binding<bool> kenBurns = B::kenBurns(m_, id);
        kenBurns.set(on);
        kenBurns_->setOn(kenBurns.get());
    });
    column->addWidget(kenBurns_, 0, Qt::AlignLeft);
    for (const B::Slider& s : B::kenBurnsSliders(layout_.width, layout_.height)) {
        kenBurnsRows_.push_back(sliderRow(m_, id, s));
        // Ken Burns rows are kept in both lists: sliders_ for refreshing and lookup by title, and
        // kenBurnsRows_ for showing or hiding them.
        sliders_.push_back(kenBurnsRows_.back());
        column->addWidget(kenBurnsRows_.back());
    }

    transition_ = new TransitionEditor(m_, c_);
    column->addWidget(transition_);
    return box;
}

Binding<double> InspectorBody::b(const std::string& label, double Transform::*path) {
    // Binds one double member of Transform, chosen by pointer-to-member and labelled with `label`,
    // for this body's clip.
    return B::field(m_, c_.id, label, path);
}

Binding<double> InspectorBody::kb(double KenBurns::*path) { return B::kenBurnsField(m_, c_.id, path); }

bool InspectorBody::isVideo() const { return B::isVideo(m_.project().active(), c_.id); }

SliderRow* InspectorBody::slider(const QString& title) const {
    // A linear search that returns the first row with that title, or nullptr when none matches.
    for (SliderRow* row : sliders_)
        if (row->title() == title) return row;
    return nullptr;
}

void InspectorBody::refresh(const Clip& c) {
    // Stores the new copy of the clip first, because the bindings and sub-editors below read c_.
    c_ = c;
    const B::Header h = B::header(c_, m_.project().active().rate);
    name_->setText(h.name);
    timing_->setText(h.timing);
    sourceIn_->setText(h.sourceIn.value_or(QString()));
    // The source-in line is hidden when the header has no source-in text.
    sourceIn_->setVisible(h.sourceIn.has_value());
    if (title_) {
        // The title editor updates only while the clip still carries a title spec.
        if (const TitleSpec* spec = c_.source.titleSpec()) title_->refresh(c_, *spec);
    }
    if (color_) {
        if (const RGBA* rgba = c_.source.colorValue()) color_->setColor(toQColor(*rgba, true));
    }
    if (picture_) {
        for (SliderRow* row : sliders_) row->refresh();
        fit_->setSelection(B::fit(m_, c_.id).get());
        flip_->setOn(B::flip(m_, c_.id).get());
        const bool kenBurnsOn = B::kenBurns(m_, c_.id).get();
        kenBurns_->setOn(kenBurnsOn);
        // Ken Burns sliders show only while Ken Burns is on.
        for (SliderRow* row : kenBurnsRows_) row->setVisible(kenBurnsOn);
        transition_->refresh(c_);
    }
    if (speed_) speed_->refresh(c_);
}

// ---- Inspector ----

Inspector::Inspector(EditorModel& m, QWidget* parent) : QWidget(parent), m_(m) {
    setAccessibleName(QStringLiteral("Inspector"));
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    followLayoutPoints(content, column, 6, {});
    column->addWidget(new PanelTitle(QStringLiteral("Inspector"), QStringLiteral("slider.horizontal.3")));

    scroll_ = new TAScrollArea(Qt::Vertical, new QWidget);
    column->addWidget(scroll_, 1);

    hintBox_ = new QWidget;
    auto* hintColumn = new QVBoxLayout(hintBox_);
    followLayoutPoints(hintBox_, hintColumn, 0, {});
    hint_ = new ThemedLabel(B::hint, hintStyle, ThemeRole::dim);
    hint_->setWrapping(true);
    hint_->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    hint_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    hintColumn->addStretch(1);
    hintColumn->addWidget(hint_);
    hintColumn->addStretch(1);
    column->addWidget(hintBox_, 1);

    auto* fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(new GlassPanel(radiusPt, paddingPt, content));
    followChromeTheme(this);

    connect(&m_, &EditorModel::projectChanged, this, &Inspector::refresh);
    connect(&m_, &EditorModel::selectionChanged, this, &Inspector::focusMayHaveChanged);
    connect(&m_, &EditorModel::playheadChanged, this, &Inspector::focusMayHaveChanged);
    refresh();
}

void Inspector::focusMayHaveChanged() {
    // The project is unchanged: only another focus clip needs a new look.
    const std::optional<Clip> focus = m_.focusClip();
    // Same body clip means nothing to redo: the values change only through projectChanged.
    if (body_ && focus && focus->id == body_->layout().clipID) return;
    refresh();
}

void Inspector::refresh() {
    const std::optional<Clip> focus = m_.focusClip();
    if (!focus) {
        if (body_) {
            // The old body may be the sender of this change: delete it once its handler returns.
            QWidget* old = scroll_->takeWidget();
            old->hide();
            old->deleteLater();
            // Leaves an empty widget in the scroll area in place of the old body.
            scroll_->setContent(new QWidget);
            body_ = nullptr;
        }
        scroll_->hide();
        hintBox_->show();
        return;
    }
    hintBox_->hide();
    scroll_->show();
    const InspectorBody::Layout wanted = InspectorBody::layoutFor(m_, *focus);
    // An equal Layout keeps the existing widgets and only updates their values.
    if (body_ && body_->layout() == wanted) {
        body_->refresh(*focus);
        return;
    }
    const bool sameClip = body_ && body_->layout().clipID == wanted.clipID;
    // Both values are captured before the old body is taken out of the scroll area.
    const int scrolled = scroll_->verticalScrollBar()->value();
    QWidget* old = scroll_->takeWidget();
    if (old) {
        old->hide();
        // Deferred for the same reason as above: the old body may still be running the handler
        // that caused this change.
        old->deleteLater();
    }
    body_ = new InspectorBody(m_, *focus);
    auto* holder = new QWidget;
    auto* room = new QHBoxLayout(holder);
    // The right margin adds trailingRoomPt beside the body.
    followLayoutPoints(holder, room, 0, QMarginsF(0, 0, trailingRoomPt, 0));
    room->addWidget(body_);
    scroll_->setContent(holder);
    // A rebuild for the same clip, such as after a group change, keeps the scroll position; a new
    // clip starts at the top.
    scroll_->verticalScrollBar()->setValue(sameClip ? scrolled : 0);
}

}  // namespace orv

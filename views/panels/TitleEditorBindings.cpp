/*
 * Turns each title control into one EditorModel::updateClip with rebuild on, all through set. set
 * edits a copy of the clip's current title and stores it back as a new title source. Text, second
 * line, size and both colours pass true for coalesce; style, font, bar and shadow pass false. The
 * text and second line share the undo name "Title Text".
 */
#include "views/panels/TitleEditorBindings.h"

#include <QFontDatabase>

#include <algorithm>

#include "editor/EditorModel.h"

namespace orv::TitleEditorBindings {

void set(EditorModel& m, const Uuid& clipID, const std::string& undoName, bool coalesce,
         const std::function<void(TitleSpec&)>& change) {
    // The fourth argument, rebuild, is true for every title edit.
    m.updateClip(clipID, undoName, coalesce, true, [&](Clip& c) {
        const TitleSpec* current = c.source.titleSpec();
        // A source that is no longer a title is left untouched.
        if (!current) return;
        TitleSpec spec = *current;
        change(spec);
        c.source = ClipSource::title(std::move(spec));
    });
}

const QStringList& families() {
    // A function-local static is built once even when two threads ask first.
    static const QStringList sorted = [] {
        QStringList names = QFontDatabase::families();
        std::sort(names.begin(), names.end(),
                  [](const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); });
        return names;
    }();
    return sorted;
}

StyleTexts textsFor(TitleStyle style) {
    // Credits get a taller editor (120 points against 44 for the other styles) and never show the
    // bar controls.
    if (style == TitleStyle::credits)
        return {QStringLiteral("Credits (blank line starts a new block; first line of a block is bold)"),
                QStringLiteral("Heading (e.g. THE END)"), 120, false};
    return {QStringLiteral("Text"), QStringLiteral("Second line"), 44, style == TitleStyle::lowerThird};
}

void setStyle(EditorModel& m, const Uuid& clipID, TitleStyle style) {
    set(m, clipID, "Title Style", false, [&](TitleSpec& t) { t.style = style; });
}

void setText(EditorModel& m, const Uuid& clipID, const std::string& text) {
    set(m, clipID, "Title Text", true, [&](TitleSpec& t) { t.text = text; });
}

void setSubtitle(EditorModel& m, const Uuid& clipID, const std::string& text) {
    set(m, clipID, "Title Text", true, [&](TitleSpec& t) { t.subtitle = text; });
}

void setFont(EditorModel& m, const Uuid& clipID, const std::string& family) {
    set(m, clipID, "Title Font", false, [&](TitleSpec& t) { t.fontName = family; });
}

void setSize(EditorModel& m, const Uuid& clipID, double points) {
    set(m, clipID, "Title Size", true, [&](TitleSpec& t) { t.size = points; });
}

void setColor(EditorModel& m, const Uuid& clipID, std::optional<RGBA> picked) {
    if (!picked) return;
    set(m, clipID, "Title Color", true, [&](TitleSpec& t) { t.color = RGBA{picked->r, picked->g, picked->b, 1}; });
}

void setBarColor(EditorModel& m, const Uuid& clipID, std::optional<RGBA> picked) {
    if (!picked) return;
    set(m, clipID, "Bar Color", true, [&](TitleSpec& t) { t.barColor = *picked; });
}

void setShowBar(EditorModel& m, const Uuid& clipID, bool on) {
    set(m, clipID, "Title Bar", false, [&](TitleSpec& t) { t.showBar = on; });
}

void setShadow(EditorModel& m, const Uuid& clipID, bool on) {
    set(m, clipID, "Title Shadow", false, [&](TitleSpec& t) { t.shadow = on; });
}

}  // namespace orv::TitleEditorBindings

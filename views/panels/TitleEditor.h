#pragma once
// TitleEditor: the Inspector's editor of a title clip's content: style,
// text, second line, font family, size, text colour, bar colour and bar
// (lower thirds only) and shadow. The controls show the TitleSpec they were
// given (refresh() gives the current one after every change of the project)
// and write through TitleEditorBindings, so each change is one named,
// undoable edit of the clip. The text and second-line fields, reached by
// Tab, ring the bed they sit on. Lengths in points. Main thread only.
#include <QWidget>

#include "model/Project.h"

class QLineEdit;
class QPlainTextEdit;

namespace orv {

class CheckToggle;
class ColorWell;
class EditorModel;
class PopUpPicker;
class SliderRow;
class ThemedLabel;
class TitleTextBed;

class TitleEditor : public QWidget {
    Q_OBJECT
public:
    TitleEditor(EditorModel& m, Clip c, TitleSpec spec, QWidget* parent = nullptr);

    // Shows `spec`, the title of the clip `c` as it is now.
    void refresh(const Clip& c, const TitleSpec& spec);

    const TitleSpec& spec() const { return spec_; }
    PopUpPicker* stylePicker() const { return style_; }
    ThemedLabel* captionLabel() const { return caption_; }
    QPlainTextEdit* textEditor() const { return text_; }
    QLineEdit* subtitleField() const { return subtitle_; }
    PopUpPicker* fontPicker() const { return font_; }
    SliderRow* sizeRow() const { return size_; }
    ColorWell* textColorWell() const { return textColor_; }
    ColorWell* barColorWell() const { return barColor_; }
    CheckToggle* barToggle() const { return bar_; }
    CheckToggle* shadowToggle() const { return shadow_; }

private:
    EditorModel& m_;
    Clip c_;
    TitleSpec spec_;
    bool refreshing_ = false;
    PopUpPicker* style_ = nullptr;
    ThemedLabel* caption_ = nullptr;
    TitleTextBed* textBox_ = nullptr;
    QPlainTextEdit* text_ = nullptr;
    QLineEdit* subtitle_ = nullptr;
    PopUpPicker* font_ = nullptr;
    SliderRow* size_ = nullptr;
    ColorWell* textColor_ = nullptr;
    ColorWell* barColor_ = nullptr;
    CheckToggle* bar_ = nullptr;
    CheckToggle* shadow_ = nullptr;
};

}  // namespace orv

/*
 * Builds the Inspector's title editor as one column of controls, each wired to a
 * TitleEditorBindings setter for the clip id held in c_. refresh() pushes a TitleSpec into every
 * control while refreshing_ is set. This matters because the multi-line editor's textChanged also
 * fires on a programmatic setPlainText, which would otherwise write the title straight back.
 * TitleTextBed wraps the two text fields in a rounded dark bed whose height the style can fix.
 */
#include "views/panels/TitleEditor.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <optional>

#include "chromekit/ChromeFocus.h"
#include "chromekit/ChromeZoom.h"
#include "editor/EditorModel.h"
#include "views/panels/InspectorControls.h"
#include "views/panels/PanelNumbers.h"
#include "views/panels/TitleEditorBindings.h"
#include "widgets/PanelTitle.h"
#include "widgets/SliderRow.h"
#include "widgets/TAVOKitHost.h"
#include "widgets/ThemedLabel.h"

namespace orv {

namespace {

using Design = tapaint::TextStyle::Design;
const tapaint::TextStyle controlStyle{11, QFont::Normal, Design::rounded, 0};
const tapaint::TextStyle captionStyle{10, QFont::Normal, Design::rounded, 0};
const tapaint::TextStyle editorStyle{12, QFont::Normal, Design::standard, 0};
const tapaint::TextStyle fieldStyle{11, QFont::Normal, Design::standard, 0};

// Reads the bytes as UTF-8 from the view's length, so no terminating zero is needed.
QString qtext(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

// The rounded, darkened bed (radius 8, black at 35 %) the title's text fields
// sit on, so an empty field reads as a field before it is clicked: as high as
// the style asks, or as its content needs.
class TitleTextBed : public QWidget {
public:
    explicit TitleTextBed(QWidget* content) {
        // A fixed vertical policy makes the bed take exactly the height that sizeHint reports.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        auto* fill = new QVBoxLayout(this);
        // Keeps 4 points of room left and right and 3 above and below between the bed's edge and
        // the field.
        followLayoutPoints(this, fill, 0, QMarginsF(4, 3, 4, 3));
        fill->addWidget(content);
        // The field reached by Tab rings its bed; the keys are its own while it has the focus.
        ChromeFocus::attach(
            this, {}, ChromeFocus::roundedOutline(8),
            TAVOKitHost::accent, content);
    }
    // None: the content's own height.
    void setHeightPt(std::optional<double> heightPt) {
        // An unchanged height returns early, so a refresh with the same style causes no relayout.
        if (heightPt == heightPt_) return;
        heightPt_ = heightPt;
        updateGeometry();
    }
    // The bed prefers 120 points of width and needs at least 40, both scaled by the chrome zoom.
    QSize sizeHint() const override { return {zoomedLength(this, 120), heightFor(layout()->sizeHint())}; }
    QSize minimumSizeHint() const override { return {zoomedLength(this, 40), heightFor(layout()->minimumSize())}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF area = paintInPoints(p, this);
        p.fillPath(tapaint::shape(area, 8.0), tapaint::black(0.35));
    }

private:
    // A set height overrides the content's own. For example, a credits title asks for 120 points,
    // whatever its text needs.
    int heightFor(QSize content) const { return heightPt_ ? zoomedLength(this, *heightPt_) : content.height(); }
    std::optional<double> heightPt_;
};

namespace {

// Stock text widgets in the theme's text colour on a clear background.
void clearAndThemed(QWidget* w) {
    QPalette palette = w->palette();
    const TAKitTheme theme = TAVOKitHost::theme();
    // A clear base lets the bed's dark fill show through the field.
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, theme.text);
    palette.setColor(QPalette::PlaceholderText, theme.dim);
    w->setPalette(palette);
}

PopUpPicker::Choices styleChoices() {
    PopUpPicker::Choices choices;
    // Each style's text is both the value and the title, and the Style handler parses the value
    // back with fromText.
    for (TitleStyle s : allCases<TitleStyle>()) choices.emplace_back(qtext(text(s)), qtext(text(s)));
    return choices;
}

PopUpPicker::Choices familyChoices() {
    PopUpPicker::Choices choices;
    // The family name is both shown and stored as the title's fontName.
    for (const QString& family : TitleEditorBindings::families()) choices.emplace_back(family, family);
    return choices;
}

}  // namespace

TitleEditor::TitleEditor(EditorModel& m, Clip c, TitleSpec spec, QWidget* parent)
    : QWidget(parent), m_(m), c_(std::move(c)), spec_(std::move(spec)) {
    namespace B = TitleEditorBindings;
    auto* column = new QVBoxLayout(this);
    followLayoutPoints(this, column, 6, {});
    column->addWidget(withRoomAbove(new PanelTitle(QStringLiteral("Title"), QStringLiteral("textformat")), 4));

    style_ = new PopUpPicker(QStringLiteral("Style"), controlStyle, styleChoices());
    connect(style_, &PopUpPicker::chosen, this, [this](const QString& value) {
        const QByteArray name = value.toUtf8();
        // A value that names no style is ignored.
        if (const auto s = fromText<TitleStyle>(std::string_view(name.data(), name.size()))) B::setStyle(m_, c_.id, *s);
    });
    column->addWidget(style_);

    caption_ = new ThemedLabel(QString(), captionStyle, ThemeRole::dim);
    caption_->setWrapping(true);
    column->addWidget(caption_);

    text_ = new QPlainTextEdit;
    text_->setFrameShape(QFrame::NoFrame);
    // Tab moves the focus instead of typing a tab, so the field can be left by keyboard and its
    // bed's focus ring is reachable.
    text_->setTabChangesFocus(true);
    // The viewport draws no background of its own, so the bed's rounded fill stays visible.
    text_->viewport()->setAutoFillBackground(false);
    clearAndThemed(text_);
    // The editor's font is rebuilt at each zoom change.
    followChromeZoom(text_, [t = text_](double z) { t->setFont(editorStyle.fontAt(z)); });
    connect(text_, &QPlainTextEdit::textChanged, this, [this] {
        // refresh's setPlainText fires textChanged too. The flag keeps that echo from being
        // written back as another coalescing "Title Text" edit.
        if (!refreshing_) B::setText(m_, c_.id, text_->toPlainText().toStdString());
    });
    textBox_ = new TitleTextBed(text_);
    column->addWidget(textBox_);

    subtitle_ = new QLineEdit;
    subtitle_->setFrame(false);
    clearAndThemed(subtitle_);
    followChromeZoom(subtitle_, [s = subtitle_](double z) { s->setFont(fieldStyle.fontAt(z)); });
    // textEdited fires only for typing, not for refresh's setText, so the second line needs no
    // guard.
    connect(subtitle_, &QLineEdit::textEdited, this,
            [this](const QString& value) { B::setSubtitle(m_, c_.id, value.toStdString()); });
    column->addWidget(new TitleTextBed(subtitle_));

    font_ = new PopUpPicker(QStringLiteral("Font"), controlStyle, familyChoices());
    connect(font_, &PopUpPicker::chosen, this, [this](const QString& family) { B::setFont(m_, c_.id, family.toStdString()); });
    column->addWidget(font_);

    EditorModel* model = &m_;
    // The getter reads spec_, so the slider shows the size as of the last refresh. Writes go to
    // the model with the current c_.id.
    size_ = new SliderRow(
        QStringLiteral("Size"),
        {[this] { return spec_.size; }, [model, this](const double& v) { B::setSize(*model, c_.id, v); }},
        B::sizeLower, B::sizeUpper, std::nullopt, &PanelNumbers::points, std::nullopt);
    column->addWidget(size_);

    auto* row = new QHBoxLayout;
    followLayoutPoints(this, row, 12, {});
    textColor_ = new ColorWell(QStringLiteral("Text"), controlStyle, false);
    barColor_ = new ColorWell(QStringLiteral("Bar"), controlStyle, true);
    bar_ = new CheckToggle(QStringLiteral("Bar"), controlStyle);
    shadow_ = new CheckToggle(QStringLiteral("Shadow"), controlStyle);
    connect(textColor_, &ColorWell::picked, this, [this](std::optional<RGBA> c) { B::setColor(m_, c_.id, c); });
    connect(barColor_, &ColorWell::picked, this, [this](std::optional<RGBA> c) { B::setBarColor(m_, c_.id, c); });
    connect(bar_, &CheckToggle::edited, this, [this](bool on) { B::setShowBar(m_, c_.id, on); });
    connect(shadow_, &CheckToggle::edited, this, [this](bool on) { B::setShadow(m_, c_.id, on); });
    row->addWidget(textColor_);
    row->addWidget(barColor_);
    row->addWidget(bar_);
    row->addWidget(shadow_);
    row->addStretch(1);
    column->addLayout(row);

    // The first refresh fills every control from the constructor's arguments.
    refresh(c_, spec_);
}

void TitleEditor::refresh(const Clip& c, const TitleSpec& spec) {
    c_ = c;
    spec_ = spec;
    refreshing_ = true;
    const TitleEditorBindings::StyleTexts texts = TitleEditorBindings::textsFor(spec_.style);
    style_->setValue(qtext(text(spec_.style)));
    caption_->setText(texts.caption);
    textBox_->setHeightPt(texts.editorHeightPt);
    const QString body = QString::fromStdString(spec_.text);
    // The text is replaced only when it differs. Without this check, each keystroke returning from
    // the model would reset the caret and the editor's own undo history.
    if (text_->toPlainText() != body) {
        // Keep the caret where it was (an undo, an edit elsewhere) as far as the new text allows.
        const int caret = text_->textCursor().position();
        text_->setPlainText(body);
        QTextCursor cursor = text_->textCursor();
        // For example, a caret at 10 and a new text of 6 characters puts the caret at 6.
        cursor.setPosition(std::min(caret, static_cast<int>(body.size())));
        text_->setTextCursor(cursor);
    }
    const QString second = QString::fromStdString(spec_.subtitle);
    // The same check keeps the second line's cursor in place while typing.
    if (subtitle_->text() != second) subtitle_->setText(second);
    subtitle_->setPlaceholderText(texts.placeholder);
    font_->setValue(QString::fromStdString(spec_.fontName));
    // The row re-reads spec_ through its getter, so spec_ must be assigned before this call.
    size_->refresh();
    textColor_->setColor(toQColor(spec_.color, true));
    barColor_->setColor(toQColor(spec_.barColor, false));
    bar_->setOn(spec_.showBar);
    shadow_->setOn(spec_.shadow);
    // The bar colour and bar toggle show only when textsFor allows them, which is only for lower
    // thirds.
    barColor_->setVisible(texts.barControls);
    bar_->setVisible(texts.barControls);
    // Cleared only after every control is set, so no control's signal during refresh writes back.
    refreshing_ = false;
}

}  // namespace orv

#pragma once
// TAVOThemeRoot: wraps the content of every window and sheet. It draws the
// window background, gives its content the dark palette with the theme's
// text colour, and carries OV::chrome() as the chrome-kit theme of its whole
// subtree. When the stored "tavo.theme" changes, every widget below it gets
// chromeThemeChangeEvent() and repaints; widgets read TAVOKitHost::theme()
// as they paint, so nothing keeps old colours. Storing the id that is
// already current changes nothing.
// TAWindowBackground: the theme's window background (bg, a soft vertical
// shade, an accent glow from the top-leading corner).
// Main thread only.
#include <QPalette>
#include <QWidget>

namespace orv {

struct TAKitTheme;

class TAWindowBackground : public QWidget {
    Q_OBJECT
public:
    explicit TAWindowBackground(QWidget* parent = nullptr);
    // The three layers over `rect` in `theme` (rect's top-leading corner is the glow's centre).
    static void paint(QPainter& p, const QRectF& rect, const TAKitTheme& theme);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The palette stock widgets take inside a themed window (dialogs, file
// panels, fields): the kit's dark palette with the theme's text colour,
// window background and accent as the selection colour.
QPalette themePalette(const TAKitTheme& theme);

class TAVOThemeRoot : public QWidget {
    Q_OBJECT
public:
    // `content` (may be null) is reparented and fills the root. Follows
    // TAVOSettings::shared().
    explicit TAVOThemeRoot(QWidget* content, QWidget* parent = nullptr);

    QWidget* content() const { return content_; }
    // The stored theme id the content was last drawn for.
    const QString& identity() const { return identity_; }

private:
    void applyTheme();
    TAWindowBackground* background_ = nullptr;
    QWidget* content_ = nullptr;
    QString identity_;
};

}  // namespace orv

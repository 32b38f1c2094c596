#include "widgets/TAVOThemeRoot.h"

#include "chromekit/ChromeEnvironment.h"
#include "widgets/TAPaint.h"
#include "widgets/TAVOKitHost.h"
#include "widgets/TAVOSettings.h"

#include <QGridLayout>
#include <QPainter>
#include <QRadialGradient>

namespace orv {

using namespace tapaint;

QPalette themePalette(const TAKitTheme& kit) {
    QPalette palette = chromePalette(false);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(role, kit.text);
    palette.setColor(QPalette::Window, kit.bg);
    palette.setColor(QPalette::Highlight, kit.accent);
    return palette;
}

TAWindowBackground::TAWindowBackground(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TAWindowBackground::paint(QPainter& p, const QRectF& rect, const TAKitTheme& theme) {
    p.fillRect(rect, theme.bg);
    p.fillRect(rect, topToBottom(rect, {white(0.07), white(0), black(0.25)}));
    // The glow: accent at 18 % out to 10 pt, fading to clear at 700 pt.
    constexpr double inner = 10;
    constexpr double outer = 700;
    QRadialGradient glow(rect.topLeft(), outer);
    glow.setColorAt(inner / outer, withOpacity(theme.accent, 0.18));
    glow.setColorAt(1, withOpacity(theme.accent, 0));
    p.fillRect(rect, glow);
}

void TAWindowBackground::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint(p, QRectF(rect()), TAVOKitHost::theme());
}

TAVOThemeRoot::TAVOThemeRoot(QWidget* content, QWidget* parent) : QWidget(parent), content_(content) {
    // Background and content share the one cell: both fill the root, and the
    // content's size limits become the root's.
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    background_ = new TAWindowBackground(this);
    grid->addWidget(background_, 0, 0);
    if (content_) {
        grid->addWidget(content_, 0, 0);
        content_->raise();
    }
    connect(&TAVOSettings::shared(), &TAVOSettings::changed, this, [this](const QString& key) {
        if (key == TAVOSettings::themeKey) applyTheme();
    });
    applyTheme();
}

void TAVOThemeRoot::applyTheme() {
    identity_ = TAVOSettings::shared().themeID();
    const TAVOTheme theme = TAVOThemes::resolve(identity_);
    const TAKitTheme kit = theme.kitTheme();
    // The kit's theme first: it also resets the palette to the kit's dark one.
    setChromeTheme(this, OV::chromeOf(theme));
    setPalette(themePalette(kit));
    update();
    background_->update();
}

}  // namespace orv

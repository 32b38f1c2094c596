/*
 * Lays out and paints export preset cards and arranges them in a grid. heightFor and paintEvent
 * use the same text measures (textWidth and detailLines), so the height a card asks for matches
 * the lines it draws. PresetGrid makes one card per preset and forwards each card's click as
 * picked with that card's preset. It places the cards in the cells that the AdaptiveGrid computes
 * from each card's height at the column width, and it repeats this placement on every resize and
 * every chrome zoom change.
 */
#include "views/panels/PresetCard.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

#include "chromekit/ChromeFocus.h"
#include "chromekit/ChromeSymbols.h"
#include "chromekit/ChromeZoom.h"
#include "widgets/TAPaint.h"
#include "widgets/TAVOKitHost.h"

namespace orv {

using namespace tapaint;

namespace {

const TextStyle nameStyle{12.5, QFont::Bold, TextStyle::Design::rounded, 0};
const TextStyle detailStyle{10, QFont::Normal, TextStyle::Design::rounded, 0};
constexpr double textGap = 2;
constexpr double symbolFontPt = 20;

// The width left for text after both paddings, the disc and the gap, never below 1 so wrapping
// always has a positive width; at 230 pt: 230 − 20 − 40 − 10 = 160.
double textWidth(double cardWidth) {
    return std::max(1.0, cardWidth - 2 * PresetCard::padding - PresetCard::iconPt - PresetCard::spacing);
}

// The detail wrapped into at most two lines at `width`, the second cut with an ellipsis.
QStringList detailLines(const QString& detail, double width) {
    const QFontMetricsF metrics(detailStyle.font());
    QStringList lines;
    QString rest = detail.trimmed();
    while (!rest.isEmpty() && lines.size() < 2) {
        // A first line that fits whole, or any second line, ends the loop; the second line takes
        // all remaining words, elided at the right.
        if (lines.size() == 1 || metrics.horizontalAdvance(rest) <= width) {
            lines << (lines.size() == 1 ? metrics.elidedText(rest, Qt::ElideRight, width) : rest);
            break;
        }
        // The longest run of whole words that fits; a single long word is cut.
        qsizetype cut = rest.size();
        // Steps back one word at a time; when no earlier space exists (index ≤ 0), it drops one
        // character instead, so a lone long word is split mid-word.
        while (cut > 0 && metrics.horizontalAdvance(rest.left(cut)) > width) {
            const qsizetype space = rest.lastIndexOf(u' ', cut - 1);
            cut = space > 0 ? space : cut - 1;
        }
        // At least one character leaves each pass, so a glyph wider than the line cannot stall the
        // loop.
        if (cut <= 0) cut = 1;
        lines << rest.left(cut).trimmed();
        rest = rest.mid(cut).trimmed();
    }
    return lines;
}

double lineHeight(const TextStyle& style) { return QFontMetricsF(style.font()).height(); }

}  // namespace

PresetCard::PresetCard(ExportPreset preset, QWidget* parent) : QAbstractButton(parent), preset_(std::move(preset)) {
    // The preset's name becomes the button text and its accessible name; the detail becomes the
    // accessible description.
    setText(QString::fromStdString(preset_.name));
    setAccessibleName(text());
    setAccessibleDescription(QString::fromStdString(preset_.detail));
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Space and Return choose the card showing its ring, as a click does.
    ChromeFocus::attach(
        this, FocusKey::press,
        [](const QRectF& own) { return FocusOutline{AnyInsettableShape(RoundedRectShape{radius, 0}), own}; },
        TAVOKitHost::accent);
}

void PresetCard::setChosen(bool chosen) {
    // Repaints only when the state really changes.
    if (chosen == chosen_) return;
    chosen_ = chosen;
    update();
}

double PresetCard::heightFor(const ExportPreset& preset, double widthPt) {
    const int detail = static_cast<int>(detailLines(QString::fromStdString(preset.detail), textWidth(widthPt)).size());
    // With one detail line, the text is a name line + 2 + one detail line; the total adds 10 pt of
    // padding on each side, and the 40 pt disc wins when the text is shorter.
    const double text = lineHeight(nameStyle) + (detail > 0 ? textGap + detail * lineHeight(detailStyle) : 0);
    return 2 * padding + std::max(iconPt, text);
}

// The hint is measured at a 230 pt width, then scaled by the zoom.
QSize PresetCard::sizeHint() const { return zoomedSize(this, {230, heightFor(preset_, 230)}); }

void PresetCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF area = paintInPoints(p, this);
    const TAKitTheme theme = TAVOKitHost::theme();
    if (isDown()) p.setOpacity(0.8);

    // A chosen card gets an accent fill at 25 % and a 2 pt accent outline; an unchosen card gets
    // black at 25 % and a faint 1 pt white outline.
    p.fillPath(shape(area, radius), chosen_ ? withOpacity(theme.accent, 0.25) : black(0.25));
    if (chosen_) innerBorder(p, area, radius, 2, theme.accent);
    else innerBorder(p, area, radius, 1, white(0.12));

    const QRectF disc(area.left() + padding, area.center().y() - iconPt / 2, iconPt, iconPt);
    p.setPen(Qt::NoPen);
    p.setBrush(chosen_ ? theme.accent : black(0.4));
    p.drawEllipse(disc);
    ChromeSymbols::draw(p, disc, symbol(), chosen_ ? QColor(Qt::white) : theme.accent, symbolFontPt, true);

    const double left = disc.right() + spacing;
    const double width = textWidth(area.width());
    const QStringList detail = detailLines(QString::fromStdString(preset_.detail), width);
    const double textHeight =
        lineHeight(nameStyle) + (detail.isEmpty() ? 0 : textGap + detail.size() * lineHeight(detailStyle));
    // The text block is centred vertically on the card, so it lines up with the disc's centre.
    double y = area.center().y() - textHeight / 2;
    p.setFont(nameStyle.font());
    p.setPen(theme.text);
    // The name is cut with an ellipsis to one line at the text width.
    p.drawText(QRectF(left, y, width, lineHeight(nameStyle)), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               QFontMetricsF(nameStyle.font()).elidedText(text(), Qt::ElideRight, width));
    y += lineHeight(nameStyle) + textGap;
    p.setFont(detailStyle.font());
    p.setPen(theme.dim);
    for (const QString& line : detail) {
        p.drawText(QRectF(left, y, width, lineHeight(detailStyle)), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   line);
        y += lineHeight(detailStyle);
    }
}

// ---- PresetGrid ----

PresetGrid::PresetGrid(const std::vector<ExportPreset>& presets, QWidget* parent) : QWidget(parent) {
    // Height-for-width lets layouts ask heightForWidth, since the number of rows depends on the
    // width.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    for (const ExportPreset& preset : presets) {
        auto* card = new PresetCard(preset, this);
        // The grid is the connection context; the card's current preset is read at click time.
        connect(card, &QAbstractButton::clicked, this, [this, card] { Q_EMIT picked(card->preset()); });
        cards_.push_back(card);
    }
}

std::vector<double> PresetGrid::heights(double widthPt) const {
    const double column = grid.columnWidth(widthPt);
    std::vector<double> out;
    for (const PresetCard* card : cards_) out.push_back(PresetCard::heightFor(card->preset(), column));
    return out;
}

int PresetGrid::heightForWidth(int width) const {
    // Converts pixels to points, asks the grid for the total height of the card heights at that
    // width, and converts the result back to pixels.
    const double widthPt = width / chromeZoom(this);
    return zoomedSize(this, {widthPt, grid.height(widthPt, heights(widthPt))}).height();
}

QSize PresetGrid::sizeHint() const {
    // The preferred width fits two minimum columns and one gap between them.
    const double widthPt = 2 * grid.minColumn + grid.spacing;
    return zoomedSize(this, {widthPt, grid.height(widthPt, heights(widthPt))});
}

QSize PresetGrid::minimumSizeHint() const {
    // The minimum is a single column of minimum width.
    return zoomedSize(this, {grid.minColumn, grid.height(grid.minColumn, heights(grid.minColumn))});
}

void PresetGrid::placeCards() {
    const double widthPt = rectInPoints(this).width();
    const std::vector<QRectF> cells = grid.cells(widthPt, heights(widthPt));
    // Cell i belongs to card i, because heights lists the cards in the same order.
    for (std::size_t i = 0; i < cards_.size(); ++i) cards_[i]->setGeometry(toPixels(this, cells[i]));
}

void PresetGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeCards();
}

bool PresetGrid::event(QEvent* event) {
    // A zoom change alters the point-to-pixel scale without a resize, so the cards are placed
    // again; the event still goes on to QWidget.
    if (event->type() == chromeZoomChangeEvent()) placeCards();
    return QWidget::event(event);
}

}  // namespace orv

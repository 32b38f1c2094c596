/*
 * Paints one bin tile and holds the tile's pure rules. stateOf gathers a tile's state from the
 * poster cache and the MediaWatch without reading the disk; pictureFor chooses what fills the
 * picture; paint draws that picture clipped to the rounded outline, then the badge row, the border
 * and the name line. paintBadges sizes its row with fitBadgeRow and elides the pills' words to the
 * widths it gets back. The other functions only map an item to texts, menu entries or drag data.
 */
#include "views/panels/MediaTile.h"

#include <QFontMetricsF>
#include <QMimeData>
#include <QPainter>

#include <algorithm>

#include "chromekit/ChromeSymbols.h"
#include "editor/MediaWatch.h"
#include "engine/delivery/ThumbCache.h"
#include "views/panels/PanelNumbers.h"
#include "widgets/TAAnodizedPill.h"
#include "widgets/TAPaint.h"

namespace orv::MediaTile {

using namespace tapaint;

namespace {

const TextStyle lengthStyle{9, QFont::Bold, TextStyle::Design::monospaced, 0};
const TextStyle nameStyle{10, QFont::DemiBold, TextStyle::Design::rounded, 0};
constexpr double badgeInsetPt = 3;
constexpr double badgeSpacingPt = 3;
constexpr double lengthPaddingPt = 4;
constexpr double squeezedPaddingPt = 4;
constexpr double waveformInsetPt = 6;
constexpr double symbolFontPt = 22;
constexpr double kindSymbolFontPt = 9;

// One bar 1 pt wide per point of width, as high as the largest peak of its
// share of the peaks, centred on the middle line.
QPainterPath waveformPath(const std::vector<float>& peaks, const QRectF& area) {
    QPainterPath path;
    // Columns are whole points. A 106 pt wide area (118 less two 6 pt insets) gives 106 bars, and
    // a zero or negative width gives an empty path.
    const auto columns = static_cast<std::size_t>(std::max(0.0, std::floor(area.width())));
    const std::size_t n = peaks.size();
    if (columns == 0 || n == 0) return path;
    for (std::size_t x = 0; x < columns; ++x) {
        // Column x takes peaks a ... b-1. With 1000 peaks over 106 columns, column 0 takes 0 ... 8
        // and column 1 takes 9 ... 17. With fewer peaks than columns, b is pushed to a + 1, so
        // neighbouring columns share a peak and no column is left empty.
        const std::size_t a = x * n / columns;
        const std::size_t b = std::min(std::max((x + 1) * n / columns, a + 1), n);
        float peak = 0;
        for (std::size_t i = a; i < b; ++i) peak = std::max(peak, std::isfinite(peaks[i]) ? peaks[i] : 0.0f);
        // NaN or infinite peaks count as silence, and peaks above 1.0 are drawn at full height.
        // Every bar is at least 1 pt tall, so silence still shows as a flat line.
        const double h = std::max(1.0, area.height() * std::min(1.0f, peak));
        path.addRect(QRectF(area.left() + static_cast<double>(x), area.center().y() - h / 2, 1, h));
    }
    return path;
}

// A TAAnodizedPill's look, painted in place.
QSizeF pillSize(const QString& text) {
    return textSize(text, TAAnodizedPill::textStyle()) +
           QSizeF(2 * TAAnodizedPill::paddingX, 2 * TAAnodizedPill::paddingY);
}
void paintPill(QPainter& p, const QRectF& area, const QString& text, const QColor& color) {
    // TextDontClip lets text wider than a squeezed pill run past its edges.
    p.fillPath(shape(area, std::nullopt), topToBottom(area, {withOpacity(color, 0.95), withOpacity(color, 0.55)}));
    innerBorder(p, area, std::nullopt, 0.8, white(0.35));
    p.setFont(TAAnodizedPill::textStyle().font());
    p.setPen(Qt::white);
    p.drawText(area, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextDontClip, text);
}

QColor pillGreen() { return OV::markerColor(2); }
QColor pillRed() { return OV::markerColor(1); }

void paintPicture(QPainter& p, const QRectF& area, const MediaTileState& state, const TAKitTheme& theme) {
    p.fillRect(area, black(0.6));
    switch (pictureFor(state)) {
    case TilePicture::poster: {
        // pictureFor returns poster only when the optional holds a non-null image, so this
        // dereference and the divisions by its size are covered.
        const QImage& image = *state.poster;
        // Scaling by the larger ratio covers the area, and the clip set in paint removes the
        // overflow. A 1920×1080 poster into 118×66 pt scales by max(0.0615, 0.0611) = 0.0615 to
        // about 118×66.4 pt, centred.
        const double scale = std::max(area.width() / image.width(), area.height() / image.height());
        const QSizeF shown(image.width() * scale, image.height() * scale);
        const QRectF target(area.center() - QPointF(shown.width() / 2, shown.height() / 2), shown);
        p.drawImage(target, image);
        break;
    }
    case TilePicture::waveform:
        // Likewise, waveform is only chosen with non-empty peaks. The bars keep 6 pt clear of the
        // picture's edges.
        p.fillPath(waveformPath(*state.peaks, area.adjusted(waveformInsetPt, waveformInsetPt, -waveformInsetPt,
                                                            -waveformInsetPt)),
                   OV::clipAudio());
        break;
    case TilePicture::symbol:
        ChromeSymbols::draw(p, area, QStringLiteral("film"), theme.dim, symbolFontPt, false);
        break;
    }
}

// The badges in a row at the picture's bottom-right corner, right to left.
// A row too wide for the picture elides the pills' words, PROXY first.
void paintBadges(QPainter& p, const QRectF& area, const MediaTileState& state) {
    const std::optional<QString> length = lengthText(state.item);
    std::vector<QString> pills;
    std::vector<QColor> colors;
    if (state.offline) {
        pills.push_back(QStringLiteral("OFFLINE"));
        colors.push_back(pillRed());
    }
    if (state.item.proxyPath) {
        pills.push_back(QStringLiteral("PROXY"));
        colors.push_back(pillGreen());
    }
    // natural and minimum list the badges in paint order, right to left: the length, then OFFLINE,
    // then PROXY. The length's minimum equals its natural width, so only pills are narrowed, PROXY
    // before OFFLINE.
    std::vector<double> natural, minimum;
    QSizeF lengthSize;
    if (length) {
        lengthSize = textSize(*length, lengthStyle) + QSizeF(2 * lengthPaddingPt, 0);
        natural.push_back(lengthSize.width());
        minimum.push_back(lengthSize.width());
    }
    const double ellipsisPt = textSize(QStringLiteral("…"), TAAnodizedPill::textStyle()).width();
    for (const QString& text : pills) {
        natural.push_back(pillSize(text).width());
        // A pill may shrink to an ellipsis plus 4 pt on each side, unless it is already narrower
        // than that.
        minimum.push_back(std::min(natural.back(), ellipsisPt + 2 * squeezedPaddingPt));
    }
    const std::vector<double> widths = fitBadgeRow(natural, minimum, badgeSpacingPt, area.width() - 2 * badgeInsetPt);

    double right = area.right() - badgeInsetPt;
    const double bottom = area.bottom() - badgeInsetPt;
    std::size_t next = 0;
    if (length) {
        const QRectF badge(right - widths[next], bottom - lengthSize.height(), widths[next], lengthSize.height());
        p.fillPath(shape(badge, std::nullopt), black(0.7));
        p.setFont(lengthStyle.font());
        p.setPen(Qt::white);
        p.drawText(badge, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextDontClip, *length);
        right = badge.left() - badgeSpacingPt;
        ++next;
    }
    const QFontMetricsF metrics(TAAnodizedPill::textStyle().font());
    for (std::size_t i = 0; i < pills.size(); ++i, ++next) {
        // The natural size tells whether this pill was squeezed. Only then is its word elided, to
        // the given width less 4 pt of padding on each side, plus half a point.
        const QSizeF size = pillSize(pills[i]);
        const QRectF badge(right - widths[next], bottom - size.height(), widths[next], size.height());
        // A squeezed pill first gives up its padding, then the end of its word.
        const QString shown =
            widths[next] >= size.width()
                ? pills[i]
                : metrics.elidedText(pills[i], Qt::ElideRight, widths[next] - 2 * squeezedPaddingPt + 0.5);
        paintPill(p, badge, shown, colors[i]);
        right = badge.left() - badgeSpacingPt;
    }
}

}  // namespace

// Takes width back from the last badge toward the first, each giving at most its slack above its
// minimum, until the row fits. With natural {30, 50, 40}, minimum {30, 20, 20}, spacing 3 and 100
// available, the row is 126: the last gives 20 and the middle gives 6, for {30, 44, 20}. If every
// badge reaches its minimum, the row can stay wider than the space available.
std::vector<double> fitBadgeRow(const std::vector<double>& naturalPt, const std::vector<double>& minimumPt,
                                double spacingPt, double availablePt) {
    std::vector<double> widths = naturalPt;
    double total = 0;
    for (double w : widths) total += w;
    if (!widths.empty()) total += spacingPt * static_cast<double>(widths.size() - 1);
    for (std::size_t i = widths.size(); i-- > 0 && total > availablePt;) {
        // A missing minimum keeps the badge's width, and a minimum above the width is held to it,
        // so no badge grows.
        const double minimum = i < minimumPt.size() ? std::min(minimumPt[i], widths[i]) : widths[i];
        const double given = std::min(widths[i] - minimum, total - availablePt);
        widths[i] -= given;
        total -= given;
    }
    return widths;
}

std::optional<QString> lengthText(const MediaItem& item) {
    // Still images get no length badge.
    if (item.kind == MediaKind::image) return std::nullopt;
    return PanelNumbers::minutesSeconds(item.duration);
}

QString toolTip(const MediaItem& item) {
    QString tip = QString::fromStdString(item.name) + QStringLiteral(" — ");
    if (item.width > 0)
        tip += QString::number(item.width) + QStringLiteral("×") + QString::number(item.height) + QLatin1Char(' ');
    return tip + QStringLiteral("double-click to open in the Source viewer, or drag to the timeline");
}

QString kindSymbol(MediaKind kind) {
    switch (kind) {
    case MediaKind::video: return QStringLiteral("film");
    case MediaKind::audio: return QStringLiteral("waveform");
    case MediaKind::image: return QStringLiteral("photo");
    }
    return QStringLiteral("film");
}

TilePicture pictureFor(const MediaTileState& state) {
    // A cached poster wins for every kind of item. Audio with no peaks, or with empty peaks, falls
    // back to the symbol.
    if (state.poster && !state.poster->isNull()) return TilePicture::poster;
    if (state.item.kind == MediaKind::audio && state.peaks && !state.peaks->empty()) return TilePicture::waveform;
    return TilePicture::symbol;
}

std::vector<TileMenuEntry> menu(const MediaItem& item, bool offline) {
    std::vector<TileMenuEntry> entries{{TileAction::openInSource, QStringLiteral("Open in Source Viewer")}};
    if (item.kind == MediaKind::video) {
        if (item.proxyPath)
            entries.push_back({TileAction::makeProxy, QStringLiteral("Proxy is ready"), false});
        else
            entries.push_back({TileAction::makeProxy, QStringLiteral("Make 1080p Proxy")});
    }
    entries.push_back({TileAction::reveal, QStringLiteral("Show in file manager"), !offline});
    if (offline) entries.push_back({TileAction::relink, QStringLiteral("Relink Missing Media…")});
    // Remove is the only entry with dividerBefore set.
    entries.push_back({TileAction::remove, QStringLiteral("Remove from Project"), true, true});
    return entries;
}

QString dragText(const Uuid& id) { return QString::fromStdString(id.text()); }

std::unique_ptr<QMimeData> dragData(const Uuid& id) {
    auto data = std::make_unique<QMimeData>();
    data->setText(dragText(id));
    return data;
}

MediaTileState stateOf(const MediaItem& item, bool selected, MediaWatch& watch) {
    MediaTileState state;
    state.item = item;
    state.offline = watch.offline(item.path);
    state.selected = selected;
    state.poster = ThumbCache::shared().thumb(item.id);
    // Peaks are requested only for audio without a poster, which is the only case where pictureFor
    // would draw them.
    if (!state.poster && item.kind == MediaKind::audio) state.peaks = watch.peaks(item);
    return state;
}

void paint(QPainter& p, QPointF topLeft, const MediaTileState& state, const TAKitTheme& theme) {
    const QRectF picture(topLeft, QSizeF(widthPt, pictureHeightPt));
    const QPainterPath outline = shape(picture, cornerRadiusPt);
    // The clip to the rounded outline is saved and restored, so it applies only to the picture and
    // badges. The border and name line drawn after it are not clipped.
    p.save();
    p.setClipPath(outline, Qt::IntersectClip);
    paintPicture(p, picture, state, theme);
    paintBadges(p, picture, state);
    p.restore();
    if (state.selected)
        innerBorder(p, picture, cornerRadiusPt, 2, theme.accent);
    else
        innerBorder(p, picture, cornerRadiusPt, 1, white(0.18));

    // The name line sits 3 pt below the picture: the kind symbol on the left, then the name elided
    // to the remaining width.
    const QRectF line(topLeft.x(), picture.bottom() + spacingPt, widthPt, nameLineHeightPt);
    const double symbolBox = ChromeSymbols::glyphSize(kindSymbolFontPt);
    const QRectF symbol(line.left(), line.center().y() - symbolBox / 2, symbolBox, symbolBox);
    ChromeSymbols::draw(p, symbol, kindSymbol(state.item.kind), theme.dim, kindSymbolFontPt, false);
    const QRectF name(symbol.right() + spacingPt, line.top(), line.right() - symbol.right() - spacingPt, line.height());
    const QFont font = nameStyle.font();
    p.setFont(font);
    p.setPen(theme.text);
    const QString shown =
        QFontMetricsF(font).elidedText(QString::fromStdString(state.item.name), Qt::ElideRight, name.width());
    p.drawText(name, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

}  // namespace orv::MediaTile

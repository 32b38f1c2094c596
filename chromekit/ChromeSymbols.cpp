#include "chromekit/ChromeSymbols.h"

#include "chromekit/ChromeEnvironment.h"

#include <QFontDatabase>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace orv::ChromeSymbols {

namespace {

struct Entry {
    const char* symbol;
    const char* material;
    char32_t codepoint;
    double rotation = 0;
    bool mirrored = false;
    char letter = 0;
    double scale = 1;
    int lines = 0;
};

// Every symbol name the interface uses, each with a glyph of its own. Chosen
// by meaning; turns and mirrors make the few shapes the icon font lacks (a
// diamond is a square on its corner), and "Blade All Tracks" is the blade's
// scissors over a stack of lines, the tracks it cuts: a turn alone would tell
// it from the blade only by direction. The zoom magnifiers are drawn 1.3
// times as large: the sign in the lens is what tells them apart, and at the
// top bar's size it would be a pixel or two (the magnifier's own margin keeps
// it inside the glyph box).
const Entry kEntries[] = {
    {"arrow.counterclockwise", "replay", 0xE042},
    {"arrow.down", "arrow_downward", 0xE5DB},
    {"arrow.down.to.line", "vertical_align_bottom", 0xE258},
    {"arrow.left.and.right", "height", 0xEA16, 90},
    {"arrow.left.and.right.square", "settings_ethernet", 0xE8BE},
    {"arrow.left.arrow.right", "swap_horiz", 0xE8D4},
    {"arrow.left.to.line", "keyboard_tab", 0xE31C, 0, true},
    {"arrow.right.to.line", "keyboard_tab", 0xE31C},
    {"arrow.right.to.line.compact", "input", 0xE890},
    {"arrow.up.left.and.arrow.down.right", "open_in_full", 0xF1CE},
    {"arrow.up.to.line", "vertical_align_top", 0xE25A},
    {"backward.end.fill", "skip_previous", 0xE045},
    {"backward.fill", "fast_rewind", 0xE020},
    {"bookmark.fill", "bookmark", 0xE866},
    {"captions.bubble", "subtitles", 0xE048},
    {"checkmark", "check", 0xE5CA},
    {"chevron.left", "chevron_left", 0xE5CB},
    {"chevron.right", "chevron_right", 0xE5CC},
    {"crop", "crop", 0xE3BE},
    {"cube", "view_in_ar", 0xE9FE},
    {"cursorarrow", "near_me", 0xE569, 0, true},
    {"dial.medium", "adjust", 0xE39E},
    {"diamond", "crop_square", 0xE3C6, 45},
    {"diamond.fill", "stop", 0xE047, 45},
    {"doc.on.clipboard", "content_paste", 0xE14F},
    {"eye.fill", "visibility", 0xE8F4},
    {"eye.slash.fill", "visibility_off", 0xE8F5},
    {"film", "movie", 0xE02C},
    {"film.circle", "theaters", 0xE8DA},
    {"film.stack", "video_library", 0xE04A},
    {"forward.end.fill", "skip_next", 0xE044},
    {"forward.fill", "fast_forward", 0xE01F},
    {"iphone", "smartphone", 0xE32C},
    {"lifepreserver", "support", 0xEF73},
    {"link", "link", 0xE157},
    {"list.bullet.rectangle", "list_alt", 0xE0EE},
    {"list.number", "format_list_numbered", 0xE242},
    {"lock.fill", "lock", 0xE897},
    {"lock.open", "lock_open", 0xE898},
    {"magnifyingglass", "search", 0xE8B6},
    {"metronome", "av_timer", 0xE01B},
    {"mic.fill", "mic", 0xE029},
    {"minus.magnifyingglass", "zoom_out", 0xE900, 0, false, 0, 1.3},
    {"move.3d", "open_with", 0xE89F},
    {"paintpalette", "palette", 0xE40A},
    {"paperplane", "send", 0xE163},
    {"paperplane.fill", "rocket_launch", 0xEB9B},
    {"pause.fill", "pause", 0xE034},
    {"photo", "photo", 0xE410},
    {"play.fill", "play_arrow", 0xE037},
    {"play.rectangle", "ondemand_video", 0xE63A},
    {"play.rectangle.fill", "smart_display", 0xF06A},
    {"plus", "add", 0xE145},
    {"plus.magnifyingglass", "zoom_in", 0xE8FF, 0, false, 0, 1.3},
    {"plus.rectangle.on.rectangle", "library_add", 0xE02E},
    {"point.topleft.down.curvedto.point.bottomright.up", "show_chart", 0xE6E1},
    {"questionmark", "question_mark", 0xEB8B},
    {"rectangle.on.rectangle.angled", "auto_awesome_motion", 0xE661},
    {"rectangle.portrait.arrowtriangle.2.outward", "view_carousel", 0xE8EB},
    {"rectangle.stack", "filter_none", 0xE3E0},
    {"s.circle.fill", "circle", 0xEF4A, 0, false, 'S'},
    {"scissors", "content_cut", 0xE14E},
    {"scissors.badge.ellipsis", "content_cut", 0xE14E, 0, false, 0, 1, 2},
    {"scope", "gps_fixed", 0xE1B3},
    {"slider.horizontal", "equalizer", 0xE01D},
    {"slider.horizontal.3", "tune", 0xE429},
    {"slider.vertical.3", "settings_input_component", 0xE8C0},
    {"speaker.slash.fill", "volume_off", 0xE04F},
    {"speaker.wave.2.fill", "volume_up", 0xE050},
    {"speedometer", "speed", 0xE9E4},
    {"square.and.arrow.down", "file_download", 0xE2C4},
    {"square.and.arrow.down.on.square", "system_update_alt", 0xE8D7},
    {"square.and.arrow.up", "ios_share", 0xE6B8},
    {"square.on.square.dashed", "flip_to_front", 0xE883},
    {"square.stack.3d.down.forward", "layers", 0xE53B},
    {"stop.fill", "stop", 0xE047},
    {"text.append", "playlist_add", 0xE03B},
    {"textformat", "text_fields", 0xE262},
    {"trash", "delete", 0xE872},
    {"tray.full", "inbox", 0xE156},
    {"waveform", "graphic_eq", 0xE1B8},
    {"waveform.and.mic", "record_voice_over", 0xE91F},
    {"waveform.path.ecg", "monitor_heart", 0xEAA2},
    {"xmark", "close", 0xE5CD},
    {"xmark.circle.fill", "cancel", 0xE5C9},
};

const QHash<QString, Glyph>& table() {
    static const QHash<QString, Glyph> glyphs = [] {
        QHash<QString, Glyph> map;
        for (const Entry& e : kEntries) {
            Glyph g;
            g.materialName = QString::fromLatin1(e.material);
            g.codepoint = e.codepoint;
            g.rotationDegrees = e.rotation;
            g.mirrored = e.mirrored;
            if (e.letter) g.letter = QChar::fromLatin1(e.letter);
            g.scale = e.scale;
            g.stackedLines = e.lines;
            map.insert(QString::fromLatin1(e.symbol), g);
        }
        return map;
    }();
    return glyphs;
}

// A glyph over stacked lines: the glyph at 0.7 of its size in the upper part
// of the box, the lines below it across 0.84 of the box, each 0.09 of the box
// thick, 0.19 apart from top to top, the first 0.2 below the centre.
constexpr double stackedGlyphScale = 0.7;
constexpr double stackedGlyphRaise = 0.2;
constexpr double stackedLineTop = 0.2;
constexpr double stackedLinePitch = 0.19;
constexpr double stackedLineThickness = 0.09;
constexpr double stackedLineHalfWidth = 0.42;

// The glyph's outline at em size `em`, centred on the origin, turned and mirrored.
QPainterPath outline(const Glyph& g, double em) {
    QFont font(fontFamily());
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(em * 8))));  // large, then scaled: smooth outlines
    font.setHintingPreference(QFont::PreferNoHinting);
    QPainterPath path;
    path.addText(0, 0, font, QString::fromUcs4(&g.codepoint, 1));
    // The icon font draws each glyph in a square em from the baseline up.
    const double big = font.pixelSize();
    QTransform t;
    if (g.stackedLines > 0) {
        t.translate(0, -stackedGlyphRaise * em);
        t.scale(stackedGlyphScale, stackedGlyphScale);
    }
    t.rotate(g.rotationDegrees);
    if (g.mirrored) t.scale(-1, 1);
    t.scale(em * g.scale / big, em * g.scale / big);
    t.translate(-big / 2, big / 2);
    return t.map(path);
}

}  // namespace

std::optional<Glyph> glyph(const QString& symbolName) {
    const auto it = table().constFind(symbolName);
    if (it == table().constEnd()) return std::nullopt;
    return *it;
}

QStringList names() {
    QStringList list = table().keys();
    list.sort();
    return list;
}

QString fontFamily() {
    static const QString family = [] {
        loadChromeFonts();
        const QStringList known = QFontDatabase::families();
        return known.contains(QStringLiteral("Material Icons")) ? QStringLiteral("Material Icons") : QString();
    }();
    return family;
}

double glyphSize(double fontSizePt) {
    return std::isfinite(fontSizePt) && fontSizePt > 0 ? std::min(fontSizePt, 2000.0) * 1.2 : 0.0;
}

namespace {

// The symbol's finished outline at em size `em`, centred on the origin, kept
// for reuse (main thread; a few hundred outlines at most, then started over).
QPainterPath shape(const QString& symbolName, const Glyph& g, double em) {
    static QHash<QString, QPainterPath> outlines;
    const QString key = symbolName + QLatin1Char('|') + QString::number(em);
    if (const auto it = outlines.constFind(key); it != outlines.constEnd()) return *it;
    QPainterPath path = outline(g, em);
    if (!g.letter.isNull()) {
        // Knock the letter out of the glyph: the background shows through it.
        QPainterPath letter;
        letter.addText(0, 0, chromeFont(em * 0.55, QFont::Black), QString(g.letter));
        letter.translate(-letter.boundingRect().center());
        path = path.subtracted(letter);
    }
    if (outlines.size() > 512) outlines.clear();
    outlines.insert(key, path);
    return path;
}

// The stacked lines of a glyph centred on `centre` at em size `em`. Where the
// painter only scales and moves, their edges fall on whole device pixels and
// they are at least a pixel thick with a pixel between them, so at 9 pt they
// stay lines and never blur into one bar.
QPainterPath stackedLines(const QPainter& p, QPointF centre, double em, int count) {
    QPainterPath lines;
    const QTransform& toDevice = p.transform();
    if (toDevice.type() <= QTransform::TxScale && toDevice.m11() > 0 && toDevice.m22() > 0) {
        const QPointF c = toDevice.map(centre);
        const double emX = em * toDevice.m11(), emY = em * toDevice.m22();
        const double thickness = std::max(1.0, std::round(stackedLineThickness * emY));
        const double pitch = std::max(thickness + 1, std::round(stackedLinePitch * emY));
        const double top = std::round(c.y() + stackedLineTop * emY);
        const double left = std::round(c.x() - stackedLineHalfWidth * emX);
        const double right = std::round(c.x() + stackedLineHalfWidth * emX);
        for (int i = 0; i < count; ++i) lines.addRect(QRectF(left, top + i * pitch, right - left, thickness));
        return toDevice.inverted().map(lines);
    }
    for (int i = 0; i < count; ++i)
        lines.addRect(QRectF(centre.x() - stackedLineHalfWidth * em, centre.y() + (stackedLineTop + i * stackedLinePitch) * em,
                             2 * stackedLineHalfWidth * em, stackedLineThickness * em));
    return lines;
}

}  // namespace

void draw(QPainter& p, const QRectF& rect, const QString& symbolName, const QColor& color, double fontSizePt, bool bold) {
    const std::optional<Glyph> g = glyph(symbolName);
    const double em = glyphSize(fontSizePt);
    if (!g || em <= 0 || fontFamily().isEmpty()) return;
    const QPainterPath path = shape(symbolName, *g, em).translated(rect.center());
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(color);
    if (bold) p.setPen(QPen(color, em * 0.035, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    else p.setPen(Qt::NoPen);
    p.drawPath(path);
    if (g->stackedLines > 0) {
        // Crisp whatever the weight: a bold edge would close the pixel between them.
        p.setPen(Qt::NoPen);
        p.drawPath(stackedLines(p, rect.center(), em, g->stackedLines));
    }
    p.restore();
}

QIcon icon(const QString& symbolName, const QColor& color, double fontSizePt) {
    const double em = glyphSize(fontSizePt);
    const int side = std::max(1, static_cast<int>(std::ceil(em)));
    QIcon result;
    for (const double dpr : {1.0, 2.0}) {
        QPixmap pixmap(static_cast<int>(side * dpr), static_cast<int>(side * dpr));
        pixmap.setDevicePixelRatio(dpr);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        draw(painter, QRectF(0, 0, side, side), symbolName, color, fontSizePt, false);
        painter.end();
        result.addPixmap(pixmap);
    }
    return result;
}

}  // namespace orv::ChromeSymbols

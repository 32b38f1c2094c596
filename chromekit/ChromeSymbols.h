#pragma once
// The editor's one symbol set: every symbol name the interface uses (dotted
// names such as "play.fill") mapped to a glyph of the Material Design icon
// font (Apache 2.0), drawn tinted in one colour. A few entries turn, mirror
// or enlarge their glyph, knock a letter out of it, or set it over a stack of
// lines. No two names share a glyph, so two controls that do different things
// never look alike.
// Drawing needs a QGuiApplication; main thread only.
#include <QColor>
#include <QIcon>
#include <QString>
#include <QStringList>

#include <optional>

class QPainter;
class QRectF;

namespace orv::ChromeSymbols {

struct Glyph {
    QString materialName;       // the icon's name in the Material set (for reference)
    char32_t codepoint = 0;     // its code point in the font
    double rotationDegrees = 0; // clockwise, about the glyph's centre
    bool mirrored = false;      // flipped left to right before turning
    QChar letter;               // when set, knocked out of the glyph's centre
    double scale = 1;           // times the glyph box, for a glyph whose telling detail is small
    int stackedLines = 0;       // when above 0: the glyph made smaller over this many lines across the box
    friend bool operator==(const Glyph&, const Glyph&) = default;
};

// The glyph for a symbol name, or nothing for a name the table does not hold.
std::optional<Glyph> glyph(const QString& symbolName);
// Every symbol name the table holds.
QStringList names();
// The font family of the glyphs ("Material Icons"), loaded on first use.
QString fontFamily();

// The glyph box of a symbol set at `fontSizePt` (the size of the text font it
// stands beside): symbols are drawn 1.2 x that size, since the icon font leaves
// a sixth of its em as margin.
double glyphSize(double fontSizePt);
// Draws `symbolName` centred in `rect` in `color`; `bold` thickens the
// strokes as a bold weight would. An unknown name draws nothing.
void draw(QPainter& p, const QRectF& rect, const QString& symbolName, const QColor& color, double fontSizePt,
          bool bold);
// The symbol as an icon (for menus and stock widgets).
QIcon icon(const QString& symbolName, const QColor& color, double fontSizePt);

}  // namespace orv::ChromeSymbols

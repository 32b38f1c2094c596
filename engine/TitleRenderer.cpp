// TBB and our headers before Qt's: Qt's keyword macros (emit, slots) would break them.
#include <tbb/parallel_for.h>

#include "engine/TitleImageCache.h"
#include "engine/TitleRenderer.h"
#include "model/EnumText.h"
#include "model/Numeric.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

namespace orv {

namespace {

// 2835 dots per metre reads back as 72 dpi, so a font's point size is its pixel size.
constexpr int dotsPerMeter72 = 2835;
// Bitmaps above this many bytes are not made (a credits strip of thousands of lines).
constexpr qsizetype maxBitmapBytes = qsizetype(1) << 30;
// Font pixel sizes are held within this range (a size of 0, negative or NaN draws tiny).
constexpr double minFontPixels = 1;
constexpr double maxFontPixels = 8192;
// Metrics are read at this size and scaled, so they are not rounded to whole pixels.
constexpr double metricsReferencePixels = 1000;

// Text layout and painting need a QGuiApplication. A plain QCoreApplication, or no application at
// all, makes this false, and callers then return empty pictures.
bool canDraw() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

const QImage& referenceDevice() {
    // A function-local static, so it is built once and is safe to initialise from any thread. It
    // is a 1x1 image at 72 dpi, so layouts and metrics measured against it agree with the 72-dpi
    // bitmaps they are drawn on.
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        image.setDotsPerMeterX(dotsPerMeter72);
        image.setDotsPerMeterY(dotsPerMeter72);
        return image;
    }();
    return device;
}

// Sides below 1 become 1. The byte count is computed in qsizetype, so it cannot overflow int:
// 32768 x 32768 x 4 bytes is 4 GiB, which is refused with a null image. The fill is needed because
// a new QImage's pixels are not initialised.
QImage makeBitmap(int width, int height) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (qsizetype(width) * qsizetype(height) * 4 > maxBitmapBytes) return {};
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return {};
    image.setDotsPerMeterX(dotsPerMeter72);
    image.setDotsPerMeterY(dotsPerMeter72);
    image.fill(Qt::transparent);
    return image;
}

// std::clamp would pass NaN through, so NaN is mapped to 0 first; every other value is held to
// 0..1.
double unit(double value) { return std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0); }

QColor toQColor(const RGBA& c) { return QColor::fromRgbF(unit(c.r), unit(c.g), unit(c.b), unit(c.a)); }

// Not clamped; every call in this file passes constants already in range.
QColor grey(double white, double alpha) { return QColor::fromRgbF(white, white, white, alpha); }

// Metric clones of families the default styles name.
struct FamilyAlias {
    const char* name;
    const char* family;
};
// An alias is used only when its clone family is installed; both alias steps check for it.
constexpr FamilyAlias familyAliases[] = {{"Helvetica Neue", "Nimbus Sans"}, {"Helvetica", "Nimbus Sans"}};

// call_once makes Qt's substitution table change once, even when the first fonts are requested
// from several threads at once.
void installSubstitutions() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (const auto& alias : familyAliases)
            if (QFontDatabase::hasFamily(QString::fromLatin1(alias.family)))
                QFont::insertSubstitution(QString::fromLatin1(alias.name), QString::fromLatin1(alias.family));
    });
}

// Tries the exact family first, then Qt's substitutes for the name in their order, including those
// installed above. The first installed one wins, and an empty name gives nothing.
std::optional<QString> installedFamily(const QString& name) {
    if (name.isEmpty()) return std::nullopt;
    if (QFontDatabase::hasFamily(name)) return name;
    for (const QString& substitute : QFont::substitutes(name))
        if (QFontDatabase::hasFamily(substitute)) return substitute;
    return std::nullopt;
}

// Makes differently written face names comparable: "NimbusSans-Bold" and "Nimbus Sans Bold" both
// become "nimbussansbold".
QString squeezed(const QString& name) {
    QString out;
    for (QChar c : name)
        if (c != u' ' && c != u'-' && c != u'_') out.append(c.toLower());
    return out;
}

struct Face {
    QString family;
    QString style;  // empty: the family's regular face
};

// A face named like "Nimbus Sans Bold", "NimbusSans-Bold" or "HelveticaNeue-Bold".
std::optional<Face> namedFace(const QString& name) {
    // Example: "HelveticaNeue-Bold" squeezes to "helveticaneuebold". The alias prefix
    // "helveticaneue" leaves "bold", which is compared with each squeezed style name of Nimbus
    // Sans. A name equal to the prefix gives the regular face.
    const QString wanted = squeezed(name);
    if (wanted.isEmpty()) return std::nullopt;
    auto match = [&](const QString& family, const QString& prefix) -> std::optional<Face> {
        const QString key = squeezed(prefix);
        if (key.isEmpty() || !wanted.startsWith(key)) return std::nullopt;
        const QString rest = wanted.mid(key.size());
        if (rest.isEmpty()) return Face{family, {}};
        for (const QString& style : QFontDatabase::styles(family))
            if (squeezed(style) == rest) return Face{family, style};
        return std::nullopt;
    };
    // Aliases are tried before installed families. Among families, the first in the database's
    // order whose squeezed name starts the wanted name and leaves a known style wins.
    for (const auto& alias : familyAliases) {
        const QString family = QString::fromLatin1(alias.family);
        if (!QFontDatabase::hasFamily(family)) continue;
        if (auto face = match(family, QString::fromLatin1(alias.name))) return face;
    }
    for (const QString& family : QFontDatabase::families())
        if (auto face = match(family, family)) return face;
    return std::nullopt;
}

double fontPixels(double pixels) {
    // The test is negated so that NaN fails it too. For example, 0 gives 1, and 10000 gives 8192
    // on the next line.
    if (!(pixels >= minFontPixels)) return minFontPixels;  // NaN too
    return std::min(pixels, maxFontPixels);
}

// Replaces each break with one space, so QTextLayout makes a single line and the text's length and
// character positions do not change.
QString forOneLine(QString text) {
    for (QChar& c : text)
        if (c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) c = u' ';
    return text;
}

// Shadow under what is drawn after it: offset in y-up pixels, blur radius, colour.
struct Shadow {
    double dx = 0;
    // y-up, so the negative values the callers use put the shadow below the text.
    double dy = 0;
    double blur = 0;
    QColor color;
};

// Separable Gaussian over one plane; outside the plane counts as 0.
void gaussianBlur(std::vector<float>& plane, int width, int height, double sigma) {
    // A sigma of zero, below zero or NaN leaves the plane unchanged.
    if (!(sigma > 0) || plane.empty()) return;
    // The kernel spans 3 sigma each way. For example, sigma 4 gives radius 12 and 25 taps; it is
    // normalised to sum 1 on the next lines.
    const int radius = std::max(1, static_cast<int>(std::ceil(3 * sigma)));
    std::vector<float> kernel(2 * radius + 1);
    double sum = 0;
    for (int k = -radius; k <= radius; ++k) sum += kernel[k + radius] = static_cast<float>(std::exp(-(k * k) / (2 * sigma * sigma)));
    for (float& w : kernel) w = static_cast<float>(w / sum);
    std::vector<float> rows(plane.size());
    // Horizontal pass into rows. Each task writes only its own row, so rows run in parallel
    // without sharing writes.
    tbb::parallel_for(0, height, [&](int y) {
        const float* in = plane.data() + std::size_t(y) * width;
        float* out = rows.data() + std::size_t(y) * width;
        for (int x = 0; x < width; ++x) {
            float acc = 0;
            // Taps that would fall outside the row are skipped rather than renormalised; that is
            // how outside counts as 0, and values near the edges fade.
            const int from = std::max(-radius, -x), to = std::min(radius, width - 1 - x);
            for (int k = from; k <= to; ++k) acc += in[x + k] * kernel[k + radius];
            out[x] = acc;
        }
    });
    // Vertical pass from rows back into plane; it reads only rows, so writing plane in parallel
    // does not disturb its input.
    tbb::parallel_for(0, height, [&](int y) {
        float* out = plane.data() + std::size_t(y) * width;
        const int from = std::max(-radius, -y), to = std::min(radius, height - 1 - y);
        for (int x = 0; x < width; ++x) out[x] = 0;
        for (int k = from; k <= to; ++k) {
            const float* in = rows.data() + std::size_t(y + k) * width;
            const float w = kernel[k + radius];
            for (int x = 0; x < width; ++x) out[x] += in[x] * w;
        }
    });
}

// Drawing on one bitmap in y-up coordinates (origin at the lower left).
class Bitmap {
public:
    // The painter starts only when the image was allocated; callers check ok() before drawing.
    Bitmap(int width, int height) : image_(makeBitmap(width, height)) {
        if (image_.isNull()) return;
        painter_.begin(&image_);
        painter_.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    }
    bool ok() const { return !image_.isNull(); }
    double height() const { return image_.height(); }

    // Ends the painter first, so all painting is done before the image is handed out.
    QImage finish() {
        if (painter_.isActive()) painter_.end();
        return image_;
    }

    void fillRect(double x, double y, double w, double h, QColor color) {
        // Flips y-up to QPainter's y-down. On a 1080-high bitmap, y = 0 and h = 10 give a top edge
        // at 1070.
        painter_.fillRect(QRectF(x, height() - y - h, w, h), color);
    }

    void fillRoundedRect(double x, double y, double w, double h, double radius, QColor color) {
        QPainterPath path;
        path.setFillRule(Qt::WindingFill);
        path.addRoundedRect(QRectF(x, height() - y - h, w, h), radius, radius);
        painter_.fillPath(path, color);
    }

    // Draws line with its baseline origin at (x, y), its shadow first when given.
    void drawLine(const TextDraw::Line& line, double x, double y, const std::optional<Shadow>& shadow) {
        // The shadow is skipped when its colour is fully transparent. It is drawn before the text,
        // so the text lies over it.
        if (line.text().isEmpty()) return;
        const QPointF baseline(x, height() - y);
        if (shadow && shadow->color.alpha() > 0) drawShadow(line, baseline, *shadow);
        line.draw(painter_, baseline);
    }

private:
    void drawShadow(const TextDraw::Line& line, QPointF baseline, const Shadow& shadow) {
        // The blur value is treated as twice sigma. For example, blur 8 gives sigma 4 and a reach
        // of 12 pixels.
        const double sigma = std::max(shadow.blur, 0.0) / 2;
        const int radius = static_cast<int>(std::ceil(3 * sigma));
        // dy is y-up, so it is negated for QPainter's y-down coordinates.
        const QPointF at = baseline + QPointF(shadow.dx, -shadow.dy);
        // Room for overhangs and marks beyond the line's typographic box.
        const double pad = 0.5 * (line.ascent() + line.descent()) + 2;
        const QRectF ink(at.x() - pad, at.y() - line.ascent() - pad, line.width() + 2 * pad,
                         line.ascent() + line.descent() + 2 * pad);
        // The area may reach one blur radius beyond the bitmap, so ink just outside still blurs
        // into the edge pixels.
        const QRect bounds(-radius, -radius, image_.width() + 2 * radius, image_.height() + 2 * radius);
        const QRect area = ink.adjusted(-radius, -radius, radius, radius).toAlignedRect() & bounds;
        if (area.isEmpty()) return;
        QImage mask = makeBitmap(area.width(), area.height());
        if (mask.isNull()) return;
        {
            // Scoped so that this painter ends before the mask's pixels are read.
            QPainter painter(&mask);
            painter.setRenderHints(painter_.renderHints());
            // Shifts the baseline into the mask's own coordinates, whose origin is the area's
            // top-left corner.
            line.draw(painter, at - QPointF(area.topLeft()));
        }
        std::vector<float> alpha(std::size_t(area.width()) * area.height());
        for (int y = 0; y < area.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
            // Premultiplying leaves the alpha channel as it is, so qAlpha reads the glyph coverage
            // directly.
            for (int x = 0; x < area.width(); ++x) alpha[std::size_t(y) * area.width() + x] = qAlpha(row[x]) / 255.0f;
        }
        gaussianBlur(alpha, area.width(), area.height(), sigma);
        const float shadowAlpha = static_cast<float>(shadow.color.alphaF());
        for (int y = 0; y < area.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(mask.scanLine(y));
            for (int x = 0; x < area.width(); ++x) {
                const float a = std::clamp(alpha[std::size_t(y) * area.width() + x] * shadowAlpha, 0.0f, 1.0f);
                // The bitmap format is premultiplied, so the shadow colour is premultiplied by the
                // blurred coverage times the colour's own alpha.
                row[x] = qPremultiply(qRgba(shadow.color.red(), shadow.color.green(), shadow.color.blue(), qRound(a * 255)));
            }
        }
        painter_.drawImage(area.topLeft(), mask);
    }

    QImage image_;
    // Declared after image_, so it is destroyed first and painting ends before the image it paints
    // on is freed.
    QPainter painter_;
};

// Both fonts of one layout with their metrics.
struct SizedFont {
    QFont font;
    TextDraw::Metrics metrics;
    // The descender is negative, so this is the full height: an ascender of 80 and a descender of
    // -20 give 100.
    double lineHeight() const { return metrics.ascender - metrics.descender; }
};

SizedFont sizedFont(const std::string& name, TextDraw::FontKind kind, double pixels) {
    SizedFont f{TextDraw::font(name, kind, pixels), {}};
    f.metrics = TextDraw::metrics(f.font);
    return f;
}

QString qs(const std::string& text) { return QString::fromStdString(text); }

// "a|b" becomes "a\|b" and "a\b" becomes "a\\b", so the separator can only come from the key
// itself.
void appendEscaped(std::string& key, const std::string& field) {
    for (char c : field) {
        if (c == '|' || c == '\\') key += '\\';
        key += c;
    }
}

// The picture under key, else rasterised outside the cache's lock and stored.
template <class Rasterise>
image::Image cached(const std::string& key, const Rasterise& rasterise) {
    auto& cache = TitleImageCache::shared();
    // When there is no GUI application, nothing is stored, so a later call can still rasterise.
    // Two callers that miss at once may both rasterise, because the lock is not held while
    // drawing.
    if (auto hit = cache.find(key)) return *hit;
    if (!canDraw()) return {};
    image::Image picture = image::Image::fromQImage(rasterise());
    cache.store(key, picture);
    return picture;
}

}  // namespace

// ---- TextDraw ----

namespace TextDraw {

QFont font(const std::string& fontName, FontKind kind, double pixelSize) {
    installSubstitutions();
    const QString name = qs(fontName);
    // The kind's weight is used only by the family and system-font steps; a named face keeps its
    // own weight.
    const QFont::Weight weight = kind == FontKind::main ? QFont::Bold : QFont::Normal;
    QFont font;
    if (auto family = installedFamily(name)) {
        font.setFamily(*family);
        font.setWeight(weight);
        font.setItalic(false);
    } else if (auto face = namedFace(name)) {
        // That face whatever the kind: its own weight and slant.
        font.setFamily(face->family);
        if (face->style.isEmpty()) {
            font.setWeight(QFont::Normal);
            font.setItalic(false);
        } else {
            font.setWeight(static_cast<QFont::Weight>(QFontDatabase::weight(face->family, face->style)));
            font.setItalic(QFontDatabase::italic(face->family, face->style));
            font.setStyleName(face->style);
        }
    } else {
        // Keeps the system font's family but gets the size set below, like the other steps.
        font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        font.setWeight(weight);
        font.setItalic(false);
    }
    // The point size is set as pixels, because the bitmaps and the reference device are 72 dpi.
    font.setPointSizeF(fontPixels(pixelSize));
    // Unhinted outlines keep advances proportional to the size.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(true);
    return font;
}

// Measures at 1000 pixels and scales down to the font's size. For example, an ascent of 930 at
// 1000 pixels becomes 22.32 for a 24-pixel font. The descent is negated so the descender is
// negative.
Metrics metrics(const QFont& font) {
    QFont reference(font);
    reference.setPointSizeF(metricsReferencePixels);
    const QFontMetricsF m(reference, &referenceDevice());
    const double scale = font.pointSizeF() / metricsReferencePixels;
    return {m.ascent() * scale, -m.descent() * scale};
}

Line::Line(const QString& text, const QFont& font, QColor color) : text_(text), color_(color) {
    // Laid out once against the 72-dpi reference device and then shared. The width comes from the
    // natural text width, which includes trailing spaces because of the flag below.
    auto layout = std::make_shared<QTextLayout>(forOneLine(text), font, &referenceDevice());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    // Right-to-left text too starts at the origin, as the layouts measure it.
    option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    layout->beginLayout();
    QTextLine textLine = layout->createLine();
    if (textLine.isValid()) {
        // A line width far beyond any text, so nothing wraps. When no valid line is made, the
        // width stays 0.
        textLine.setLineWidth(std::numeric_limits<int>::max() / 256.0);
        textLine.setPosition(QPointF(0, 0));
        width_ = textLine.naturalTextWidth();
    }
    layout->endLayout();
    layout_ = std::move(layout);
}

// A default-constructed Line has no layout and reports 0.
double Line::ascent() const { return layout_ && layout_->lineCount() > 0 ? layout_->lineAt(0).ascent() : 0; }

double Line::descent() const { return layout_ && layout_->lineCount() > 0 ? layout_->lineAt(0).descent() : 0; }

void Line::draw(QPainter& painter, const QPointF& baselineOrigin) const {
    if (!layout_ || layout_->lineCount() == 0 || text_.isEmpty()) return;
    const QTextLine textLine = layout_->lineAt(0);
    painter.save();
    painter.setPen(color_);
    // QTextLine::draw places the line's top at the point given, so the ascent is subtracted to put
    // the baseline on baselineOrigin. save and restore keep the caller's pen.
    textLine.draw(&painter, baselineOrigin - QPointF(0, textLine.ascent()));
    painter.restore();
}

Line line(const QString& text, const QFont& font, QColor color) { return Line(text, font, color); }

std::vector<QString> wrap(const QString& text, const QFont& font, double maxWidth) {
    std::vector<QString> lines;
    // Each paragraph ends with one push, so an empty paragraph gives one empty line and blank
    // lines keep their spacing.
    for (const QString& paragraph : text.split(u'\n', Qt::KeepEmptyParts)) {
        QString current;
        for (const QString& word : paragraph.split(u' ', Qt::KeepEmptyParts)) {
            // The first word of a line is taken without measuring it, so a word wider than
            // maxWidth stands alone.
            if (current.isEmpty()) {
                current = word;
                continue;
            }
            const QString candidate = current + u' ' + word;
            // Every candidate is measured with a full layout. For example, with maxWidth 100,
            // where "aa bb" measures 80 and "aa bb cc" measures 120, "aa bb cc" becomes "aa bb"
            // and "cc".
            if (Line(candidate, font, Qt::white).width() > maxWidth) {
                lines.push_back(current);
                current = word;
            } else {
                current = candidate;
            }
        }
        lines.push_back(current);
    }
    return lines;
}

}  // namespace TextDraw

// ---- TitleRenderer ----

namespace TitleRenderer {

int canvasSide(double pixels) {
    // For example, 1919.9 gives 1919; values below 1 give 1, and values above 32768 give 32768.
    const std::int64_t side = truncToInt64(pixels);
    return static_cast<int>(std::clamp<std::int64_t>(side, 1, maxCanvasSide));
}

std::string keyNumber(double value) {
    char buffer[64];
    // to_chars without a format gives the shortest text that reads back as the same double; 64
    // bytes hold any such text.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    if (!std::isfinite(value) || text.find('.') != std::string::npos) return text;
    const auto exponent = text.find('e');
    // Only integral finite values lack a point: "46" becomes "46.0", and "1e+20" becomes
    // "1.0e+20". inf and nan are kept as they are.
    text.insert(exponent == std::string::npos ? text.size() : exponent, ".0");
    return text;
}

std::string titleKey(const TitleSpec& spec, int width, int height) {
    const auto hash = static_cast<std::int64_t>(std::hash<TitleSpec>{}(spec));
    // The key carries the style name, the canvas size and the spec's hash, so each size of a title
    // is rasterised and cached separately.
    std::string key = spec.style == TitleStyle::credits ? std::string("credits") : std::string(text(spec.style));
    key += "|" + std::to_string(width) + "x" + std::to_string(height) + "|" + std::to_string(hash);
    return key;
}

std::string captionKey(const std::string& text, const CaptionStyle& style, int width, int height) {
    std::string key = "cap|" + std::to_string(width) + "x" + std::to_string(height) + "|";
    // '|' and '\' are escaped so that no text and font name can stand for another pair.
    appendEscaped(key, text);
    key += "|";
    appendEscaped(key, style.fontName);
    // Numbers go through keyNumber, so equal doubles always give equal text.
    key += "|" + keyNumber(style.size) + "|" + (style.box ? "true" : "false") + "|" + keyNumber(style.bottomMargin);
    return key;
}

double fadeAlpha(const TitleSpec& spec, std::int64_t frame, std::int64_t duration) {
    // A fade shorter than one frame means the title is always fully opaque.
    if (spec.fadeFrames < 1) return 1;
    const double fade = static_cast<double>(spec.fadeFrames);
    // Alpha ramps up over the first fadeFrames and down over the last ones. With fade 10 and
    // duration 100, frame 5 gives min(0.5, 9.5) = 0.5, and frame 95 gives 0.5. Frames outside the
    // clip give negative values, which become 0 below.
    const double a = std::min(static_cast<double>(frame) / fade, static_cast<double>(duration - frame) / fade);
    return a < 1 ? std::max(a, 0.0) : 1.0;
}

double creditsOffset(double stripHeight, double canvasHeight, std::int64_t frame, std::int64_t duration) {
    // Progress runs from 0 at frame 0 to 1 at the last frame, duration - 1. A clip of one frame or
    // less stays at 0.
    const double progress = duration > 1 ? static_cast<double>(frame) / static_cast<double>(duration - 1) : 0.0;
    // The offset goes from -stripHeight, with the strip just below the canvas, to canvasHeight,
    // with the strip just above it. For example, a 3000-pixel strip on a 1080-pixel canvas at
    // progress 0.5 gives 4080 x 0.5 - 3000 = -960.
    return (stripHeight + canvasHeight) * progress - stripHeight;
}

QImage still(const TitleSpec& spec, int width, int height) {
    if (!canDraw()) return {};
    const double W = std::max(width, 1), H = std::max(height, 1);
    Bitmap bitmap(static_cast<int>(W), static_cast<int>(H));
    if (!bitmap.ok()) return {};
    // u is one pixel of a 1080-high canvas. Sizes and gaps below are multiples of it, and the
    // secondary font is half the main size.
    const double u = H / 1080;
    const SizedFont M = sizedFont(spec.fontName, TextDraw::FontKind::main, u * spec.size);
    const SizedFont S = sizedFont(spec.fontName, TextDraw::FontKind::secondary, u * spec.size * 0.5);
    const QColor color = toQColor(spec.color);
    std::optional<Shadow> shadow;
    if (spec.shadow) shadow = Shadow{0, -3 * u, 8 * u, grey(0, 0.75)};

    if (spec.style == TitleStyle::lowerThird) {
        const TextDraw::Line main(qs(spec.text), M.font, color);
        std::optional<TextDraw::Line> secondary;
        if (!spec.subtitle.empty()) secondary.emplace(qs(spec.subtitle), S.font, color);
        const double w = secondary ? std::max(main.width(), secondary->width()) : main.width();
        double textHeight = M.lineHeight();
        if (secondary) textHeight += 6 * u + S.lineHeight();
        // The bar is 14u of padding above and below the text block, and it is 24u of padding each
        // side wider than the widest line.
        const double barHeight = 28 * u + textHeight;
        const double x0 = W * 0.06, y0 = H * 0.11;
        if (spec.showBar) {
            // The bar casts no shadow.
            bitmap.fillRoundedRect(x0, y0, 48 * u + w, barHeight, 14 * u, toQColor(spec.barColor));
            // A 6u accent strip over the bar's left edge.
            bitmap.fillRect(x0, y0, 6 * u, barHeight, grey(1, 0.9));
        }
        // The main baseline is the bar's top, less the padding and the ascender. With u = 1, an
        // ascender of 60, a line height of 75 and no subtitle: barHeight is 103, y0 is 118.8, and
        // y is 118.8 + 103 - 14 - 60 = 147.8.
        const double y = y0 + barHeight - 14 * u - M.metrics.ascender;
        const double x = x0 + 24 * u;
        bitmap.drawLine(main, x, y, shadow);
        // The subtitle baseline is lower by the 6u gap, the main descent and the subtitle ascent.
        if (secondary) bitmap.drawLine(*secondary, x, y - (6 * u - M.metrics.descender + S.metrics.ascender), shadow);
        return bitmap.finish();
    }

    // Centred title (credits never come here; drawn like a title if they did).
    const auto mainLines = TextDraw::wrap(qs(spec.text), M.font, W * 0.86);
    std::vector<QString> secondaryLines;
    if (!spec.subtitle.empty()) secondaryLines = TextDraw::wrap(qs(spec.subtitle), S.font, W * 0.86);
    const double Lm = M.lineHeight() * 1.08;
    const double Ls = S.lineHeight() * 1.15;
    const double G = secondaryLines.empty() ? 0 : 12 * u;
    // The block's height (gap plus all line steps) is centred vertically: (block + H) / 2 is its
    // top in y-up coordinates, and the first baseline sits one ascender below.
    double y = (G + Lm * double(mainLines.size()) + Ls * double(secondaryLines.size()) + H) * 0.5 - M.metrics.ascender;
    for (const QString& lineText : mainLines) {
        const TextDraw::Line line(lineText, M.font, color);
        bitmap.drawLine(line, (W - line.width()) * 0.5, y, shadow);
        y -= Lm;
    }
    // After the loop, y is one main step below the last main baseline. This puts the first
    // subtitle baseline G + Ls below that last main baseline.
    y -= G - (Lm - Ls);
    for (const QString& lineText : secondaryLines) {
        const TextDraw::Line line(lineText, S.font, color);
        bitmap.drawLine(line, (W - line.width()) * 0.5, y, shadow);
        y -= Ls;
    }
    return bitmap.finish();
}

QImage credits(const TitleSpec& spec, int width) {
    if (!canDraw()) return {};
    const double W = std::max(width, 1);
    // Credits scale with the canvas width, with 1920 pixels as the reference, so the strip's
    // height follows from the text alone.
    const double u = W / 1920;
    const SizedFont heading = sizedFont(spec.fontName, TextDraw::FontKind::main, u * spec.size * 0.6);
    const SizedFont body = sizedFont(spec.fontName, TextDraw::FontKind::secondary, u * spec.size * 0.42);
    struct Row {
        QString text;
        const SizedFont* font;
    };
    std::vector<Row> rows;
    if (!spec.subtitle.empty()) {
        // The subtitle becomes a heading, followed by one blank row.
        rows.push_back({qs(spec.subtitle), &heading});
        rows.push_back({{}, &body});
    }
    bool previousBlank = true;  // the first line is a heading
    for (const QString& line : qs(spec.text).split(u'\n', Qt::KeepEmptyParts)) {
        QString trimmed = line;
        while (!trimmed.isEmpty() && (trimmed.front() == u' ' || trimmed.front() == u'\t')) trimmed.remove(0, 1);
        while (!trimmed.isEmpty() && (trimmed.back() == u' ' || trimmed.back() == u'\t')) trimmed.chop(1);
        // Lines of only spaces and tabs count as blank. A non-blank line after a blank, or at the
        // start, is a heading, and it keeps its untrimmed text. For example, "Cast\nA\n\nCrew\nB"
        // gives the headings Cast and Crew and the body lines A and B.
        if (trimmed.isEmpty()) {
            rows.push_back({{}, &body});
            previousBlank = true;
        } else {
            rows.push_back({line, previousBlank ? &heading : &body});
            previousBlank = false;
        }
    }
    // Each row takes 1.25 line heights, plus a 20u margin at the top and the bottom. The height is
    // clamped to int here; a strip too big for a bitmap makes ok() false.
    double total = 40 * u;
    for (const Row& row : rows) total += row.font->lineHeight() * 1.25;
    const std::int64_t stripHeight = std::clamp<std::int64_t>(truncToInt64(total), 1, std::numeric_limits<int>::max());
    Bitmap bitmap(static_cast<int>(W), static_cast<int>(stripHeight));
    if (!bitmap.ok()) return {};
    std::optional<Shadow> shadow;
    if (spec.shadow) shadow = Shadow{0, -2 * u, 6 * u, grey(0, 0.7)};
    const QColor color = toQColor(spec.color);
    double y = double(stripHeight) - 20 * u;
    for (const Row& row : rows) {
        y -= row.font->lineHeight() * 1.25;
        if (row.text.isEmpty()) continue;
        const TextDraw::Line line(row.text, row.font->font, color);
        // y is the bottom of the row's slot, so the baseline is raised by the descent (the
        // descender is negative).
        bitmap.drawLine(line, (W - line.width()) * 0.5, y - row.font->metrics.descender, shadow);
    }
    return bitmap.finish();
}

QImage captionBitmap(const std::string& text, const CaptionStyle& style, int width, int height) {
    if (!canDraw()) return {};
    const double W = std::max(width, 1), H = std::max(height, 1);
    Bitmap bitmap(static_cast<int>(W), static_cast<int>(H));
    if (!bitmap.ok()) return {};
    const double u = H / 1080;
    const SizedFont font = sizedFont(style.fontName, TextDraw::FontKind::main, u * style.size);
    // wrap always returns at least one line, so lines.size() - 1 below cannot wrap around.
    const auto lines = TextDraw::wrap(qs(text), font.font, W * 0.8);
    const double A = font.metrics.ascender, D = font.metrics.descender;
    const double L = (A - D) * 1.12;
    // The bottom line's descent sits at bottomMargin times the height, and the first (top)
    // baseline is n - 1 line steps above that.
    double y = H * style.bottomMargin + L * double(lines.size() - 1) - D;
    std::optional<Shadow> shadow;
    // Only unboxed captions get a shadow. Its 2-pixel drop is not scaled with the canvas; its blur
    // is.
    if (!style.box) shadow = Shadow{0, -2, 5 * u, grey(0, 0.9)};
    for (const QString& lineText : lines) {
        const TextDraw::Line line(lineText, font.font, grey(1, 1));
        const double w = line.width();
        const double x = (W - w) * 0.5;
        // The box starts 6u below the line's descent and is L + 4u high, with 14u of room each
        // side.
        if (style.box) bitmap.fillRoundedRect(x - 14 * u, y + D - 6 * u, w + 28 * u, L + 4 * u, 8 * u, grey(0, 0.72));
        bitmap.drawLine(line, x, y, shadow);
        y -= L;
    }
    return bitmap.finish();
}

image::Image image(const TitleSpec& spec, double canvasWidth, double canvasHeight, std::int64_t frame,
                   std::int64_t duration) {
    const int W = canvasSide(canvasWidth), H = canvasSide(canvasHeight);
    const std::string key = titleKey(spec, W, H);
    if (spec.style == TitleStyle::credits) {
        // The whole strip is rasterised once per key and then moved for each frame.
        const image::Image strip = cached(key, [&] { return credits(spec, W); });
        if (strip.isEmpty()) return strip;
        const double shift = creditsOffset(strip.extent().height(), H, frame, duration);
        const image::Rect canvas = image::Rect::make(0, 0, W, H);
        const image::Image visible = strip.transformed(image::Affine::translation(0, shift)).cropped(canvas);
        // Before the strip enters and after it leaves, nothing of it overlaps the canvas, and the
        // empty image is returned.
        if (visible.extent().isEmpty()) return {};
        // The frame renderer centres a title picture's extent on the canvas, so the
        // visible part keeps the whole canvas as its extent to stay where it rolled.
        return visible.over(image::Image::color(0, 0, 0, 0).cropped(canvas));
    }
    const image::Image picture = cached(key, [&] { return still(spec, W, H); });
    const double alpha = fadeAlpha(spec, frame, duration);
    // The cached picture is unfaded, so every frame shares one raster. Scaling happens only while
    // fading.
    return alpha < 1 ? picture.alphaScaled(alpha) : picture;
}

image::Image caption(const std::string& text, const CaptionStyle& style, double canvasWidth, double canvasHeight) {
    const int W = canvasSide(canvasWidth), H = canvasSide(canvasHeight);
    // Captions are not faded; one raster serves each text, style and canvas size.
    return cached(captionKey(text, style, W, H), [&] { return captionBitmap(text, style, W, H); });
}

}  // namespace TitleRenderer

}  // namespace orv

#pragma once
// The three sheets' tables, defaults and texts, without widgets: New
// Sequence (frame sizes, rates, starting choices), Recovery (the note and
// each record's line) and Paste Attributes (the choices and the line about
// the copied clip). Values; main thread for what reads the controller.
#include <array>
#include <cstdint>
#include <optional>

#include <QDateTime>
#include <QLocale>
#include <QString>

#include "model/Project.h"

namespace orv {

namespace NewSequenceChoices {

struct FrameSize {
    const char16_t* label;
    std::int64_t width;
    std::int64_t height;
};
inline constexpr std::array<FrameSize, 6> frameSizes{{
    {u"1080p HD 16:9 (1920×1080)", 1920, 1080},
    {u"4K UHD 16:9 (3840×2160)", 3840, 2160},
    {u"720p HD (1280×720)", 1280, 720},
    {u"Vertical 9:16 (1080×1920)", 1080, 1920},
    {u"Square 1:1 (1080×1080)", 1080, 1080},
    {u"Portrait 4:5 (1080×1350)", 1080, 1350},
}};
inline const std::array<FrameRate, 8> rates{{
    {24000, 1001}, {24, 1}, {25, 1}, {30000, 1001}, {30, 1}, {50, 1}, {60000, 1001}, {60, 1}}};

// What a new sheet starts with: "Sequence", the first frame size, 30/1.
struct State {
    QString name = QStringLiteral("Sequence");
    int preset = 0;
    FrameRate rate{30, 1};
    friend bool operator==(const State&, const State&) = default;
};

QString rateLabel(const FrameRate& rate);  // FrameRate::label: "29.97 fps", "30 fps"
int rateIndex(const FrameRate& rate);      // position in `rates`, -1 when absent

}  // namespace NewSequenceChoices

namespace RecoveryTexts {

QString note();  // "TAVO Orvanel did not close normally last time. …"
// "Autosaved " + the time with a medium date and a short time of `locale`.
QString savedLine(const Date& saved, const QLocale& locale = QLocale::system());
QDateTime toDateTime(const Date& date);

}  // namespace RecoveryTexts

namespace PasteAttributesChoices {

struct Choice {
    const char16_t* label;
    AttributeSet bit;
};
const std::array<Choice, 5>& choices();

// "From “name” onto N selected clip(s):", or "Copy a clip first (Ctrl+C)." with no source.
QString line(const std::optional<Clip>& source, std::size_t selected);

}  // namespace PasteAttributesChoices

}  // namespace orv

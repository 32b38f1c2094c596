#pragma once
// Per-clip and per-sequence settings stored in the project file: picture
// placement, speed, sound, transitions, titles, colours and grades.
// Plain value types: cheap to copy, compared field by field.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/EnumText.h"

namespace orv {

struct RGBA {
    double r = 0, g = 0, b = 0, a = 0;  // 0 ... 1 each
    friend bool operator==(const RGBA&, const RGBA&) = default;
};

enum class FitMode { fit, fill, stretch };
template <> struct EnumTexts<FitMode> {
    static constexpr std::array<std::pair<FitMode, std::string_view>, 3> table{{
        {FitMode::fit, "Fit"}, {FitMode::fill, "Fill"}, {FitMode::stretch, "Stretch"}}};
};

// Slow pan and zoom over the clip's length: scale factors and offsets (sequence pixels) at the first and last frame.
struct KenBurns {
    double startScale = 1, endScale = 1;
    double startX = 0, startY = 0, endX = 0, endY = 0;
    bool ease = false;
    friend bool operator==(const KenBurns&, const KenBurns&) = default;
};

// Placement of a clip's picture on the canvas. x, y in sequence pixels from the
// canvas centre (y up); rotation in degrees; crops are fractions of the picture.
struct Transform {
    double x = 0, y = 0;
    double scale = 1;
    double rotation = 0;
    double opacity = 1;
    double cropL = 0, cropR = 0, cropT = 0, cropB = 0;
    FitMode fit = FitMode::fit;
    std::optional<KenBurns> kenBurns;
    bool flipH = false;
    friend bool operator==(const Transform&, const Transform&) = default;
};

struct SpeedSettings {
    double rate = 1;  // 1 = normal; the start rate of a ramp
    bool reverse = false;
    bool freeze = false;
    std::optional<double> rampTo;  // present: linear ramp from rate to rampTo
    // Source frames used by a timeline length of `frames`, at least 1.
    // Defined with the clip primitives (model/edit).
    std::int64_t consumed(std::int64_t frames) const;
    friend bool operator==(const SpeedSettings&, const SpeedSettings&) = default;
};

struct Keyframe {
    std::int64_t frame = 0;  // frames from the clip's start
    double value = 0;
    friend bool operator==(const Keyframe&, const Keyframe&) = default;
};

// Keyframed values, sorted by frame. Evaluation lives with the clip primitives.
struct KeyTrack {
    std::vector<Keyframe> keys;
    // Replaces the value of the first key at `frame`, or adds a key and keeps
    // the keys stably sorted by frame.
    void set(std::int64_t frame, double value);
    // Value at a clip-relative (possibly fractional) frame: straight lines
    // between keys, held outside them, `defaultValue` without keys.
    // value and shift are defined with the clip primitives (model/edit).
    double value(double at, double defaultValue) const;
    void shift(std::int64_t by);
    friend bool operator==(const KeyTrack&, const KeyTrack&) = default;
};

inline constexpr int equaliserBandCount = 10;

// Sound settings of one clip. Levels in dB, pan -1 (left) ... +1 (right),
// fades in frames.
struct AudioFX {
    double gainDB = 0;
    double pan = 0;
    KeyTrack volumeKeys;  // dB, added to gainDB
    KeyTrack panKeys;
    std::int64_t fadeIn = 0;
    std::int64_t fadeOut = 0;
    bool eqOn = false;
    std::vector<double> eq = std::vector<double>(equaliserBandCount, 0.0);  // dB per band, lowest first
    bool gateOn = false;
    double gateThresholdDB = -45;
    bool compOn = false;
    double compThresholdDB = -18;
    double compRatio = 3;
    double compMakeupDB = 0;
    bool muted = false;
    friend bool operator==(const AudioFX&, const AudioFX&) = default;
};

enum class TransitionKind { crossfade, dipToColor, wipe, push, zoom, slide };
template <> struct EnumTexts<TransitionKind> {
    static constexpr std::array<std::pair<TransitionKind, std::string_view>, 6> table{{
        {TransitionKind::crossfade, "Crossfade"},
        {TransitionKind::dipToColor, "Dip to Color"},
        {TransitionKind::wipe, "Wipe"},
        {TransitionKind::push, "Push"},
        {TransitionKind::zoom, "Zoom Through"},
        {TransitionKind::slide, "Slide Over"}}};
};

enum class Direction { left, right, up, down };
template <> struct EnumTexts<Direction> {
    static constexpr std::array<std::pair<Direction, std::string_view>, 4> table{{
        {Direction::left, "Left"}, {Direction::right, "Right"}, {Direction::up, "Up"}, {Direction::down, "Down"}}};
};

// The transition into a clip from the clip that abuts its head.
struct Transition {
    TransitionKind kind = TransitionKind::crossfade;
    std::int64_t duration = 0;  // frames
    RGBA color;                 // passed through by a dip
    Direction direction = Direction::left;
    friend bool operator==(const Transition&, const Transition&) = default;
};

enum class TitleStyle { lowerThird, centered, credits };
template <> struct EnumTexts<TitleStyle> {
    static constexpr std::array<std::pair<TitleStyle, std::string_view>, 3> table{{
        {TitleStyle::lowerThird, "Lower Third"}, {TitleStyle::centered, "Title"}, {TitleStyle::credits, "End Credits (roll)"}}};
};

// Content of a title clip. Hashable over every field (keys the title picture cache).
struct TitleSpec {
    TitleStyle style = TitleStyle::centered;
    std::string text = "Title";
    std::string subtitle;
    std::string fontName = "Helvetica Neue";
    double size = 96;  // points at 1080 lines; the renderer scales it
    RGBA color{1, 1, 1, 1};
    RGBA barColor{0.05, 0.35, 0.85, 0.85};
    bool showBar = true;
    bool shadow = true;
    std::int64_t fadeFrames = 12;

    // The title a new clip of the style starts with: placeholder texts, the
    // style's size, the bar on a lower third only.
    static TitleSpec forStyle(TitleStyle style);
    friend bool operator==(const TitleSpec&, const TitleSpec&) = default;
};

struct ColorWheel {
    double x = 0, y = 0;  // puck position
    double luma = 0;      // level
    friend bool operator==(const ColorWheel&, const ColorWheel&) = default;
};

struct CurvePoint {
    double x = 0, y = 0;  // 0 ... 1
    friend bool operator==(const CurvePoint&, const CurvePoint&) = default;
};

struct ToneCurve {
    std::vector<CurvePoint> points{{0, 0}, {1, 1}};  // identity
    friend bool operator==(const ToneCurve&, const ToneCurve&) = default;
};

struct ColorGrade {
    double exposure = 0;
    double contrast = 0;
    double saturation = 1;
    double temperature = 0;
    double tint = 0;
    ColorWheel lift, gamma, gain;
    ToneCurve master, red, green, blue;
    std::optional<std::string> lutPath;  // absolute path of a .cube table
    double lutAmount = 1;
    bool enabled = true;
    friend bool operator==(const ColorGrade&, const ColorGrade&) = default;
};

}  // namespace orv

template <> struct std::hash<orv::RGBA> { std::size_t operator()(const orv::RGBA&) const noexcept; };
template <> struct std::hash<orv::TitleSpec> { std::size_t operator()(const orv::TitleSpec&) const noexcept; };

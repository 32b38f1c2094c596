#pragma once
// Records a composition build hands to its consumers: the build options, the
// Reframe choice, the render plan with its entries and layer items, and the
// composition time base (frame f at rate num/den is the time f*den / num).
//
// Ownership and threads: a build makes one RenderPlan and its LayerItems and
// may change the items while it runs (plain range, track id, orientation);
// once the build has returned, the plan, its entries and its items are
// read-only and shared by every instruction and compositor thread without
// locks. Options are plain values passed by copy.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "model/EnumText.h"
#include "model/Project.h"
#include "model/Settings.h"
#include "platform/image/Geometry.h"
#include "platform/media/MediaTime.h"

namespace orv {

// A size in pixels, as two doubles.
struct Size {
    double width = 0;
    double height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

// How the canvas is fitted into another output size.
enum class Reframe { fit, fitBlur, fill };
template <>
struct EnumTexts<Reframe> {
    static constexpr std::array<std::pair<Reframe, std::string_view>, 3> table{
        {{Reframe::fit, "Fit (black bars)"},
         {Reframe::fitBlur, "Fit (blurred background)"},
         {Reframe::fill, "Fill (crop to fill)"}}};
};

// A half-open range of composition frames lower ... upper - 1 that bounds
// what a sequence may place (its nesting clip's visible part, or a build's region).
struct FrameWindow {
    std::int64_t lower = 0;
    std::int64_t upper = 0;
    friend bool operator==(const FrameWindow&, const FrameWindow&) = default;
};

struct BuildOptions {
    bool useProxies = false;           // read a media item's proxy when it exists
    std::optional<Size> size;          // output size; none = the sequence's size
    Reframe reframe = Reframe::fit;    // canvas into output
    std::optional<bool> burnCaptions;  // none = the sequence caption style's burnIn
    bool audio = true;                 // stems, sound tracks and the audio mix
    // Only these frames of the sequence are drawn (none = all of them): clips
    // of the sequence's own tracks that neither show there nor touch one that
    // does are left out, and pictures are placed only there, so a few seconds
    // of a long sequence build in a moment. The build keeps the sequence's
    // length; elsewhere it shows black.
    std::optional<FrameWindow> region;
    // Stills readable when the build runs must be drawn: one that cannot be
    // read later (moved away, damaged since) fails its frame, naming the
    // file, as a movie that can no longer be read does. For exports; playback
    // draws such a still as missing.
    bool stillsMustDraw = false;
    friend bool operator==(const BuildOptions&, const BuildOptions&) = default;
};

struct RenderEntry;
struct LayerItem;
using LayerItemPtr = std::shared_ptr<LayerItem>;

// The picture source of a layer.
struct LayerKind {
    struct Media {
        std::string path;  // the media item's own path (never its proxy or reversed copy)
        friend bool operator==(const Media&, const Media&) = default;
    };
    struct Still {
        std::string path;
        // Readable when a build with BuildOptions::stillsMustDraw ran: a
        // failure to read it later fails the frame instead of drawing nothing.
        bool mustDraw = false;
        friend bool operator==(const Still&, const Still&) = default;
    };
    struct Title {
        TitleSpec spec;
        friend bool operator==(const Title&, const Title&) = default;
    };
    // Transparent RGBA(0, 0, 0, 0) stands for a clip whose media is missing or has no picture.
    struct Color {
        RGBA color;
        friend bool operator==(const Color&, const Color&) = default;
    };
    // A nested sequence: its entries, in its own frames, and offset = the nesting clip's sourceIn.
    struct Group {
        std::vector<RenderEntry> entries;
        std::int64_t offset = 0;
    };

    std::variant<Media, Still, Title, Color, Group> value = Color{};

    static LayerKind media(std::string path) { return LayerKind{Media{std::move(path)}}; }
    static LayerKind still(std::string path) { return LayerKind{Still{std::move(path)}}; }
    static LayerKind title(TitleSpec spec) { return LayerKind{Title{std::move(spec)}}; }
    static LayerKind color(RGBA color) { return LayerKind{Color{color}}; }
    static LayerKind group(std::vector<RenderEntry> entries, std::int64_t offset);

    template <class T>
    const T* as() const {
        return std::get_if<T>(&value);
    }
};

// One clip's picture in a build. Frames are frames of the sequence that holds
// the clip (a group's items count in the nested sequence's frames).
struct LayerItem {
    LayerKind kind;
    Clip clip;                 // a copy of the clip as it was when the build ran
    std::int64_t visFrom = 0;  // picture needed in visFrom ... visTo - 1
    std::int64_t visTo = 0;
    std::int64_t plainFrom = 0;  // drawn as a plain layer in plainFrom ... plainTo - 1
    std::int64_t plainTo = 0;
    std::int32_t trackID = 0;  // composition track of a media layer; 0 = none
    image::Affine preferred;   // orientation of the source video track (y-up coefficients)

    // Its own trackID when not 0, then for a group the ids of its entries in
    // order (a transition gives the outgoing item's, then the incoming's).
    // Duplicates stay.
    std::vector<std::int32_t> allTrackIDs() const;
};

struct RenderEntry {
    // Draw the item alone in its plain frames.
    struct Layer {
        LayerItemPtr item;
    };
    // Draw the transition from `outgoing` to `incoming` in frames from ... to - 1;
    // `transition` is the incoming clip's transitionIn.
    struct TransitionWindow {
        LayerItemPtr outgoing;
        LayerItemPtr incoming;
        Transition transition;
        std::int64_t from = 0;
        std::int64_t to = 0;
    };

    std::variant<Layer, TransitionWindow> value;

    static RenderEntry layer(LayerItemPtr item) { return RenderEntry{Layer{std::move(item)}}; }
    static RenderEntry transition(LayerItemPtr outgoing, LayerItemPtr incoming, Transition transition,
                                  std::int64_t from, std::int64_t to) {
        return RenderEntry{TransitionWindow{std::move(outgoing), std::move(incoming), transition, from, to}};
    }
    template <class T>
    const T* as() const {
        return std::get_if<T>(&value);
    }
};

inline LayerKind LayerKind::group(std::vector<RenderEntry> entries, std::int64_t offset) {
    return LayerKind{Group{std::move(entries), offset}};
}

// What the compositor and the frame renderer read for every frame of a build.
struct RenderPlan {
    Size canvas;  // the sequence's width and height
    Size output;  // the render size: the options' size, else the canvas
    Reframe reframe = Reframe::fit;
    FrameRate rate;                    // the sequence's rate
    std::vector<RenderEntry> entries;  // drawing order: later entries over earlier ones
    SharedList<Caption> captions;
    CaptionStyle captionStyle;
    bool burnCaptions = false;  // the options' burnCaptions, else captionStyle.burnIn
};

using RenderPlanPtr = std::shared_ptr<const RenderPlan>;

// The composition time of `frame` at `rate`: value frame*den, timescale num.
// None when num does not fit a positive 32-bit timescale, den is not above 0,
// or frame*den does not fit 64 bits.
std::optional<media::MediaTime> compositionTime(std::int64_t frame, const FrameRate& rate);

}  // namespace orv

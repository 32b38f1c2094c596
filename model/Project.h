#pragma once
// The document: a project with its media, sequences, tracks and clips.
// Plain values with value equality; nothing points at anything else except by
// Uuid. Clip lists (ClipList), media and caption lists (SharedList) share
// storage between copies, so copying a whole project for an undo step or a
// drag preview is cheap and equality stops early on shared parts.
// Thread: values; the editor owns the open project on the main thread and
// hands copies to background work.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "model/Clip.h"
#include "model/ClipList.h"
#include "model/EnumText.h"
#include "model/Numeric.h"
#include "model/EditTypes.h"
#include "model/Settings.h"
#include "model/SharedList.h"
#include "model/Uuid.h"

namespace orv {

// A moment, as seconds since 2001-01-01 00:00:00 UTC (the file format's form).
struct Date {
    double secondsSince2001 = 0;
    static Date now();
    friend bool operator==(const Date&, const Date&) = default;
    friend auto operator<=>(const Date&, const Date&) = default;
};

// A rational frame rate num/den frames per second; frame f starts at f*den/num s.
// Equal only when both numbers are equal (30/1 differs from 60/2).
struct FrameRate {
    std::int64_t num = 30;
    std::int64_t den = 1;
    double fps() const { return static_cast<double>(num) / static_cast<double>(den); }
    // "HH:MM:SS:FF" without drop-frame counting; negative frames read as 0.
    // Never fails: a rate below half a frame per second counts 1 frame a second.
    std::string timecode(std::int64_t frame) const;
    // "29.97 fps", "25 fps" ...
    std::string label() const;
    friend bool operator==(const FrameRate&, const FrameRate&) = default;
};

enum class MediaKind { video, audio, image };
template <> struct EnumTexts<MediaKind> {
    static constexpr std::array<std::pair<MediaKind, std::string_view>, 3> table{{
        {MediaKind::video, "video"}, {MediaKind::audio, "audio"}, {MediaKind::image, "image"}}};
};

enum class TrackKind { video, audio };
template <> struct EnumTexts<TrackKind> {
    static constexpr std::array<std::pair<TrackKind, std::string_view>, 2> table{{
        {TrackKind::video, "video"}, {TrackKind::audio, "audio"}}};
};

// One imported file. duration in seconds, size in pixels.
struct MediaItem {
    Uuid id = Uuid::make();
    std::string name;
    MediaKind kind = MediaKind::video;
    std::string path;                        // absolute
    std::optional<std::string> relativePath; // from the project file's folder, filled in on save
    double duration = 0;
    std::int64_t width = 0, height = 0;
    double nominalFPS = 0;
    bool hasVideo = false, hasAudio = false;
    std::optional<std::string> proxyPath;
    std::optional<std::string> reversedPath;
    std::string bin = "Media";
    friend bool operator==(const MediaItem&, const MediaItem&) = default;
};

// Address of one track inside a sequence (never stored in a project file).
struct TrackRef {
    TrackKind kind = TrackKind::video;
    int index = 0;
    friend bool operator==(const TrackRef&, const TrackRef&) = default;
    friend auto operator<=>(const TrackRef&, const TrackRef&) = default;
};

struct Track {
    Uuid id = Uuid::make();
    TrackKind kind = TrackKind::video;
    std::string name;
    ClipList clips;  // sorted by start, never overlapping
    bool muted = false;
    bool solo = false;
    bool locked = false;
    double volumeDB = 0;
    double pan = 0;  // -1 ... +1
    static Track make(TrackKind kind, std::string name);
    // Stable sort of the clips by start.
    void sort();
    // End of the last clip, 0 when empty (defined in model/edit).
    std::int64_t end() const;
    friend bool operator==(const Track&, const Track&) = default;
};

struct Marker {
    Uuid id = Uuid::make();
    std::int64_t frame = 0;
    std::string name;
    std::int64_t color = 0;  // index into the six-colour marker palette
    friend bool operator==(const Marker&, const Marker&) = default;
};

// On screen for start <= f < end (frames).
struct Caption {
    Uuid id = Uuid::make();
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::string text;
    friend bool operator==(const Caption&, const Caption&) = default;
};

struct CaptionStyle {
    std::string fontName = "Helvetica Neue";
    double size = 46;  // points at 1080 lines
    bool burnIn = false;
    bool box = true;
    double bottomMargin = 0.08;  // fraction of the frame height
    friend bool operator==(const CaptionStyle&, const CaptionStyle&) = default;
};

// Arguments and results of the edit operations below.
using ClipIDs = std::unordered_set<Uuid>;
struct TrackItem {  // a clip meant for a track; placement sets its start
    TrackRef track;
    Clip clip;
};
struct ClipLocation {  // a clip's track and its index in that track's clips
    TrackRef track;
    std::size_t index = 0;
    friend bool operator==(const ClipLocation&, const ClipLocation&) = default;
};
struct GroupMember {  // one clip an edit acts on
    TrackRef track;
    Uuid id;
    friend bool operator==(const GroupMember&, const GroupMember&) = default;
};

// One timeline. A default-made sequence has tracks V1, V2 and A1, A2.
struct OrvSequence {
    Uuid id = Uuid::make();
    std::string name = "Sequence";
    std::int64_t width = 1920, height = 1080;  // pixels
    FrameRate rate;
    std::int64_t sampleRate = 48000;  // Hz
    std::vector<Track> video{Track::make(TrackKind::video, "V1"), Track::make(TrackKind::video, "V2")};
    std::vector<Track> audio{Track::make(TrackKind::audio, "A1"), Track::make(TrackKind::audio, "A2")};
    std::vector<Marker> markers;
    SharedList<Caption> captions;
    CaptionStyle captionStyle;
    double masterDB = 0;

    // The editor's "New Sequence": three video and three audio tracks.
    static OrvSequence make(std::string name, std::int64_t width, std::int64_t height, FrameRate rate);

    std::vector<Track>& tracks(TrackKind kind) { return kind == TrackKind::video ? video : audio; }
    const std::vector<Track>& tracks(TrackKind kind) const { return kind == TrackKind::video ? video : audio; }
    Track* track(TrackRef ref);
    const Track* track(TrackRef ref) const;
    // Every track address in canonical order: video 0 upwards, then audio 0 upwards.
    std::vector<TrackRef> trackRefs() const;

    // Edit operations, defined in model/edit. Pure value operations (no locks,
    // threads or I/O); they never change a locked track except link/unlink,
    // clamp instead of failing, and keep every changed track sorted by start.
    // `linked` extends an edit to the clips sharing the clip's linkID.
    // Frames are timeline frames at `rate`; results of edge edits are the
    // frames applied, with the requested sign (0: nothing changed).

    // Queries. Invalid track references give nothing / change nothing;
    // next/prev point into the track until it changes.
    bool valid(TrackRef ref) const;
    std::vector<TrackRef> allRefs() const { return trackRefs(); }
    std::vector<TrackRef> unlockedRefs() const;
    std::optional<ClipLocation> locate(const Uuid& clipID) const;
    std::optional<Clip> clip(const Uuid& clipID) const;
    std::vector<Uuid> partners(const Uuid& of) const;  // canonical order
    std::vector<GroupMember> group(const Uuid& clipID, bool linked) const;
    const Clip* next(const Clip& after, TrackRef on) const;  // touching the clip's end
    const Clip* prev(const Clip& before, TrackRef on) const;  // touching the clip's start
    std::optional<std::int64_t> nextStart(const Clip& after, TrackRef on) const;
    std::int64_t prevEnd(const Clip& before, TrackRef on) const;
    std::optional<std::size_t> clipIndex(std::int64_t atFrame, TrackRef in) const;
    void shiftClips(TrackRef on, std::int64_t fromFrame, std::int64_t by, const ClipIDs& except = {});
    void replace(const Clip& clip, TrackRef on);
    std::int64_t duration() const;
    std::vector<std::int64_t> snapPoints(const ClipIDs& excluding, std::optional<std::int64_t> playhead,
                                         const std::vector<std::int64_t>& extra) const;
    static std::optional<std::int64_t> snap(std::int64_t frame, const std::vector<std::int64_t>& to, std::int64_t within);
    std::vector<std::int64_t> editPoints() const;
    std::vector<std::pair<Uuid, Uuid>> cutPoints(TrackRef on) const;

    // Blade and bounded edge edits.
    std::int64_t blade(std::int64_t atFrame, const std::vector<TrackRef>& on);  // clips cut
    std::int64_t blade(const Uuid& clipID, std::int64_t atFrame, bool linked);
    std::int64_t trim(const Uuid& clipID, TrimEdge edge, std::int64_t by, bool linked);
    std::int64_t rippleTrim(const Uuid& clipID, TrimEdge edge, std::int64_t by, bool linked);
    std::int64_t roll(const Uuid& leftClipID, std::int64_t by, bool linked);
    std::int64_t slip(const Uuid& clipID, std::int64_t by, bool linked);
    std::int64_t slide(const Uuid& clipID, std::int64_t by, bool linked);

    // Placement and removal (ranges are fromFrame ... toFrame - 1).
    void clear(std::int64_t fromFrame, std::int64_t toFrame, TrackRef on);
    void overwrite(const std::vector<TrackItem>& items, std::int64_t atFrame);
    void insert(const std::vector<TrackItem>& items, std::int64_t atFrame);
    void append(const std::vector<TrackItem>& items);
    void lift(const ClipIDs& ids, bool linked);
    void rippleDelete(const ClipIDs& ids, bool linked);
    void liftRange(std::int64_t fromFrame, std::int64_t toFrame, const std::vector<TrackRef>& on);
    void extract(std::int64_t fromFrame, std::int64_t toFrame);
    std::int64_t closeGap(std::int64_t atFrame, TrackRef on);  // frames closed

    // Move, split edits, links, attributes.
    std::int64_t move(const ClipIDs& ids, std::int64_t by, int trackOffset, bool linked);  // time shift applied
    std::int64_t splitEdit(const Uuid& atHeadOf, std::int64_t frames, bool jCut);  // J-cut: negative
    void link(const ClipIDs& ids);
    void unlink(const ClipIDs& ids);
    void pasteAttributes(const Clip& from, const ClipIDs& to, AttributeSet what);

    friend bool operator==(const OrvSequence&, const OrvSequence&) = default;
};

inline constexpr std::string_view projectFormatTag = "tavo-orvanel-1";

struct Project {
    std::string format{projectFormatTag};
    Uuid id = Uuid::make();
    std::string name = "Untitled Project";
    SharedList<MediaItem> media;
    std::vector<OrvSequence> sequences;
    Uuid activeSequenceID;
    std::vector<std::string> bins{"Media"};
    Date created = Date::now();

    // The start-up project: one sequence "Sequence 1", 1920x1080 at 30/1, three
    // video and three audio tracks, active.
    static Project makeNew();

    // The sequence with activeSequenceID, else the first. Requires a sequence.
    const OrvSequence& active() const;
    OrvSequence& active();
    const OrvSequence* sequence(const Uuid& id) const;
    OrvSequence* sequence(const Uuid& id);
    const MediaItem* mediaItem(const Uuid& id) const;

    // Source frames of a media item at `rate`: absent for pictures, otherwise
    // floor(duration * num / den + 0.000001), at least 1.
    static std::optional<std::int64_t> sourceLimit(const MediaItem& item, FrameRate rate);

    // Nesting, defined in model/edit. nest: turns the given clips of the active
    // sequence into a new sequence shown by one nested clip (or a linked pair);
    // the new sequence's id, or nothing when nothing was done. nests: whether
    // `outer` shows `contains` through nested clips; callers pass depth 0.
    std::optional<Uuid> nest(const ClipIDs& ids, const std::string& name);
    bool nests(const Uuid& outer, const Uuid& contains, int depth = 0) const;

    // Frees the clip copies that reads of its clip lists made (ClipList); the
    // value is unchanged. For snapshots that are kept but seldom read (undo).
    void releaseViews();

    friend bool operator==(const Project&, const Project&) = default;
};

}  // namespace orv

template <> struct std::hash<orv::FrameRate> { std::size_t operator()(const orv::FrameRate&) const noexcept; };
template <> struct std::hash<orv::TrackRef> { std::size_t operator()(const orv::TrackRef&) const noexcept; };

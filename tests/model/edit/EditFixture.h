#pragma once
// The standard edit test sequence and compact track layouts for the edit tests.
//   V1: A [0,100) in 0 | B [100,200) in 50 | C [200,300) in 0
//   A1: a, b, c at the same places, each linked to the picture above it
//   V2, A2: empty. Every sourceLimit is 1000, rate 1, 30 fps.
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "model/Project.h"

namespace orv::test {

inline const TrackRef V1{TrackKind::video, 0};
inline const TrackRef V2{TrackKind::video, 1};
inline const TrackRef A1{TrackKind::audio, 0};
inline const TrackRef A2{TrackKind::audio, 1};

struct Row {
    std::int64_t start = 0, duration = 0, sourceIn = 0;
    friend bool operator==(const Row&, const Row&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Row& r) {
        return out << "[" << r.start << ", " << r.duration << ", " << r.sourceIn << "]";
    }
};
using Layout = std::vector<Row>;

inline Layout layout(const OrvSequence& s, TrackRef ref) {
    Layout rows;
    for (const Clip& c : s.track(ref)->clips) rows.push_back({c.start, c.duration, c.sourceIn});
    return rows;
}

inline const Layout baseLayout{{0, 100, 0}, {100, 100, 50}, {200, 100, 0}};

inline Clip mediaClip(std::string name, std::int64_t start, std::int64_t duration, std::int64_t sourceIn,
                      std::optional<Uuid> linkID = std::nullopt) {
    static const Uuid media = Uuid::make();
    Clip c;
    c.source = ClipSource::media(media);
    c.name = std::move(name);
    c.start = start;
    c.duration = duration;
    c.sourceIn = sourceIn;
    c.sourceLimit = 1000;
    c.linkID = linkID;
    return c;
}

// A colour clip without a source limit (like the "X" the placement tests insert).
inline Clip colorClip(std::string name, std::int64_t duration) {
    Clip c;
    c.source = ClipSource::color(RGBA{1, 1, 1, 1});
    c.name = std::move(name);
    c.duration = duration;
    return c;
}

inline OrvSequence base() {
    OrvSequence s;
    s.name = "Test";
    const char* pictures[] = {"A", "B", "C"};
    const char* sounds[] = {"a", "b", "c"};
    const std::int64_t sourceIns[] = {0, 50, 0};
    for (int i = 0; i < 3; ++i) {
        const Uuid link = Uuid::make();
        s.video[0].clips.push_back(mediaClip(pictures[i], 100 * i, 100, sourceIns[i], link));
        s.audio[0].clips.push_back(mediaClip(sounds[i], 100 * i, 100, sourceIns[i], link));
    }
    return s;
}

// The first clip with that name in canonical order.
inline Uuid idNamed(const OrvSequence& s, const std::string& name) {
    for (TrackRef ref : s.allRefs())
        for (const Clip& c : s.track(ref)->clips)
            if (c.name == name) return c.id;
    return {};
}

inline const Clip& clipAt(const OrvSequence& s, TrackRef ref, std::size_t index) { return s.track(ref)->clips[index]; }

inline std::vector<std::string> names(const OrvSequence& s, TrackRef ref) {
    std::vector<std::string> out;
    for (const Clip& c : s.track(ref)->clips) out.push_back(c.name);
    return out;
}

// One row of an operation table: an edit on the fixture and what it must give.
struct EditCase {
    const char* name;
    std::function<std::int64_t(OrvSequence&)> edit;  // returns the operation's result (0 for none)
    std::int64_t result;
    Layout v1;
    Layout a1;
};

}  // namespace orv::test

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "EditFixture.h"

using namespace orv;
using namespace orv::test;

namespace {

constexpr int clipsPerTrack = 400;
constexpr std::int64_t length = 10;

// V1 and A1 with 400 linked clips each, V2 and A2 with 400 unlinked clips.
OrvSequence longSequence() {
    OrvSequence s;
    for (int i = 0; i < clipsPerTrack; ++i) {
        const Uuid link = Uuid::make();
        const std::int64_t start = i * length;
        s.track(V1)->clips.push_back(mediaClip("v" + std::to_string(i), start, length, 0, link));
        s.track(A1)->clips.push_back(mediaClip("a" + std::to_string(i), start, length, 0, link));
        s.track(V2)->clips.push_back(mediaClip("w" + std::to_string(i), start, length, 0));
        s.track(A2)->clips.push_back(mediaClip("b" + std::to_string(i), start, length, 0));
    }
    return s;
}

}  // namespace

// An edit that moves every later clip keeps sharing them with the sequence
// before it (an undo step): only the clips it cut, trimmed or placed are new.
TEST(Sharing, EditsThatMoveLaterClipsShareThem) {
    struct Case {
        const char* name;
        std::function<void(OrvSequence&)> edit;
        std::size_t newClipsPerTrack;  // at most, on every track
    };
    const std::vector<Case> cases = {
        {"insert", [](OrvSequence& s) { s.insert({{V1, colorClip("X", 25)}}, 2005); }, 3},
        {"ripple trim", [](OrvSequence& s) { s.rippleTrim(s.track(V1)->clips[200].id, TrimEdge::tail, -4, true); }, 1},
        {"ripple delete", [](OrvSequence& s) { s.rippleDelete({s.track(V1)->clips[150].id}, true); }, 0},
        {"extract", [](OrvSequence& s) { s.extract(1503, 1527); }, 2},
        {"close gap", [](OrvSequence& s) {
             s.lift({s.track(V2)->clips[100].id}, false);
             s.closeGap(1005, V2);
         }, 0},
    };
    for (const Case& c : cases) {
        const OrvSequence before = longSequence();
        OrvSequence after = before;
        c.edit(after);
        ASSERT_NE(after, before) << c.name;
        for (TrackRef ref : after.allRefs()) {
            const ClipList& clips = after.track(ref)->clips;
            if (clips.empty()) continue;
            EXPECT_GE(clips.sharedClipCount(before.track(ref)->clips) + c.newClipsPerTrack, clips.size())
                << c.name << " on track " << static_cast<int>(ref.kind) << ref.index;
        }
    }
}

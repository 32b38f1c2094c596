#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <random>
#include <thread>
#include <vector>

#include "model/Project.h"
#include "model/ProjectJson.h"

using namespace orv;

namespace {

Clip clipAt(std::int64_t start, std::int64_t duration = 10) {
    Clip c;
    c.start = start;
    c.duration = duration;
    c.name = "c" + std::to_string(start);
    return c;
}

std::vector<Clip> evenClips(int count, std::int64_t length = 10) {
    std::vector<Clip> clips;
    for (int i = 0; i < count; ++i) clips.push_back(clipAt(i * length, length));
    return clips;
}

// Every way of reading the list agrees with the expected clips.
void expectReads(const ClipList& list, const std::vector<Clip>& expected) {
    ASSERT_EQ(list.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(list[i], expected[i]) << "index " << i;
        ASSERT_EQ(list.startAt(i), expected[i].start) << "index " << i;
    }
    std::size_t index = 0;
    for (const ClipList::Entry e : list.entries()) {
        ASSERT_EQ(e.index(), index);
        ASSERT_EQ(e.clip(), expected[index]);
        ++index;
    }
    EXPECT_EQ(index, expected.size());
    EXPECT_TRUE(std::equal(list.begin(), list.end(), expected.begin(), expected.end()));
    EXPECT_EQ(list.toVector(), expected);
    EXPECT_EQ(list, ClipList(expected));  // equal to the same clips stored plainly
    EXPECT_EQ(list.sortedByStart(), std::is_sorted(expected.begin(), expected.end(),
                                                   [](const Clip& a, const Clip& b) { return a.start < b.start; }));
}

}  // namespace

// Random edits on a list and on a plain vector give the same clips, and the
// copies taken along the way keep their values: chunk splits, merges,
// offsets, views and copy-on-write all meet here.
TEST(ClipList, RandomEditsMatchAPlainVectorAndLeaveCopiesAlone) {
    std::mt19937 random(20240611);
    auto pick = [&](std::size_t bound) { return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random); };
    std::vector<Clip> expected = evenClips(150);
    ClipList list(expected);
    std::vector<std::pair<ClipList, std::vector<Clip>>> snapshots;

    for (int step = 0; step < 1500; ++step) {
        const std::size_t n = expected.size();
        const int op = static_cast<int>(pick(9));
        if (op == 0 || n == 0) {
            const std::size_t at = pick(n + 1);
            const Clip c = clipAt(static_cast<std::int64_t>(pick(3000)));
            list.insert(at, c);
            expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(at), c);
        } else if (op == 1) {
            const std::size_t at = pick(n);
            list.erase(at);
            expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(at));
        } else if (op == 2) {
            const std::size_t at = pick(n);
            const auto by = static_cast<std::int64_t>(pick(41)) - 20;
            list.shiftFrom(at, by);
            for (std::size_t i = at; i < n; ++i) expected[i].start += by;
        } else if (op == 3) {
            const std::size_t at = pick(n);
            Clip& c = list.mut(at);
            c.start += 3;
            c.label = step;
            expected[at].start += 3;
            expected[at].label = step;
        } else if (op == 4) {
            const std::size_t at = pick(n);
            Clip c = expected[at];
            c.duration += 1;
            list.set(at, c);
            expected[at] = c;
        } else if (op == 5) {
            const auto cut = static_cast<std::int64_t>(pick(3000));
            const auto gone = list.eraseIf([&](const ClipList::Entry& e) { return e.start() >= cut && e.start() < cut + 40; });
            const auto before = expected.size();
            std::erase_if(expected, [&](const Clip& c) { return c.start >= cut && c.start < cut + 40; });
            ASSERT_EQ(gone, before - expected.size());
        } else if (op == 6) {
            const auto mark = static_cast<std::int64_t>(pick(3000));
            list.modifyIf([&](const Clip& c) { return c.start < mark; }, [](Clip& c) { c.name += "'"; });
            for (Clip& c : expected)
                if (c.start < mark) c.name += "'";
        } else if (op == 7) {
            list.sortByStart();
            std::stable_sort(expected.begin(), expected.end(), [](const Clip& a, const Clip& b) { return a.start < b.start; });
        } else if (pick(8) == 0) {
            snapshots.emplace_back(list, expected);
            (void)list[pick(n)];  // a read makes views in this object only
        }
        if (step % 50 == 0) expectReads(list, expected);
    }
    expectReads(list, expected);
    for (const auto& [copy, values] : snapshots) expectReads(copy, values);
}

// A shift behind a point re-stores no clip: the list before the shift keeps
// sharing every clip with the list after it, on a 2,000-clip track.
TEST(ClipList, ShiftSharesEveryClipWithTheCopyBeforeIt) {
    const ClipList before(evenClips(2000));
    ClipList after = before;
    after.shiftFrom(1000, 25);
    EXPECT_EQ(after.sharedClipCount(before), 2000u);
    EXPECT_EQ(after.startAt(999), 9990);
    EXPECT_EQ(after.startAt(1000), 10025);
    EXPECT_EQ(after[1999].start, 19990 + 25);
    EXPECT_EQ(before[1999].start, 19990);
    EXPECT_NE(after, before);
    after.shiftFrom(1000, -25);
    EXPECT_EQ(after, before);
}

// Starts at the 64-bit limits are held there, clip by clip, as addSaturating does.
TEST(ClipList, ShiftHoldsStartsAtTheLimits) {
    constexpr std::int64_t top = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t bottom = std::numeric_limits<std::int64_t>::min();
    struct Case {
        std::vector<std::int64_t> starts;
        std::int64_t by;
    };
    const std::vector<Case> cases = {
        {{0, 10, top - 5}, 10},
        {{bottom + 3, 0, 10}, -10},
        {{top - 1, top}, top},
        {{bottom, bottom + 1}, bottom},
        {{5, 6, 7}, -20},
    };
    for (const Case& c : cases) {
        std::vector<Clip> clips;
        for (std::int64_t start : c.starts) clips.push_back(clipAt(start, 1));
        ClipList list(clips);
        list.shiftFrom(0, c.by);
        list.shiftFrom(1, c.by);
        for (std::size_t i = 0; i < clips.size(); ++i) {
            clips[i].start = addSaturating(clips[i].start, c.by);
            if (i >= 1) clips[i].start = addSaturating(clips[i].start, c.by);
        }
        expectReads(list, clips);
    }
}

// Several threads read one shifted list at once; each sees the true starts.
TEST(ClipList, ConcurrentReadsOfAShiftedListAgree) {
    ClipList list(evenClips(500));
    list.shiftFrom(100, 7);
    std::vector<std::int64_t> expected;
    for (std::int64_t i = 0; i < 500; ++i) expected.push_back(i * 10 + (i >= 100 ? 7 : 0));
    std::vector<int> wrong(4, 0);
    std::vector<std::thread> readers;
    for (std::size_t t = 0; t < 4; ++t)
        readers.emplace_back([&, t] {
            for (std::size_t k = 0; k < expected.size(); ++k) {
                const std::size_t i = (k * 7 + t * 131) % expected.size();  // each thread its own order
                if (list[i].start != expected[i]) ++wrong[t];
            }
        });
    for (auto& reader : readers) reader.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

// References from reads survive a move of the list (tracks in a growing
// vector), and a copy reads the same clips without the original's views.
TEST(ClipList, ReadsSurviveMovesAndCopiesReadAlike) {
    std::vector<Track> tracks(1);
    tracks[0].clips = ClipList(evenClips(100));
    tracks[0].clips.shiftFrom(10, 4);
    const Clip& read = tracks[0].clips[50];
    for (int i = 0; i < 20; ++i) tracks.emplace_back();  // reallocates: the tracks move
    EXPECT_EQ(read.start, 504);
    const ClipList copy = tracks[0].clips;
    EXPECT_EQ(copy[50].start, 504);
    EXPECT_NE(&copy[50], &tracks[0].clips[50]);
}

// What a move keeps, into a new list or assigned over one with views of its
// own: references from reads, of stored clips and of the views of shifted
// ones alike, still read their clips once the moved-from list is gone.
// Iterators read through the list object: they are taken after the move.
TEST(ClipList, AMoveKeepsReferencesFromReads) {
    for (const bool assign : {false, true}) {
        std::optional<ClipList> source(std::in_place, evenClips(100));
        source->shiftFrom(10, 4);
        const Clip& stored = (*source)[5];
        const Clip& shifted = (*source)[50];
        std::optional<ClipList> target;
        if (assign) {
            target.emplace(evenClips(200));
            target->shiftFrom(0, 1);
            EXPECT_EQ((*target)[7].start, 71);  // a view of the target's own, freed by the assignment
            *target = std::move(*source);
        } else {
            target.emplace(std::move(*source));
        }
        source.reset();
        EXPECT_EQ(stored.start, 50) << assign;
        EXPECT_EQ(shifted.start, 504) << assign;
        EXPECT_EQ(&(*target)[50], &shifted) << assign;  // the same view, now the target's
        std::vector<std::int64_t> starts;
        for (const Clip& clip : *target) starts.push_back(clip.start);
        ASSERT_EQ(starts.size(), 100u) << assign;
        EXPECT_EQ(starts[5], 50) << assign;
        EXPECT_EQ(starts[50], 504) << assign;
    }
}

// A shifted list is written as the same clips stored plainly.
TEST(ClipList, ShiftedListEncodesLikeAPlainOne) {
    Track shifted;
    shifted.clips = ClipList(evenClips(300));
    shifted.clips.shiftFrom(120, 33);
    shifted.clips.mut(200).name = "changed";
    Track plain = shifted;
    plain.clips = ClipList(shifted.clips.toVector());
    EXPECT_EQ(json::encodeText(shifted, false), json::encodeText(plain, false));
    EXPECT_EQ(json::decodeText<Track>(json::encodeText(shifted, true)), shifted);
}

/*
 * Holds a track's clips as a list that copies cheaply and shares unchanged parts between copies. A
 * shared spine of pieces points at shared chunks of shared clips, and each piece adds an offset to
 * the starts its clips store, so shifting many clips only edits a few offsets. Writes copy on
 * demand at each level: beginWrite copies the spine, ownChunk a chunk, and then a single clip is
 * copied. Every write first drops the table of shifted clips that readers build lazily. Pieces
 * stay non-empty, renumber keeps their first indices current, and compactIfFragmented bounds how
 * many there are.
 */
#include "model/ClipList.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_set>

namespace orv {

namespace {

// A new list is cut into chunks of this many clips; a chunk that grows past
// maxChunk is halved. Small enough that copying one chunk's slots is cheap,
// large enough that the spine of a 2,000-clip track is a few dozen pieces.
constexpr std::size_t buildChunk = 32;
// insert halves a chunk that grows past this, and compaction never merges two pieces beyond it.
constexpr std::size_t maxChunk = 64;
// Pieces below this size are merged into a neighbour once a list has more
// pieces than size / minChunk + spareChunks.
constexpr std::size_t minChunk = 16;
// For 2,000 clips, compaction starts once the spine holds more than 2000 / 16 + 8 = 133 pieces.
constexpr std::size_t spareChunks = 8;

// Tests whether a + b fits in 64 bits before an offset or start is actually changed.
bool addFits(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    return !__builtin_add_overflow(a, b, &sum);
}

// What the sortedness and shift-limit checks need of a chunk's stored starts.
struct StartSummary {
    // For an empty slot list all three fields keep these defaults.
    bool sorted = true;
    std::int64_t minStart = 0;
    std::int64_t maxStart = 0;
};

StartSummary summarise(const std::vector<std::shared_ptr<Clip>>& slots) {
    StartSummary summary;
    if (slots.empty()) return summary;
    summary.minStart = summary.maxStart = slots.front()->start;
    for (std::size_t i = 1; i < slots.size(); ++i) {
        const std::int64_t start = slots[i]->start;
        // Only stored starts are compared; a piece adds one offset to all of them, so the order
        // inside a chunk is the same with or without it.
        if (start < slots[i - 1]->start) summary.sorted = false;
        summary.minStart = std::min(summary.minStart, start);
        summary.maxStart = std::max(summary.maxStart, start);
    }
    return summary;
}

}  // namespace

// The slots of some dozens of clips. Immutable once two pieces share it. A
// chunk that mut() handed a clip of may have changed since: its summary is
// then not trusted until a write refreshes it.
struct ClipList::Chunk {
    std::vector<std::shared_ptr<Clip>> slots;
    StartSummary stored;
    // Cleared by mut, because the caller may change a start. summary() then recomputes on every
    // call until refresh.
    bool summarised = false;

    void refresh() {
        stored = summarise(slots);
        summarised = true;
    }
    StartSummary summary() const { return summarised ? stored : summarise(slots); }
};

// A chunk and the frames added to the starts its clips store.
struct ClipList::Piece {
    std::shared_ptr<Chunk> chunk;
    // True start = stored start + offset: a stored 100 with offset 24 reads as 124.
    std::int64_t offset = 0;
    // Kept current by renumber after any change to piece sizes; size() and pieceOf rely on it.
    std::size_t first = 0;  // list index of the chunk's first clip
    std::size_t size() const { return chunk->slots.size(); }
};

// Per list index, the clip with its true start, made on first read of a clip
// whose piece has an offset. One clip at a time: a binary search over a
// shifted track copies the clips it looks at, not their chunks.
struct ClipList::Views {
    // One null slot per list index. Any write releases the table, so its size always matches the
    // list it was made for.
    explicit Views(std::size_t count) : clips(count) {}
    ~Views() {
        for (auto& clip : clips) delete clip.load(std::memory_order_relaxed);
    }
    Views(const Views&) = delete;
    Views& operator=(const Views&) = delete;
    // Atomic so that concurrent readers can fill slots; each slot is set at most once, by
    // compare-exchange.
    std::vector<std::atomic<const Clip*>> clips;
};

// Cuts the input into 32-clip chunks with offset 0: 70 clips give pieces of 32, 32 and 6 starting
// at 0, 32 and 64. An empty input leaves the spine null.
ClipList::ClipList(std::vector<Clip> clips) {
    if (clips.empty()) return;
    auto pieces = std::make_shared<Pieces>();
    pieces->reserve((clips.size() + buildChunk - 1) / buildChunk);
    for (std::size_t at = 0; at < clips.size(); at += buildChunk) {
        auto chunk = std::make_shared<Chunk>();
        const std::size_t end = std::min(at + buildChunk, clips.size());
        chunk->slots.reserve(end - at);
        for (std::size_t i = at; i < end; ++i) chunk->slots.push_back(std::make_shared<Clip>(std::move(clips[i])));
        chunk->refresh();
        pieces->push_back(Piece{std::move(chunk), 0, at});
    }
    spine_ = std::move(pieces);
}

// Shares the other list's spine. This list's views described its old content and are dropped;
// views are never copied.
ClipList& ClipList::operator=(const ClipList& other) {
    if (this == &other) return *this;
    releaseViews();
    spine_ = other.spine_;
    return *this;
}

ClipList& ClipList::operator=(ClipList&& other) noexcept {
    if (this == &other) return *this;
    releaseViews();
    spine_ = std::move(other.spine_);
    // A moved-from list hands over its view table too, since the table matches the spine that
    // moves with it.
    views_.store(other.views_.exchange(nullptr));
    return *this;
}

ClipList::~ClipList() { releaseViews(); }

void ClipList::releaseViews() { delete views_.exchange(nullptr); }

ClipList::size_type ClipList::size() const {
    if (!spine_ || spine_->empty()) return 0;
    // Relies on every piece's first being current.
    const Piece& last = spine_->back();
    return last.first + last.size();
}

const Clip& ClipList::at(size_type index) const {
    if (index >= size()) throw std::out_of_range("ClipList::at");
    return (*this)[index];
}

std::vector<Clip> ClipList::toVector() const {
    std::vector<Clip> clips;
    clips.reserve(size());
    for (const Entry e : entries()) clips.push_back(e.clip());
    return clips;
}

// Checks the hint and the piece after it first, so sequential reads avoid a search. Otherwise
// upper_bound finds the first piece starting past index, and the one before holds it: with firsts
// 0, 32 and 64, index 40 lands on piece 1.
ClipList::size_type ClipList::pieceOf(size_type index, size_type hint) const {
    const Pieces& pieces = *spine_;
    const auto holds = [&](size_type p) {
        return p < pieces.size() && pieces[p].first <= index && index < pieces[p].first + pieces[p].size();
    };
    if (holds(hint)) return hint;
    if (holds(hint + 1)) return hint + 1;
    const auto after = std::upper_bound(pieces.begin(), pieces.end(), index,
                                        [](size_type i, const Piece& p) { return i < p.first; });
    return static_cast<size_type>(after - pieces.begin()) - 1;
}

const Clip& ClipList::read(size_type index, size_type& piece) const {
    // The hint is updated in place, so the caller's next read starts from this piece.
    piece = pieceOf(index, piece);
    const Piece& p = (*spine_)[piece];
    const size_type inPiece = index - p.first;
    // Without an offset the stored clip is already true and is returned directly.
    if (p.offset == 0) return *p.chunk->slots[inPiece];
    return view(index, p);
}

const Clip& ClipList::view(size_type index, const Piece& piece) const {
    Views* table = views_.load(std::memory_order_acquire);
    if (!table) {
        // Racing readers may both build a table; the loser of the compare-exchange deletes its
        // own.
        auto* fresh = new Views(size());
        if (views_.compare_exchange_strong(table, fresh, std::memory_order_acq_rel, std::memory_order_acquire))
            table = fresh;
        else
            delete fresh;  // another reader made the table first
    }
    auto& slot = table->clips[index];
    const Clip* clip = slot.load(std::memory_order_acquire);
    if (clip) return *clip;
    // Only this one clip is copied, with the piece's offset folded into its start. The copy lives
    // until the table is released.
    auto* made = new Clip(*piece.chunk->slots[index - piece.first]);
    made->start += piece.offset;
    if (slot.compare_exchange_strong(clip, made, std::memory_order_acq_rel, std::memory_order_acquire)) return *made;
    delete made;  // another reader made it first
    return *clip;
}

ClipList::Entry ClipList::entry(size_type index) const {
    const Piece& p = (*spine_)[pieceOf(index, 0)];
    // The entry carries the stored clip, its piece's offset and its index, without making a view.
    return Entry(*p.chunk->slots[index - p.first], p.offset, index);
}

ClipList::Entry ClipList::EntryRange::iterator::operator*() const {
    const Piece& p = (*pieces_)[piece_];
    return Entry(*p.chunk->slots[inPiece_], p.offset, index_);
}

ClipList::EntryRange::iterator& ClipList::EntryRange::iterator::operator++() {
    ++index_;
    // Moving to the next piece when this one is used up depends on no piece being empty.
    if (++inPiece_ == (*pieces_)[piece_].size()) {
        ++piece_;
        inPiece_ = 0;
    }
    return *this;
}

bool ClipList::sortedByStart() const {
    if (!spine_) return true;
    bool first = true;
    std::int64_t previousLast = 0;
    for (const Piece& p : *spine_) {
        // A piece's summary covers the order inside it; the boundary test below compares the true
        // last start of one piece with the true first start of the next.
        if (!p.chunk->summary().sorted) return false;
        const std::int64_t head = p.chunk->slots.front()->start + p.offset;
        if (!first && head < previousLast) return false;
        previousLast = p.chunk->slots.back()->start + p.offset;
        first = false;
    }
    return true;
}

// Returns the first index whose start is not below frame, probing with startAt. The result is
// meaningful only when the list is sorted by start.
ClipList::size_type ClipList::lowerBoundStart(std::int64_t frame) const {
    size_type lo = 0, hi = size();
    while (lo < hi) {
        const size_type mid = lo + (hi - lo) / 2;
        if (startAt(mid) < frame)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// ---------------------------------------------------------------- writing

ClipList::Pieces& ClipList::beginWrite() {
    // Views go first, because any write may change what they show. A spine shared with another
    // list is copied; the copy still shares every chunk.
    releaseViews();
    if (!spine_)
        spine_ = std::make_shared<Pieces>();
    else if (spine_.use_count() != 1)
        spine_ = std::make_shared<Pieces>(*spine_);
    return *spine_;
}

ClipList::Chunk& ClipList::ownChunk(size_type piece) {
    auto& chunk = (*spine_)[piece].chunk;
    // Copies only the vector of clip pointers; the clips themselves stay shared until a slot is
    // written.
    if (chunk.use_count() != 1) chunk = std::make_shared<Chunk>(*chunk);
    return *chunk;
}

void ClipList::renumber(size_type fromPiece) {
    Pieces& pieces = *spine_;
    for (size_type p = fromPiece; p < pieces.size(); ++p)
        pieces[p].first = p == 0 ? 0 : pieces[p - 1].first + pieces[p - 1].size();
}

// Cuts a piece in two before its clip `at` (0 < at < size); both keep the offset.
void ClipList::splitPiece(size_type piece, size_type at) {
    Pieces& pieces = *spine_;
    Piece& p = pieces[piece];
    auto left = std::make_shared<Chunk>();
    auto right = std::make_shared<Chunk>();
    auto& slots = p.chunk->slots;
    const auto middle = slots.begin() + static_cast<std::ptrdiff_t>(at);
    // A chunk owned only by this piece gives up its slots. A shared one is copied, and the other
    // list keeps its chunk intact.
    if (p.chunk.use_count() == 1) {
        left->slots.assign(std::make_move_iterator(slots.begin()), std::make_move_iterator(middle));
        right->slots.assign(std::make_move_iterator(middle), std::make_move_iterator(slots.end()));
    } else {
        left->slots.assign(slots.begin(), middle);
        right->slots.assign(middle, slots.end());
    }
    left->refresh();
    right->refresh();
    // The total count is unchanged, so later pieces keep their firsts and no renumber is needed.
    Piece second{std::move(right), p.offset, p.first + at};
    p.chunk = std::move(left);
    pieces.insert(pieces.begin() + static_cast<std::ptrdiff_t>(piece) + 1, std::move(second));
}

// Gives a piece offset 0 by storing true starts (copies of shared clips).
void ClipList::normalise(size_type piece) {
    Piece& p = (*spine_)[piece];
    if (p.offset == 0) return;
    Chunk& chunk = ownChunk(piece);
    for (auto& slot : chunk.slots) {
        // A clip shared with another list is copied before its start changes, so that list's clips
        // keep their starts.
        if (slot.use_count() != 1) slot = std::make_shared<Clip>(*slot);
        slot->start += p.offset;
    }
    p.offset = 0;
    chunk.refresh();
}

void ClipList::storeAt(size_type piece, size_type inPiece, Clip value, bool replace) {
    std::int64_t stored = 0;
    // Stores start minus offset: with offset 10 a start of 110 is stored as 100. If the
    // subtraction overflows, the piece is normalised first so it can hold the true start.
    if (__builtin_sub_overflow(value.start, (*spine_)[piece].offset, &stored)) {
        normalise(piece);
        stored = value.start;
    }
    value.start = stored;
    Chunk& chunk = ownChunk(piece);
    auto slot = std::make_shared<Clip>(std::move(value));
    if (replace)
        chunk.slots[inPiece] = std::move(slot);
    else
        chunk.slots.insert(chunk.slots.begin() + static_cast<std::ptrdiff_t>(inPiece), std::move(slot));
    chunk.refresh();
}

// Merges runs of small pieces (and neighbours with equal offsets) once the
// spine has grown well beyond size / minChunk pieces, so copying a spine
// stays proportional to the clips over the chunk size. Clips of the smaller
// of two merged pieces are re-stored against the larger one's offset.
void ClipList::compactIfFragmented() {
    if (!spine_) return;
    Pieces& pieces = *spine_;
    if (pieces.empty()) {
        spine_.reset();
        return;
    }
    if (pieces.size() <= size() / minChunk + spareChunks) return;
    Pieces merged;
    merged.reserve(pieces.size());
    for (Piece& p : pieces) {
        if (!merged.empty()) {
            Piece& last = merged.back();
            const bool fits = last.size() + p.size() <= maxChunk;
            // Merging is worth it when the offsets already agree, or when either piece is small.
            const bool worth = last.offset == p.offset || last.size() < minChunk || p.size() < minChunk;
            const bool leftBase = last.size() >= p.size();
            // The larger piece keeps its offset, and only the smaller one's clips are copied and
            // re-stored. Example: 10 clips at offset 0 beside 40 at offset 5 give base 5 and delta
            // −5, so a stored 100 becomes 95 and still reads as 100.
            const std::int64_t base = leftBase ? last.offset : p.offset;
            const Piece& moved = leftBase ? p : last;
            std::int64_t delta = 0;
            bool representable = !__builtin_sub_overflow(moved.offset, base, &delta);
            // The merge is skipped when any re-stored start would overflow.
            for (const auto& slot : moved.chunk->slots)
                representable = representable && addFits(slot->start, delta);
            if (fits && worth && representable) {
                auto chunk = std::make_shared<Chunk>();
                chunk->slots.reserve(last.size() + p.size());
                const auto append = [&](const Piece& from) {
                    for (const auto& slot : from.chunk->slots) {
                        if (&from != &moved || delta == 0) {
                            chunk->slots.push_back(slot);
                            continue;
                        }
                        auto copy = std::make_shared<Clip>(*slot);
                        copy->start += delta;
                        chunk->slots.push_back(std::move(copy));
                    }
                };
                append(last);
                append(p);
                chunk->refresh();
                last.chunk = std::move(chunk);
                // The merged piece stays last, so the next piece may merge into it as well.
                last.offset = base;
                continue;
            }
        }
        merged.push_back(std::move(p));
    }
    pieces = std::move(merged);
    renumber(0);
}

Clip& ClipList::mut(size_type index) {
    Pieces& pieces = beginWrite();
    // Before the reference is handed out: it must outlive every change made here.
    compactIfFragmented();
    size_type piece = pieceOf(index, 0);
    size_type inPiece = index - pieces[piece].first;
    if (pieces[piece].offset != 0) {
        // The caller may change the start: the clip gets a piece of its own
        // with offset 0, and only it is copied.
        if (inPiece + 1 < pieces[piece].size()) splitPiece(piece, inPiece + 1);
        if (inPiece > 0) {
            splitPiece(piece, inPiece);
            ++piece;
            inPiece = 0;
        }
        normalise(piece);
    }
    Chunk& chunk = ownChunk(piece);
    auto& slot = chunk.slots[inPiece];
    // Copied if another list shares it, so their clip stays unchanged when the caller edits this
    // one.
    if (slot.use_count() != 1) slot = std::make_shared<Clip>(*slot);
    chunk.summarised = false;
    return *slot;
}

void ClipList::set(size_type index, Clip value) {
    beginWrite();
    const size_type piece = pieceOf(index, 0);
    // Replacing keeps the count, so no split, renumber or compaction is needed.
    storeAt(piece, index - (*spine_)[piece].first, std::move(value), true);
}

void ClipList::insert(size_type index, Clip value) {
    Pieces& pieces = beginWrite();
    if (pieces.empty()) {
        auto chunk = std::make_shared<Chunk>();
        chunk->slots.push_back(std::make_shared<Clip>(std::move(value)));
        chunk->refresh();
        pieces.push_back(Piece{std::move(chunk), 0, 0});
        return;
    }
    const size_type count = size();
    // Any index at or past the end appends to the last piece.
    const size_type piece = index >= count ? pieces.size() - 1 : pieceOf(index, 0);
    const size_type inPiece = index >= count ? pieces[piece].size() : index - pieces[piece].first;
    storeAt(piece, inPiece, std::move(value), false);
    // A chunk of 65 is halved into 32 and 33. The renumber below then covers both halves and every
    // later piece.
    if (pieces[piece].size() > maxChunk) splitPiece(piece, pieces[piece].size() / 2);
    renumber(piece);
    compactIfFragmented();
}

void ClipList::erase(size_type index) {
    // The mask must cover every index, because eraseMarked reads one flag per clip.
    std::vector<bool> chosen(size(), false);
    chosen[index] = true;
    eraseMarked(chosen);
}

ClipList::size_type ClipList::eraseMarked(const std::vector<bool>& chosen) {
    const auto count = static_cast<size_type>(std::count(chosen.begin(), chosen.end(), true));
    if (count == 0) return 0;
    Pieces& pieces = beginWrite();
    Pieces kept;
    kept.reserve(pieces.size());
    for (size_type p = 0; p < pieces.size(); ++p) {
        const size_type first = pieces[p].first, n = pieces[p].size();
        const auto from = chosen.begin() + static_cast<std::ptrdiff_t>(first);
        // Pieces with no marked clip are kept as they are, and their chunks stay shared.
        if (std::none_of(from, from + static_cast<std::ptrdiff_t>(n), [](bool b) { return b; })) {
            kept.push_back(std::move(pieces[p]));
            continue;
        }
        Chunk& chunk = ownChunk(p);
        std::vector<std::shared_ptr<Clip>> remaining;
        remaining.reserve(n);
        for (size_type i = 0; i < n; ++i)
            if (!chosen[first + i]) remaining.push_back(std::move(chunk.slots[i]));
        // A piece left with no clips is dropped, so no empty piece remains.
        if (remaining.empty()) continue;
        chunk.slots = std::move(remaining);
        chunk.refresh();
        kept.push_back(std::move(pieces[p]));
    }
    pieces = std::move(kept);
    renumber(0);
    compactIfFragmented();
    // The number of true flags, which equals the clips removed when the mask is size() long.
    return count;
}

void ClipList::clear() {
    releaseViews();
    spine_.reset();
}

void ClipList::sortByStart() {
    if (sortedByStart()) return;
    Pieces& pieces = beginWrite();
    std::vector<std::shared_ptr<Clip>> slots;
    slots.reserve(size());
    for (size_type p = 0; p < pieces.size(); ++p) {
        // Normalising makes every stored start true before the pieces are merged into one sort.
        normalise(p);
        const Chunk& chunk = *pieces[p].chunk;
        slots.insert(slots.end(), chunk.slots.begin(), chunk.slots.end());
    }
    // Stable, so clips with equal starts keep their order. The result is rebuilt into fresh
    // 32-clip chunks with offset 0.
    std::stable_sort(slots.begin(), slots.end(), [](const auto& a, const auto& b) { return a->start < b->start; });
    Pieces sorted;
    for (std::size_t at = 0; at < slots.size(); at += buildChunk) {
        auto chunk = std::make_shared<Chunk>();
        const auto begin = slots.begin() + static_cast<std::ptrdiff_t>(at);
        chunk->slots.assign(begin, begin + static_cast<std::ptrdiff_t>(std::min(buildChunk, slots.size() - at)));
        chunk->refresh();
        sorted.push_back(Piece{std::move(chunk), 0, at});
    }
    pieces = std::move(sorted);
}

void ClipList::shiftFrom(size_type index, std::int64_t by) {
    if (by == 0 || index >= size()) return;
    Pieces& pieces = beginWrite();
    size_type piece = pieceOf(index, 0);
    // Splits so that index begins a piece. Example: with firsts 0, 32 and 64, shiftFrom(40, 5)
    // splits piece 1 into 32–39 and 40–63. Each piece from 40 on then just gains 5 in its offset.
    if (const size_type inPiece = index - pieces[piece].first; inPiece > 0) {
        splitPiece(piece, inPiece);
        ++piece;
    }
    for (size_type p = piece; p < pieces.size(); ++p) {
        Piece& q = pieces[p];
        std::int64_t offset = 0;
        const StartSummary summary = q.chunk->summary();
        // The offset route is taken only if the new offset and the chunk's lowest and highest
        // stored starts plus it all fit.
        if (!__builtin_add_overflow(q.offset, by, &offset) && addFits(summary.minStart, offset) &&
            addFits(summary.maxStart, offset)) {
            q.offset = offset;
            continue;
        }
        // Some start would pass a 64-bit limit: each clip is held there on its own.
        Chunk& chunk = ownChunk(p);
        for (auto& slot : chunk.slots) {
            const std::int64_t moved = addSaturating(slot->start + q.offset, by);
            if (slot.use_count() != 1) slot = std::make_shared<Clip>(*slot);
            slot->start = moved;
        }
        q.offset = 0;
        chunk.refresh();
    }
    compactIfFragmented();
}

// Counts clips of this list held as the very same object by other: right after a copy this is
// every clip, and one mut makes it one less.
ClipList::size_type ClipList::sharedClipCount(const ClipList& other) const {
    if (!spine_ || !other.spine_) return 0;
    std::unordered_set<const Clip*> theirs;
    for (const Piece& p : *other.spine_)
        for (const auto& slot : p.chunk->slots) theirs.insert(slot.get());
    size_type shared = 0;
    for (const Piece& p : *spine_)
        for (const auto& slot : p.chunk->slots) shared += theirs.contains(slot.get()) ? 1 : 0;
    return shared;
}

bool operator==(const ClipList& a, const ClipList& b) {
    if (a.spine_ == b.spine_) return true;
    if (a.size() != b.size()) return false;
    if (a.empty()) return true;
    const ClipList::Pieces& x = *a.spine_;
    const ClipList::Pieces& y = *b.spine_;
    std::size_t px = 0, py = 0, ix = 0, iy = 0;
    while (px < x.size()) {
        const ClipList::Piece& p = x[px];
        const ClipList::Piece& q = y[py];
        // A chunk both lists share at the same offset is skipped whole, but only when both walks
        // are at a piece start.
        if (ix == 0 && iy == 0 && p.chunk == q.chunk && p.offset == q.offset) {
            ++px;
            ++py;
            continue;
        }
        const auto& u = p.chunk->slots[ix];
        const auto& v = q.chunk->slots[iy];
        if (u == v) {
            // The same clip object is equal on both sides only if the offsets give it the same
            // start.
            if (p.offset != q.offset) return false;
        } else if (p.offset == q.offset) {
            if (!(*u == *v)) return false;
        } else {
            // With different offsets, the true starts are compared first, then every other field,
            // with the start aligned.
            if (u->start + p.offset != v->start + q.offset) return false;
            Clip aligned = *u;
            aligned.start = v->start;
            if (!(aligned == *v)) return false;
        }
        if (++ix == p.size()) {
            ++px;
            ix = 0;
        }
        if (++iy == q.size()) {
            ++py;
            iy = 0;
        }
    }
    return true;
}

}  // namespace orv

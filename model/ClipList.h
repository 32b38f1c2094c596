#pragma once
// ClipList: a track's clips as a value with structural sharing, built so that
// an undo step holds what an edit changed and not every clip it moved.
//
// The clips sit in chunks of a few dozen slots (shared pointers to clips);
// the list is a short spine of pieces, each a chunk with a frame offset that
// is added to the starts its clips store. Copying a list copies one pointer;
// writing copies the spine, the chunks written and the clips written, so
// copies share everything an edit did not touch. shiftFrom() moves every
// later clip by changing the offsets of the pieces behind a point: a ripple
// or an insert on a 2,000-clip track copies one chunk of slots and a spine of
// some dozens of pieces instead of every later clip.
//
// Readers see plain clips with their true `start`: a clip of a piece whose
// offset is not 0 is copied, on its first read, into a view that this list
// object owns (never its copies). The offset-aware reads (startAt,
// entries()) copy nothing; the edit operations use those.
// releaseViews() frees the views, e.g. of a snapshot kept for undo.
//
// References from reads stay valid until the list is written, assigned or
// destroyed (as with std::vector), and across a move of it. Iterators read
// through the list object, so a move ends them too: take them from the list
// moved into. A reference from mut() lasts until the list is copied or written.
//
// Thread: a list object may be read from several threads at once (views are
// made lock-free); each thread writes only its own copies.
#include <atomic>
#include <compare>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "model/Clip.h"
#include "model/SharedList.h"

namespace orv {

class ClipList {
    struct Chunk;
    struct Piece;
    struct Views;
    using Pieces = std::vector<Piece>;

public:
    using value_type = Clip;
    using size_type = std::size_t;

    // One clip read without copying it: the start with its piece's offset
    // applied, and the fields edits scan.
    class Entry {
    public:
        Entry(const Clip& stored, std::int64_t offset, size_type index)
            : stored_(&stored), offset_(offset), index_(index) {}
        size_type index() const { return index_; }
        std::int64_t start() const { return stored_->start + offset_; }
        std::int64_t end() const { return addSaturating(start(), stored_->duration); }
        std::int64_t duration() const { return stored_->duration; }
        const Uuid& id() const { return stored_->id; }
        const std::optional<Uuid>& linkID() const { return stored_->linkID; }
        const ClipSource& source() const { return stored_->source; }
        // The stored clip itself when its start needs no offset, else null.
        const Clip* plain() const { return offset_ == 0 ? stored_ : nullptr; }
        // The whole clip, with its true start.
        Clip clip() const {
            Clip copy = *stored_;
            copy.start = start();
            return copy;
        }

    private:
        const Clip* stored_;
        std::int64_t offset_;
        size_type index_;
    };

    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = Clip;
        using difference_type = std::ptrdiff_t;
        using pointer = const Clip*;
        using reference = const Clip&;

        const_iterator() = default;
        const_iterator(const ClipList* list, size_type index) : list_(list), index_(index) {}
        reference operator*() const { return list_->read(index_, piece_); }
        pointer operator->() const { return &**this; }
        reference operator[](difference_type n) const { return *(*this + n); }
        const_iterator& operator++() { ++index_; return *this; }
        const_iterator operator++(int) { auto old = *this; ++index_; return old; }
        const_iterator& operator--() { --index_; return *this; }
        const_iterator operator--(int) { auto old = *this; --index_; return old; }
        const_iterator& operator+=(difference_type n) { index_ += static_cast<size_type>(n); return *this; }
        const_iterator& operator-=(difference_type n) { index_ -= static_cast<size_type>(n); return *this; }
        friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
            return static_cast<difference_type>(a.index_) - static_cast<difference_type>(b.index_);
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.index_ == b.index_; }
        friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a.index_ <=> b.index_; }

    private:
        const ClipList* list_ = nullptr;
        size_type index_ = 0;
        mutable size_type piece_ = 0;  // where the last read found its piece
    };
    using iterator = const_iterator;

    // Entries in list order, for scans that must not copy clips.
    class EntryRange {
    public:
        class iterator {
        public:
            using iterator_category = std::forward_iterator_tag;
            using value_type = Entry;
            using difference_type = std::ptrdiff_t;
            iterator() = default;
            iterator(const Pieces* pieces, size_type piece, size_type index) : pieces_(pieces), piece_(piece), index_(index) {}
            Entry operator*() const;
            iterator& operator++();
            iterator operator++(int) { auto old = *this; ++*this; return old; }
            friend bool operator==(const iterator& a, const iterator& b) { return a.index_ == b.index_; }

        private:
            const Pieces* pieces_ = nullptr;
            size_type piece_ = 0;
            size_type inPiece_ = 0;
            size_type index_ = 0;
        };
        EntryRange(const Pieces* pieces, size_type size) : pieces_(pieces), size_(size) {}
        iterator begin() const { return iterator(pieces_, 0, 0); }
        iterator end() const { return iterator(pieces_, 0, size_); }

    private:
        const Pieces* pieces_;
        size_type size_;
    };

    ClipList() = default;
    ClipList(std::initializer_list<Clip> clips) : ClipList(std::vector<Clip>(clips)) {}
    explicit ClipList(std::vector<Clip> clips);
    template <class Iterator>
    ClipList(Iterator first, Iterator last) : ClipList(std::vector<Clip>(first, last)) {}
    // Lists built as a SharedList (fixtures, samples) are stored as one.
    ClipList(const SharedList<Clip>& clips) : ClipList(clips.toVector()) {}  // NOLINT: implicit by design
    ClipList(const ClipList& other) : spine_(other.spine_) {}
    ClipList(ClipList&& other) noexcept : spine_(std::move(other.spine_)), views_(other.views_.exchange(nullptr)) {}
    ClipList& operator=(const ClipList& other);
    ClipList& operator=(ClipList&& other) noexcept;
    ~ClipList();

    // Reading.
    size_type size() const;
    bool empty() const { return size() == 0; }
    const Clip& operator[](size_type index) const {
        size_type piece = 0;
        return read(index, piece);
    }
    const Clip& at(size_type index) const;
    const Clip& front() const { return (*this)[0]; }
    const Clip& back() const { return (*this)[size() - 1]; }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size()); }
    std::vector<Clip> toVector() const;

    // Offset-aware reading: nothing is copied.
    Entry entry(size_type index) const;
    EntryRange entries() const { return EntryRange(spine_.get(), size()); }
    std::int64_t startAt(size_type index) const { return entry(index).start(); }
    // True when every clip starts at or after the one before it.
    bool sortedByStart() const;
    // The first index whose clip starts at or after `frame`, in a sorted list.
    size_type lowerBoundStart(std::int64_t frame) const;

    // Writing (copy-on-write).
    Clip& mut(size_type index);
    void set(size_type index, Clip value);
    // change(Clip&) on a copy of the clip, stored back: unlike mut(), never
    // splits a piece to hand out a reference.
    template <class Change>
    void modify(size_type index, Change change) {
        Clip clip = entry(index).clip();
        change(clip);
        set(index, std::move(clip));
    }
    void push_back(Clip value) { insert(size(), std::move(value)); }
    void insert(size_type index, Clip value);
    void erase(size_type index);
    // Removes every clip for which pred holds; returns how many. pred takes a
    // const Clip& or, to read without copying, a ClipList::Entry.
    template <class Predicate>
    size_type eraseIf(Predicate pred) {
        return eraseMarked(marks(pred));
    }
    // Applies change(Clip&) to every clip for which pred (as for eraseIf)
    // holds; the others stay shared.
    template <class Predicate, class Change>
    size_type modifyIf(Predicate pred, Change change) {
        const std::vector<bool> chosen = marks(pred);
        size_type count = 0;
        for (size_type i = 0; i < chosen.size(); ++i) {
            if (!chosen[i]) continue;
            Clip clip = entry(i).clip();
            change(clip);
            set(i, std::move(clip));
            ++count;
        }
        return count;
    }
    void clear();
    void reserve(size_type) {}
    // Stable sort by start.
    void sortByStart();
    // Adds `by` frames to the start of every clip from `index` on, held at
    // the 64-bit limits. Changes the offsets of the pieces behind the index
    // (and splits the one it falls in); clips are only copied where a start
    // would saturate.
    void shiftFrom(size_type index, std::int64_t by);

    // Frees the clips copied for reads (see above). The value is unchanged;
    // references from earlier reads become invalid.
    void releaseViews();

    // True when both lists use the same storage (then they are equal).
    bool sharesStorageWith(const ClipList& other) const { return spine_ == other.spine_; }
    // How many of this list's stored clips `other` stores too (shared, not
    // copied): what a snapshot shares with the list an edit made of it.
    size_type sharedClipCount(const ClipList& other) const;
    friend bool operator==(const ClipList& a, const ClipList& b);

private:
    template <class Predicate>
    std::vector<bool> marks(Predicate& pred) const {
        std::vector<bool> chosen(size(), false);
        if constexpr (std::invocable<Predicate&, const Entry&>) {
            for (const Entry e : entries()) chosen[e.index()] = static_cast<bool>(pred(e));
        } else {
            for (size_type i = 0; i < chosen.size(); ++i) chosen[i] = static_cast<bool>(pred((*this)[i]));
        }
        return chosen;
    }
    size_type eraseMarked(const std::vector<bool>& chosen);

    // The clip at `index`; `piece` is a hint, updated to the piece found.
    const Clip& read(size_type index, size_type& piece) const;
    size_type pieceOf(size_type index, size_type hint) const;
    const Clip& view(size_type index, const Piece& piece) const;

    Pieces& beginWrite();
    Chunk& ownChunk(size_type piece);
    void splitPiece(size_type piece, size_type at);
    void normalise(size_type piece);
    void storeAt(size_type piece, size_type inPiece, Clip value, bool replace);
    void renumber(size_type fromPiece);
    void compactIfFragmented();

    std::shared_ptr<Pieces> spine_;
    mutable std::atomic<Views*> views_{nullptr};
};

}  // namespace orv

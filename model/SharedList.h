#pragma once
// SharedList<T>: a list with value semantics and structural sharing.
//
// Copying a list copies one pointer. Writing clones only what is shared: the
// slot array (pointers) and the one element written. Two lists that share
// storage, or elements, compare equal without looking at the elements. This
// keeps whole-document snapshots (undo, drags) cheap while callers see plain
// values. Reads never allocate.
//
// Thread: a list value may be read from several threads at once; each thread
// writes only its own copies (as with std::vector).
#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

namespace orv {

template <class T>
class SharedList {
    using Slot = std::shared_ptr<T>;
    using Slots = std::vector<Slot>;

public:
    using value_type = T;
    using size_type = std::size_t;

    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T*;
        using reference = const T&;

        const_iterator() = default;
        explicit const_iterator(typename Slots::const_iterator at) : at_(at) {}
        reference operator*() const { return **at_; }
        pointer operator->() const { return at_->get(); }
        reference operator[](difference_type n) const { return *at_[n]; }
        const_iterator& operator++() { ++at_; return *this; }
        const_iterator operator++(int) { auto old = *this; ++at_; return old; }
        const_iterator& operator--() { --at_; return *this; }
        const_iterator operator--(int) { auto old = *this; --at_; return old; }
        const_iterator& operator+=(difference_type n) { at_ += n; return *this; }
        const_iterator& operator-=(difference_type n) { at_ -= n; return *this; }
        friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) { return a.at_ - b.at_; }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.at_ == b.at_; }
        friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a.at_ <=> b.at_; }

    private:
        typename Slots::const_iterator at_{};
    };
    using iterator = const_iterator;

    SharedList() = default;
    SharedList(std::initializer_list<T> values) : SharedList(std::vector<T>(values)) {}
    explicit SharedList(std::vector<T> values) {
        if (values.empty()) return;
        auto slots = std::make_shared<Slots>();
        slots->reserve(values.size());
        for (auto& value : values) slots->push_back(std::make_shared<T>(std::move(value)));
        slots_ = std::move(slots);
    }
    template <class Iterator>
    SharedList(Iterator first, Iterator last) : SharedList(std::vector<T>(first, last)) {}

    // Reading.
    size_type size() const { return slots_ ? slots_->size() : 0; }
    bool empty() const { return size() == 0; }
    const T& operator[](size_type index) const { return *(*slots_)[index]; }
    const T& at(size_type index) const { return *slots_->at(index); }
    const T& front() const { return *slots_->front(); }
    const T& back() const { return *slots_->back(); }
    const_iterator begin() const { return slots_ ? const_iterator(slots_->cbegin()) : const_iterator(); }
    const_iterator end() const { return slots_ ? const_iterator(slots_->cend()) : const_iterator(); }
    std::vector<T> toVector() const { return std::vector<T>(begin(), end()); }

    // Writing (copy-on-write). A reference from mut() stays valid until the
    // list is copied or changed again.
    T& mut(size_type index) {
        Slots& slots = ownSlots();
        Slot& slot = slots[index];
        if (slot.use_count() != 1) slot = std::make_shared<T>(*slot);
        return *slot;
    }
    void set(size_type index, T value) { ownSlots()[index] = std::make_shared<T>(std::move(value)); }
    void push_back(T value) { ownSlots().push_back(std::make_shared<T>(std::move(value))); }
    void insert(size_type index, T value) {
        Slots& slots = ownSlots();
        slots.insert(slots.begin() + static_cast<std::ptrdiff_t>(index), std::make_shared<T>(std::move(value)));
    }
    void erase(size_type index) {
        Slots& slots = ownSlots();
        slots.erase(slots.begin() + static_cast<std::ptrdiff_t>(index));
    }
    // Removes every element for which pred(const T&) holds; returns how many.
    template <class Predicate>
    size_type eraseIf(Predicate pred) {
        if (std::none_of(begin(), end(), pred)) return 0;
        Slots& slots = ownSlots();
        const auto before = slots.size();
        std::erase_if(slots, [&](const Slot& slot) { return pred(std::as_const(*slot)); });
        return before - slots.size();
    }
    void clear() { slots_.reset(); }
    void reserve(size_type count) { ownSlots().reserve(count); }
    // Stable sort by less(const T&, const T&); moves pointers, not elements.
    template <class Less>
    void stableSort(Less less) {
        if (std::is_sorted(begin(), end(), less)) return;
        Slots& slots = ownSlots();
        std::stable_sort(slots.begin(), slots.end(), [&](const Slot& a, const Slot& b) { return less(std::as_const(*a), std::as_const(*b)); });
    }
    // Applies change(T&) to every element for which pred(const T&) holds;
    // elements that do not match stay shared.
    template <class Predicate, class Change>
    size_type modifyIf(Predicate pred, Change change) {
        size_type count = 0;
        for (size_type i = 0; i < size(); ++i) {
            if (!pred((*this)[i])) continue;
            change(mut(i));
            ++count;
        }
        return count;
    }

    // True when both lists use the same storage (then they are equal).
    bool sharesStorageWith(const SharedList& other) const { return slots_ == other.slots_; }

    friend bool operator==(const SharedList& a, const SharedList& b) {
        if (a.slots_ == b.slots_) return true;
        if (a.size() != b.size()) return false;
        for (size_type i = 0; i < a.size(); ++i) {
            const Slot& x = (*a.slots_)[i];
            const Slot& y = (*b.slots_)[i];
            if (x != y && !(*x == *y)) return false;
        }
        return true;
    }

private:
    Slots& ownSlots() {
        if (!slots_) {
            slots_ = std::make_shared<Slots>();
        } else if (slots_.use_count() != 1) {
            // A little room for the elements an edit adds (a cut adds one per
            // track): filling a copy made to its exact size would reallocate
            // it at twice the size, and every undo step keeps such a copy.
            auto copy = std::make_shared<Slots>();
            copy->reserve(slots_->size() + spareSlots);
            copy->assign(slots_->begin(), slots_->end());
            slots_ = std::move(copy);
        }
        return *slots_;
    }
    static constexpr size_type spareSlots = 8;

    std::shared_ptr<Slots> slots_;
};

}  // namespace orv

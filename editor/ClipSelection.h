#pragma once
// ClipSelection: the selected clips' ids as a set that remembers the order in
// which the ids went in. Actions that take "the first selected clip" (the
// focus clips, J- and L-cuts) take the earliest selected one, so they behave
// the same on every run instead of following a hash table's layout.
//
// It reads like the set of ids the edit operations take (ClipIDs): contains,
// size, iteration (in insertion order), and it converts to a `const ClipIDs&`
// and from a ClipIDs (whose iteration order then becomes the order).
// Value type; compared as a set. Thread: like any value.
#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <vector>

#include "model/Project.h"

namespace orv {

class ClipSelection {
public:
    using value_type = Uuid;
    using const_iterator = std::vector<Uuid>::const_iterator;
    using iterator = const_iterator;

    ClipSelection() = default;
    ClipSelection(std::initializer_list<Uuid> ids) {
        for (const Uuid& id : ids) insert(id);
    }
    explicit ClipSelection(const std::vector<Uuid>& ids) {
        for (const Uuid& id : ids) insert(id);
    }
    ClipSelection(const ClipIDs& ids) {  // NOLINT: implicit, so callers may pass a plain set
        order_.reserve(ids.size());
        for (const Uuid& id : ids) insert(id);
    }

    // Adds `id` at the end unless it is already selected; true when added.
    bool insert(const Uuid& id) {
        if (!ids_.insert(id).second) return false;
        order_.push_back(id);
        return true;
    }
    // Removes `id`; true when it was selected. The others keep their order.
    bool erase(const Uuid& id) {
        if (ids_.erase(id) == 0) return false;
        order_.erase(std::find(order_.begin(), order_.end(), id));
        return true;
    }
    void clear() {
        ids_.clear();
        order_.clear();
    }

    bool contains(const Uuid& id) const { return ids_.contains(id); }
    std::size_t count(const Uuid& id) const { return ids_.count(id); }
    std::size_t size() const { return order_.size(); }
    bool empty() const { return order_.empty(); }
    const_iterator begin() const { return order_.begin(); }
    const_iterator end() const { return order_.end(); }
    const_iterator find(const Uuid& id) const {
        return contains(id) ? std::find(order_.begin(), order_.end(), id) : order_.end();
    }

    // The ids in the order they were selected.
    const std::vector<Uuid>& order() const { return order_; }
    // The same ids as the set the edit operations take.
    const ClipIDs& ids() const { return ids_; }
    operator const ClipIDs&() const { return ids_; }  // NOLINT: implicit by design

    friend bool operator==(const ClipSelection& a, const ClipSelection& b) { return a.ids_ == b.ids_; }
    friend bool operator==(const ClipSelection& a, const ClipIDs& b) { return a.ids_ == b; }

private:
    ClipIDs ids_;
    std::vector<Uuid> order_;
};

}  // namespace orv

#pragma once
// Cow<T>: a value of T shared copy-on-write.
//
// Copying a Cow copies one pointer, so a Clip whose heavy settings (grade,
// sound) sit in Cows is copied in a few words when an edit shifts it. Reads go
// through *, -> , get() or the implicit conversion to const T&; writes only
// through edit(), which first clones a value that is shared. Two Cows that
// share a value are equal without looking at it.
//
// Thread: like std::shared_ptr; a Cow may be read from several threads at
// once, and each thread edits only its own copies.
#include <memory>
#include <utility>

namespace orv {

template <class T>
class Cow {
public:
    // A default T; every default-made Cow of a type shares one instance.
    Cow() : value_(defaultValue()) {}
    Cow(T value) : value_(std::make_shared<T>(std::move(value))) {}  // NOLINT: implicit by design

    const T& operator*() const { return *value_; }
    const T* operator->() const { return value_.get(); }
    const T& get() const { return *value_; }
    operator const T&() const { return *value_; }  // NOLINT: implicit by design

    // The value for writing, cloned first when another Cow shares it. The
    // reference stays valid until this Cow is copied, assigned or edited again.
    T& edit() {
        if (value_.use_count() != 1) value_ = std::make_shared<T>(*value_);
        // Every value is made as a non-const T (make_shared<T>), so writing
        // through the sole owner is defined.
        return const_cast<T&>(*value_);
    }

    // True when both hold the same value, at once when they share it.
    bool sharesValueWith(const Cow& other) const { return value_ == other.value_; }

    friend bool operator==(const Cow& a, const Cow& b) { return a.value_ == b.value_ || *a.value_ == *b.value_; }
    friend bool operator==(const Cow& a, const T& b) { return *a.value_ == b; }

private:
    // Never destroyed, so values made during static destruction still find it.
    static const std::shared_ptr<const T>& defaultValue() {
        static const auto* instance = new std::shared_ptr<const T>(std::make_shared<T>());
        return *instance;
    }

    std::shared_ptr<const T> value_;
};

}  // namespace orv

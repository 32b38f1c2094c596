#pragma once
// Binding<T>: a value owned by the caller, read and written through two
// functions. Widgets that edit a caller's value (SliderRow, TASearchField)
// write only through `set` and show what `get` returns afterwards, so the
// caller decides what an edit does. Copies share nothing but the functions.
#include <functional>
#include <memory>

namespace orv {

template <typename T>
struct Binding {
    std::function<T()> get;
    std::function<void(const T&)> set;

    // A binding to a variable that outlives every copy of the binding.
    static Binding to(T* variable) {
        return {[variable] { return *variable; }, [variable](const T& v) { *variable = v; }};
    }
    // A binding that owns its value (galleries, previews).
    static Binding holding(T initial) {
        auto value = std::make_shared<T>(std::move(initial));
        return {[value] { return *value; }, [value](const T& v) { *value = v; }};
    }
};

}  // namespace orv

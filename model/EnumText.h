#pragma once
// Stored and displayed texts of enumerations. Each enumeration specialises
// EnumTexts<E> with a table of (case, text) in declaration order.
#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace orv {

template <class E> struct EnumTexts;  // specialised next to each enumeration

// The case's text, exactly as stored.
template <class E>
constexpr std::string_view text(E value) {
    for (const auto& [item, name] : EnumTexts<E>::table)
        if (item == value) return name;
    return {};
}

// The case whose text equals `name` character for character; nothing otherwise.
template <class E>
constexpr std::optional<E> fromText(std::string_view name) {
    for (const auto& [item, itemName] : EnumTexts<E>::table)
        if (itemName == name) return item;
    return std::nullopt;
}

// Every case, in declaration order.
template <class E>
constexpr auto allCases() {
    std::array<E, EnumTexts<E>::table.size()> out{};
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = EnumTexts<E>::table[i].first;
    return out;
}

}  // namespace orv

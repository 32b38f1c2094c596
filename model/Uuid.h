#pragma once
// Identity of every stored object. 128 bits, text form upper-case 8-4-4-4-12.
// Value type; thread-safe to copy; Uuid::make() may be called from any thread.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace orv {

class Uuid {
public:
    Uuid() = default;  // the nil id (all zero)
    static Uuid make();  // new random (version 4) id
    // Parses exactly 36 characters of hexadecimal digits in groups 8-4-4-4-12;
    // anything else gives nothing, so ids read from files are safe in file names.
    static std::optional<Uuid> parse(std::string_view text);

    std::string text() const;  // upper-case, 36 characters
    bool isNil() const;
    const std::array<std::uint8_t, 16>& bytes() const { return bytes_; }

    friend bool operator==(const Uuid&, const Uuid&) = default;
    friend auto operator<=>(const Uuid&, const Uuid&) = default;

private:
    std::array<std::uint8_t, 16> bytes_{};
};

}  // namespace orv

template <>
struct std::hash<orv::Uuid> {
    std::size_t operator()(const orv::Uuid& id) const noexcept;
};

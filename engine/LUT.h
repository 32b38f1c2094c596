#pragma once
// A parsed `.cube` look-up table (3D or 1D) and its interpolated look-up.
// Immutable once parsed; `parse` and `apply` are pure and safe on any thread.
#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

// A colour as the grade maths carries it: sRGB-encoded (r, g, b), nominally
// 0 ... 1; index 0 red, 1 green, 2 blue. A struct of its own rather than a bare
// std::array, so calls such as apply(grade, colour) never find std::apply.
struct Color {
    std::array<double, 3> channels{};
    double& operator[](std::size_t i) { return channels[i]; }
    double operator[](std::size_t i) const { return channels[i]; }
    auto begin() { return channels.begin(); }
    auto end() { return channels.end(); }
    auto begin() const { return channels.begin(); }
    auto end() const { return channels.end(); }
    friend bool operator==(const Color&, const Color&) = default;
};
using Float3 = std::array<float, 3>;

struct LUT {
    // The three ways a text is refused; `what()` is the message shown to the user.
    class ParseError : public std::runtime_error {
    public:
        enum class Code { notCube, badSize, badData };
        static ParseError notCube();
        static ParseError badSize();
        static ParseError badData(std::int64_t colourLines);

        Code code() const { return code_; }
        std::int64_t colourLines() const { return colourLines_; }  // payload of badData, else 0

    private:
        ParseError(Code code, std::int64_t colourLines, const std::string& message)
            : std::runtime_error(message), code_(code), colourLines_(colourLines) {}
        Code code_;
        std::int64_t colourLines_;
    };

    static constexpr int minimumSize = 2;
    static constexpr int maximumSize = 256;

    std::string title = "LUT";
    int size = 0;  // N: points per axis (3D) or entries (1D), 2 ... 256
    bool is3D = true;
    // File order. 3D: N^3 entries, (r, g, b) indices at r + g N + b N^2 (red fastest).
    // 1D: N entries, component c of entry i is channel c's output at position i.
    std::vector<Float3> data;
    Float3 domainMin{0, 0, 0};
    Float3 domainMax{1, 1, 1};

    friend bool operator==(const LUT&, const LUT&) = default;

    // Parses the text of a `.cube` file; throws ParseError.
    static LUT parse(std::string_view text);

    // Looks a colour up with trilinear (3D) or per-channel linear (1D)
    // interpolation. The output is not clamped. A table that `parse` would not
    // have accepted returns the colour unchanged.
    Color apply(const Color& colour) const;
};

}  // namespace orv

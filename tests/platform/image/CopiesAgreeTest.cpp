// The image layer's hot loops exist twice: an AVX2 copy the CPU picks at run
// time and the baseline copy (the only one in the sanitizer build). The
// library is compiled without floating-point contraction, so the AVX2 copy
// may not fuse a multiply and an add that the baseline copy rounds twice:
// both copies give the same bits (tolerance 0). Each case below runs on fixed
// pseudo-random input, and the bits it writes are hashed and compared with the
// baseline copy's digest. The test runs in the sanitizer tree (baseline copy)
// and in the tree of the shipped copies (AVX2 where the CPU has it), so a copy
// that differs by one bit fails in one of them. A kernel changed on purpose
// takes the digest the sanitizer build prints for it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "platform/image/Eval.h"
#include "platform/image/Image.h"

using namespace orv::image;
using namespace orv::image::detail;

namespace {

constexpr int points = 1031;  // odd, many vector widths and a tail

// A 64-bit linear congruential sequence: the same numbers in every build.
class Numbers {
public:
    explicit Numbers(std::uint64_t seed) : state_(seed) {}
    std::uint32_t next() {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<std::uint32_t>(state_ >> 32);
    }
    float unit() { return static_cast<float>(next() >> 8) * (1.0f / 16777216.0f); }  // 0 ... 1

private:
    std::uint64_t state_;
};

// FNV-1a over the bits.
class Digest {
public:
    void add(const void* data, std::size_t bytes) {
        const auto* p = static_cast<const std::uint8_t*>(data);
        for (std::size_t i = 0; i < bytes; ++i) value_ = (value_ ^ p[i]) * 1099511628211ull;
    }
    void add(const std::vector<float>& v) { add(v.data(), v.size() * sizeof(float)); }
    std::uint64_t value() const { return value_; }

private:
    std::uint64_t value_ = 14695981039346656037ull;
};

// Four float planes of premultiplied colour (alpha at least each channel).
struct Floats {
    std::vector<float> r, g, b, a;
    explicit Floats(int n, Numbers* numbers = nullptr) : r(n), g(n), b(n), a(n) {
        if (!numbers) return;
        for (int i = 0; i < n; ++i) {
            a[i] = numbers->unit();
            r[i] = a[i] * numbers->unit(), g[i] = a[i] * numbers->unit(), b[i] = a[i] * numbers->unit();
        }
    }
    Planes planes() { return Planes{r.data(), g.data(), b.data(), a.data()}; }
    std::uint64_t digest() const {
        Digest d;
        for (const auto* plane : {&r, &g, &b, &a}) d.add(*plane);
        return d.value();
    }
};

// Random premultiplied 8-bit pixels, rows of `width`.
std::vector<std::uint8_t> pixels(int width, int height, Numbers& numbers) {
    std::vector<std::uint8_t> bytes(std::size_t(width) * std::size_t(height) * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        const std::uint32_t v = numbers.next();
        const int alpha = int(v >> 24);
        for (int c = 0; c < 3; ++c) bytes[i + c] = std::uint8_t(((v >> (8 * c)) & 255) * alpha / 255);
        bytes[i + 3] = std::uint8_t(alpha);
    }
    return bytes;
}

CubeTable randomCube(Numbers& numbers) {
    constexpr int n = 17;
    auto lattice = std::make_shared<std::vector<float>>(std::size_t(n) * n * n * 4);
    for (float& v : *lattice) v = numbers.unit();
    return CubeTable{n, lattice, false};
}

struct Case {
    const char* name;
    std::uint64_t digest;  // of the baseline copy
    std::function<std::uint64_t()> run;
};

}  // namespace

TEST(ImageCopies, EveryCopyOfTheHotLoopsGivesTheSameBits) {
    Numbers numbers(2024);
    const int width = points + 9, height = 7;
    const std::vector<std::uint8_t> bytes = pixels(width, height, numbers);
    const PixelLevel level{bytes.data(), std::ptrdiff_t(width) * 4, width, height};
    const CubeTable cube = randomCube(numbers);
    const float constant[4] = {0.2f, 0.35f, 0.1f, 0.6f};
    Floats background(points, &numbers), foreground(points, &numbers);

    // Bilinear taps at fractional places of a line and of a listed set,
    // partly outside the level.
    auto sampled = [&](bool listed, bool clamp) {
        Floats out(points);
        std::vector<float> xs(points), ys(points);
        for (int i = 0; i < points; ++i) xs[i] = -3 + (width + 6) * numbers.unit(), ys[i] = -2 + (height + 4) * numbers.unit();
        detail::Run run;
        run.x = -1.37, run.y = 0.61, run.dx = 0.9973, run.dy = 0.00541;
        if (listed) run.xs = xs.data(), run.ys = ys.data();
        kernels::bilinear(level, PixelFormat::rgba8, run, 1.03, points, clamp, out.planes());
        return out.digest();
    };
    // How each kernel is reached: `in` is changed in place where the kernel does.
    auto inPlace = [&](const std::function<void(Floats&)>& kernel) {
        Floats in = foreground;
        kernel(in);
        return in.digest();
    };
    const Case cases[] = {
        {"over", 0xc7dd24cd218de5c9, [&] { return inPlace([&](Floats& in) { kernels::over(in.planes(), background.planes(), points); }); }},
        {"over a constant", 0x21eb69adc768d38f,
         [&] { return inPlace([&](Floats& in) { kernels::overConstant(in.planes(), points, constant); }); }},
        {"add", 0xdb26a676b855b87a, [&] { return inPlace([&](Floats& in) { kernels::add(in.planes(), background.planes(), points); }); }},
        {"scale", 0x60c0ea435e06fbe6, [&] { return inPlace([&](Floats& in) { kernels::scale(in.planes(), points, 0.7371f); }); }},
        {"cube", 0x5265f8e15edf13b5, [&] { return inPlace([&](Floats& in) { kernels::cube(in.planes(), points, cube); }); }},
        {"load", 0x3ef7cd73417c23b8,
         [&] {
             Floats out(points);
             kernels::load(level, PixelFormat::bgra8, 3, 2, points, out.planes());
             return out.digest();
         }},
        {"box2", 0xc73f197d495695be,
         [&] {
             Floats out(points / 2);
             kernels::box2(level, PixelFormat::rgba8, 1, 2, points / 2, out.planes());
             return out.digest();
         }},
        {"bilinear along a line", 0xe80a19a1ef331372, [&] { return sampled(false, false); }},
        {"bilinear along a line, edges clamped", 0x591c82d6ffa79bad, [&] { return sampled(false, true); }},
        {"bilinear at listed points", 0x613b76df782decbf, [&] { return sampled(true, false); }},
        {"store", 0x0e144e3ed4fe3e6f,
         [&] {
             std::vector<std::uint8_t> out(std::size_t(points) * 4);
             Floats in = foreground;
             kernels::store(in.planes(), points, out.data(), PixelFormat::bgra8);
             Digest d;
             d.add(out.data(), out.size());
             return d.value();
         }},
        {"4:2:0 store", 0xf7f78149b255ece3,
         [&] {
             std::vector<std::uint8_t> luma(std::size_t(points) * 2), cb(points), cr(points);
             Floats top = foreground, bottom = background;
             kernels::storeYUV420(top.planes(), bottom.planes(), points, luma.data(), luma.data() + points, cb.data(),
                                  cr.data());
             Digest d;
             d.add(luma.data(), luma.size());
             d.add(cb.data(), cb.size());
             d.add(cr.data(), cr.size());
             return d.value();
         }},
        // A whole recipe in floats: a rotated, shrunk, graded picture at part
        // opacity over a blurred one (its grid built by the blur's own loops),
        // plus a shrunk one (reduced levels).
        {"recipe", 0x7350b98fc7c2f1ef,
         [&] {
             const Image a = Image::fromPixels(bytes.data(), width, height, std::ptrdiff_t(width) * 4, PixelFormat::rgba8);
             const Affine turn{0.61 * 0.8, 0.61 * 0.6, -0.61 * 0.6, 0.61 * 0.8, 3.3, -1.7};
             const ColorCube grade{cube.dimension, cube.rgba};
             const Image recipe = a.transformed(turn)
                                      .colorCube(grade)
                                      .alphaScaled(0.83)
                                      .over(a.gaussianBlurred(2.7))
                                      .added(a.transformed(Affine::scale(0.23, 0.41)));
             const Rect bounds = Rect::make(0, 0, 400, height);
             RenderState state;
             prepare(*recipe.node(), bounds, state);
             Digest d;
             for (const auto& [node, grid] : state.blurs)
                 for (const auto* plane : {&grid.r, &grid.g, &grid.b, &grid.a}) d.add(*plane);
             for (int y = 0; y < height; ++y) {
                 Floats out(400);
                 detail::Run run;
                 run.x = 0.5, run.y = y + 0.5;
                 evaluate(*recipe.node(), run, 400, out.planes(), state);
                 const std::uint64_t row = out.digest();
                 d.add(&row, sizeof row);
             }
             return d.value();
         }},
    };
    for (const Case& c : cases) {
        const std::uint64_t got = c.run();
        EXPECT_EQ(got, c.digest) << c.name << ": digest 0x" << std::hex << got;
    }
}

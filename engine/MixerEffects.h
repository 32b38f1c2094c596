#pragma once
// The per-clip sound effects of the mixer: the 10-band equaliser, the noise
// gate and the compressor. They work on interleaved stereo 32-bit float
// buffers at 48000 frames per second and follow a fixed arithmetic order, so a
// mix is reproducible sample for sample.
// Thread: value types; one instance per clip render, used by one thread.
#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace orv {

// Centre frequencies of the equaliser bands in Hz, lowest first.
inline constexpr std::array<double, 10> equaliserBandsHz{31, 62, 125, 250, 500, 1000, 2000, 4000, 8000, 16000};

// The equaliser of one clip render: up to ten peaking filters in series, each
// with its own filter state per channel. Bands whose gain is within ±0.01 dB
// (or absent from `gainsDB`) are left out; gains are limited to ±12 dB.
class Equaliser {
public:
    explicit Equaliser(std::span<const double> gainsDB);
    bool empty() const { return bandCount == 0; }
    // Filters frames [from, to) of an interleaved stereo buffer in place,
    // carrying the state on from the previous call.
    void process(std::span<float> stereo, std::int64_t from, std::int64_t to);

private:
    struct Band {
        double b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
        double z1L = 0, z2L = 0, z1R = 0, z2R = 0;
    };
    std::array<Band, 10> bands{};
    int bandCount = 0;
};

// A noise gate's running state. thresholdDB in dB full scale; envelope and
// gain are linear (gain 0 = closed, 1 = open); hold in frames.
struct NoiseGate {
    double thresholdDB = -45;
    float envelope = 0;
    float gain = 0;
    std::int64_t hold = 0;

    static NoiseGate make(double thresholdDB) { return NoiseGate{thresholdDB, 0, 0, 0}; }
    // Gates frames [from, to) of an interleaved stereo buffer in place.
    void process(std::span<float> stereo, std::int64_t from, std::int64_t to);
    friend bool operator==(const NoiseGate&, const NoiseGate&) = default;
};

// A compressor's running state. Levels in dB; envelope linear.
struct Compressor {
    double thresholdDB = -18;
    double ratio = 3;
    double makeupDB = 0;
    float envelope = 0;
    float reductionDB = 0;

    static Compressor make(double thresholdDB, double ratio, double makeupDB) {
        return Compressor{thresholdDB, ratio, makeupDB, 0, 0};
    }
    // Compresses frames [from, to) of an interleaved stereo buffer in place.
    void process(std::span<float> stereo, std::int64_t from, std::int64_t to);
    friend bool operator==(const Compressor&, const Compressor&) = default;
};

namespace MixerConstants {
// Per-frame smoothing coefficients at 48000 Hz, as 32-bit floats.
inline constexpr float gateDecay = 0.99958342f;          // exp(-1 / (0.050 * 48000)), 50 ms
inline constexpr float gateOpen = 0.020617818f;          // 1 - exp(-1 / (0.001 * 48000)), 1 ms
inline constexpr float gateClose = 0.00052069774f;       // 1 - exp(-1 / (0.040 * 48000)), 40 ms
inline constexpr std::int64_t gateHoldFrames = 1439;     // stays open 1440 frames (30 ms)
inline constexpr float compressorDecay = 0.99973965f;    // exp(-1 / (0.080 * 48000)), 80 ms
inline constexpr float compressorAttack = 0.004157998f;  // 1 - exp(-1 / (0.005 * 48000)), 5 ms
inline constexpr float compressorRelease = 0.00026038277f;  // 1 - exp(-1 / (0.080 * 48000)), 80 ms
}  // namespace MixerConstants

namespace EQMode {
// The text under an equaliser band slider: "31", "500", "1k", "16k", "2.5k", "31.5".
std::string label(double frequencyHz);
}  // namespace EQMode

}  // namespace orv

#include "engine/MixerEffects.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>

namespace orv {

namespace {

constexpr double sampleRateHz = 48000;

// Two doubles processed together (left, right); each lane does exactly the
// scalar arithmetic, so the results equal a channel-by-channel pass.
typedef double Pair __attribute__((vector_size(16)));

}  // namespace

Equaliser::Equaliser(std::span<const double> gainsDB) {
    for (std::size_t b = 0; b < equaliserBandsHz.size(); ++b) {
        if (b >= gainsDB.size()) break;
        double gain = gainsDB[b];
        // Also passes over NaN: such a band changes nothing.
        if (!(std::abs(gain) > 0.01)) continue;
        gain = std::clamp(gain, -12.0, 12.0);
        const double f = equaliserBandsHz[b];
        if (f >= 0.49 * sampleRateHz) continue;
        const double A = std::pow(10.0, gain / 40.0);
        const double w0 = 2.0 * std::numbers::pi * f / sampleRateHz;
        const double alpha = std::sin(w0) / 2.82;
        const double a0 = 1.0 + alpha / A;
        Band& band = bands[static_cast<std::size_t>(bandCount++)];
        band.b0 = (1.0 + alpha * A) / a0;
        band.b1 = (-2.0 * std::cos(w0)) / a0;
        band.a1 = band.b1;
        band.b2 = (1.0 - alpha * A) / a0;
        band.a2 = (1.0 - alpha / A) / a0;
    }
}

void Equaliser::process(std::span<float> stereo, std::int64_t from, std::int64_t to) {
    if (bandCount == 0 || from >= to) return;
    // Sample-major over the bands: each band is causal, so feeding band b the
    // float output of band b-1 sample by sample equals filtering whole
    // channels band after band.
    Pair z1[10], z2[10], b0[10], b1[10], b2[10], a1[10], a2[10];
    for (int b = 0; b < bandCount; ++b) {
        const Band& band = bands[static_cast<std::size_t>(b)];
        z1[b] = Pair{band.z1L, band.z1R};
        z2[b] = Pair{band.z2L, band.z2R};
        b0[b] = Pair{band.b0, band.b0};
        b1[b] = Pair{band.b1, band.b1};
        b2[b] = Pair{band.b2, band.b2};
        a1[b] = Pair{band.a1, band.a1};
        a2[b] = Pair{band.a2, band.a2};
    }
    float* samples = stereo.data();
    for (std::int64_t k = from; k < to; ++k) {
        float* frame = samples + 2 * k;
        Pair x{frame[0], frame[1]};
        for (int b = 0; b < bandCount; ++b) {
            const Pair y = b0[b] * x + z1[b];
            z1[b] = b1[b] * x - a1[b] * y + z2[b];
            z2[b] = b2[b] * x - a2[b] * y;
            // The sample is stored as a 32-bit float between bands.
            x = Pair{static_cast<double>(static_cast<float>(y[0])), static_cast<double>(static_cast<float>(y[1]))};
        }
        frame[0] = static_cast<float>(x[0]);
        frame[1] = static_cast<float>(x[1]);
    }
    for (int b = 0; b < bandCount; ++b) {
        Band& band = bands[static_cast<std::size_t>(b)];
        band.z1L = z1[b][0];
        band.z1R = z1[b][1];
        band.z2L = z2[b][0];
        band.z2R = z2[b][1];
    }
}

void NoiseGate::process(std::span<float> stereo, std::int64_t from, std::int64_t to) {
    using namespace MixerConstants;
    const float threshold = static_cast<float>(std::pow(10.0, thresholdDB / 20.0));
    // The running state lives in locals while the loop runs: the samples
    // could alias the members, and neighbouring renders on other threads
    // would share their cache lines.
    float env = envelope, g = gain;
    std::int64_t held = hold;
    float* samples = stereo.data();
    for (std::int64_t k = from; k < to; ++k) {
        float& left = samples[2 * k];
        float& right = samples[2 * k + 1];
        const float peak = std::max(std::abs(left), std::abs(right));
        env = std::max(peak, env * gateDecay);
        float target = 0;
        if (env >= threshold) {
            held = gateHoldFrames;
            target = 1;
        } else if (held >= 1) {
            held -= 1;
            target = 1;
        }
        const float c = g < target ? gateOpen : gateClose;
        g = g + c * (target - g);
        left *= g;
        right *= g;
    }
    envelope = env;
    gain = g;
    hold = held;
}

void Compressor::process(std::span<float> stereo, std::int64_t from, std::int64_t to) {
    using namespace MixerConstants;
    const float slope = static_cast<float>(1.0 - 1.0 / std::max(ratio, 1.0));
    const float threshold = static_cast<float>(thresholdDB);
    const float makeup = static_cast<float>(makeupDB);
    // The gain only changes with the reduction; below the threshold the
    // reduction settles and the same power is reused.
    float lastExponent = std::numeric_limits<float>::quiet_NaN();
    float lastGain = 1;
    float env = envelope, reduction = reductionDB;
    float* samples = stereo.data();
    for (std::int64_t k = from; k < to; ++k) {
        float& left = samples[2 * k];
        float& right = samples[2 * k + 1];
        const float peak = std::max(std::abs(left), std::abs(right));
        env = std::max(peak, env * compressorDecay);
        const float level = 20.0f * std::log10(std::max(env, 1e-9f));
        const float over = level > threshold ? (level - threshold) * slope : 0.0f;
        const float c = reduction < over ? compressorAttack : compressorRelease;
        reduction = reduction + c * (over - reduction);
        const float exponent = (makeup - reduction) / 20.0f;
        if (exponent != lastExponent) {
            lastExponent = exponent;
            lastGain = std::pow(10.0f, exponent);
        }
        left *= lastGain;
        right *= lastGain;
    }
    envelope = env;
    reductionDB = reduction;
}

namespace EQMode {

namespace {
// A whole number as integer text; beyond the 64-bit range "%.0f" still
// prints every digit without overflowing a conversion.
std::string wholeText(double value) {
    if (std::abs(value) < 9.0e18) return std::to_string(static_cast<long long>(value));
    char text[400];
    std::snprintf(text, sizeof text, "%.0f", value);
    return text;
}

std::string formatted(const char* format, double value) {
    char text[400];
    std::snprintf(text, sizeof text, format, value);
    return text;
}
}  // namespace

std::string label(double frequencyHz) {
    const double f = frequencyHz;
    if (f >= 1000) {
        if (std::fmod(f, 1000.0) == 0) return wholeText(f / 1000.0) + "k";
        return formatted("%.1fk", f / 1000.0);
    }
    if (std::isfinite(f) && std::trunc(f) == f) return wholeText(f);
    return formatted("%.1f", f);
}

}  // namespace EQMode

}  // namespace orv

#include "engine/delivery/SpeechPieces.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace orv {

SpeechSplitter::SpeechSplitter(int sampleRate, double targetSeconds) {
    blockSamples_ = std::max<std::int64_t>(1, std::llround(sampleRate * blockSeconds));
    const double blocks = targetSeconds / blockSeconds;
    // Shorter targets would cut inside words; non-finite ones never cut.
    if (std::isfinite(blocks) && blocks < 1e12) targetBlocks_ = std::max<std::int64_t>(10, std::llround(blocks));
}

std::vector<SpeechPiece> SpeechSplitter::push(std::span<const std::int16_t> samples) {
    buffer_.insert(buffer_.end(), samples.begin(), samples.end());
    std::vector<SpeechPiece> pieces;
    if (targetBlocks_ == 0) return pieces;
    const std::int64_t windowEnd = targetBlocks_ * 3 / 2;
    // A cut waits for the blocks its surroundings need, so it is the same
    // however the samples arrive.
    const std::int64_t blocks = windowEnd + smoothingBlocks;
    while (static_cast<std::int64_t>(buffer_.size()) >= blocks * blockSamples_) {
        // Energy of each 10 ms block up to the window's end and its surroundings.
        std::vector<std::int64_t> energy(static_cast<std::size_t>(blocks));
        for (std::int64_t b = 0; b < blocks; ++b) {
            std::int64_t sum = 0;
            for (std::int64_t i = b * blockSamples_; i < (b + 1) * blockSamples_; ++i) {
                const std::int64_t v = buffer_[static_cast<std::size_t>(i)];
                sum += v * v;
            }
            energy[static_cast<std::size_t>(b)] = sum;
        }
        // The cut: the block whose surroundings (±150 ms) hold the least energy,
        // the middle of the quietest pause; of equals, the one nearest the target.
        std::vector<std::int64_t> before(energy.size() + 1, 0);  // prefix sums
        for (std::size_t b = 0; b < energy.size(); ++b) before[b + 1] = before[b] + energy[b];
        std::int64_t best = targetBlocks_;
        std::int64_t bestEnergy = std::numeric_limits<std::int64_t>::max();
        for (std::int64_t b = targetBlocks_ / 2; b < windowEnd; ++b) {
            const std::int64_t from = std::max<std::int64_t>(0, b - smoothingBlocks);
            const std::int64_t to = std::min(blocks, b + smoothingBlocks + 1);
            const std::int64_t around = before[static_cast<std::size_t>(to)] - before[static_cast<std::size_t>(from)];
            if (around < bestEnergy ||
                (around == bestEnergy && std::llabs(b - targetBlocks_) < std::llabs(best - targetBlocks_))) {
                bestEnergy = around;
                best = b;
            }
        }
        const auto cut = static_cast<std::ptrdiff_t>(best * blockSamples_);
        SpeechPiece piece;
        piece.firstSample = bufferStart_;
        piece.samples.assign(buffer_.begin(), buffer_.begin() + cut);
        buffer_.erase(buffer_.begin(), buffer_.begin() + cut);
        bufferStart_ += cut;
        pieces.push_back(std::move(piece));
    }
    return pieces;
}

std::optional<SpeechPiece> SpeechSplitter::finish() {
    if (buffer_.empty()) return std::nullopt;
    SpeechPiece piece;
    piece.firstSample = bufferStart_;
    piece.samples = std::move(buffer_);
    bufferStart_ += static_cast<std::int64_t>(piece.samples.size());
    buffer_.clear();
    return piece;
}

}  // namespace orv

#pragma once
// Cuts a stream of mono 16-bit speech samples into pieces of about a target
// length, each cut at the quietest moment near that length, so that pieces can
// be recognised apart (on several decoders at once) without cutting words.
// Memory stays bounded: at most 1.5 × the target length (and 0.15 s) is held.
// One splitter belongs to one thread at a time.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace orv {

struct SpeechPiece {
    std::int64_t firstSample = 0;  // position of samples[0] in the stream
    std::vector<std::int16_t> samples;
    friend bool operator==(const SpeechPiece&, const SpeechPiece&) = default;
};

class SpeechSplitter {
public:
    // Energy is measured in blocks of 10 ms and summed over ±150 ms around a
    // possible cut, so cuts fall in the middle of the longest, quietest pause
    // (between sentences rather than between words).
    static constexpr double blockSeconds = 0.01;
    static constexpr int smoothingBlocks = 15;

    // targetSeconds: the wished length; each cut lies between 0.5 and 1.5 times
    // it after the previous one (+infinity: one piece for the whole stream).
    SpeechSplitter(int sampleRate, double targetSeconds);

    // Takes the next samples; gives the pieces they complete, in order.
    std::vector<SpeechPiece> push(std::span<const std::int16_t> samples);
    // The rest of the stream as the last piece; none when nothing is left.
    std::optional<SpeechPiece> finish();

private:
    std::int64_t blockSamples_ = 160;
    std::int64_t targetBlocks_ = 0;  // 0: never cut
    std::vector<std::int16_t> buffer_;
    std::int64_t bufferStart_ = 0;
};

}  // namespace orv

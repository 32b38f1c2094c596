#pragma once
// Spoken fixtures for the speech tests and the transcription benchmark:
// flite's "slt" voice (which pocketsphinx recognises well) reading a text,
// written as the editor writes its mix (48 kHz stereo float CAF), and word
// comparisons that ignore case and punctuation.
#include <algorithm>
#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "engine/delivery/Captions.h"
#include "platform/media/AudioDecode.h"
#include "platform/media/AudioFileWriter.h"
#include "tests/RunProgram.h"

namespace orv::speechtest {

// Lower-case words, punctuation other than apostrophes dropped.
inline std::vector<std::string> wordsOf(const std::string& text) {
    std::string cleaned;
    for (const char c : text)
        cleaned += std::isalnum(static_cast<unsigned char>(c)) || c == '\'' ? static_cast<char>(std::tolower(c)) : ' ';
    std::istringstream in(cleaned);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

inline std::vector<std::string> wordsOf(const std::vector<TimedWord>& words) {
    std::string text;
    for (const TimedWord& word : words) text += word.text + " ";
    return wordsOf(text);
}

// How many of `expected` come back in the same order (longest common subsequence).
inline std::size_t inOrder(const std::vector<std::string>& expected, const std::vector<std::string>& got) {
    std::vector<std::size_t> row(got.size() + 1, 0);
    for (const std::string& word : expected) {
        std::size_t diagonal = 0;
        for (std::size_t j = 1; j <= got.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = word == got[j - 1] ? diagonal + 1 : std::max(row[j], row[j - 1]);
            diagonal = above;
        }
    }
    return row.back();
}

// Word error rate: (substitutions + deletions + insertions) / reference words.
inline double wordErrorRate(const std::vector<std::string>& reference, const std::vector<std::string>& got) {
    std::vector<std::size_t> previous(got.size() + 1), row(got.size() + 1);
    for (std::size_t j = 0; j <= got.size(); ++j) previous[j] = j;
    for (std::size_t i = 1; i <= reference.size(); ++i) {
        row[0] = i;
        for (std::size_t j = 1; j <= got.size(); ++j)
            row[j] = std::min({previous[j] + 1, row[j - 1] + 1, previous[j - 1] + (reference[i - 1] != got[j - 1])});
        std::swap(previous, row);
    }
    return reference.empty() ? 0 : static_cast<double>(previous[got.size()]) / static_cast<double>(reference.size());
}

// flite reads `text` into `wavPath` (argument list, no shell); the speech,
// repeated `times`, is written to `cafPath`. Its length in seconds, or a
// negative value when flite could not run.
inline double speak(const std::string& text, const std::string& cafPath, const std::string& wavPath, int times = 1) {
    if (testing::runProgram({"flite", "-voice", "slt", "-t", text, "-o", wavPath}) != 0) return -1;
    const media::DecodedAudio sound = media::decodeAudio(wavPath);
    std::vector<float> samples;
    for (int i = 0; i < times; ++i) samples.insert(samples.end(), sound.samples.begin(), sound.samples.end());
    media::writeCAFFloat(cafPath, samples);
    return static_cast<double>(times * sound.frames) / 48000.0;
}

}  // namespace orv::speechtest

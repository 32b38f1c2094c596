// Speech recognition on real speech: flite's "slt" voice, made at test time,
// written as the editor writes its mix (48 kHz stereo float CAF). Checks that
// most words come back in order with increasing times, not the exact text.
// Also the cutting into pieces at quiet moments.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <variant>
#include <mutex>
#include <random>

#include "tests/engine/ProbeFixtures.h"
#include "engine/delivery/SpeechFixtures.h"
#include "engine/delivery/SpeechPieces.h"
#include "engine/delivery/SphinxRecognizer.h"
#include "engine/delivery/Transcriber.h"

namespace orv {
namespace {

using namespace std::chrono_literals;

using speechtest::inOrder;
using speechtest::wordsOf;

// flite's speech of `text` as the editor's mix file; its length in seconds.
double speak(const std::string& text, const std::string& cafPath, const std::string& wavPath) {
    // A non-positive length means flite could not run. The EXPECT records that, and the test goes
    // on to fail later.
    const double seconds = speechtest::speak(text, cafPath, wavPath);
    EXPECT_GT(seconds, 0) << "flite is missing";
    return seconds;
}

// Collects the single completion a transcription delivers, from whatever thread calls it. calls
// counts deliveries so a test can check there was exactly one.
struct Answer {
    std::mutex lock;
    std::condition_variable arrived;
    std::optional<Transcriber::Outcome> outcome;
    int calls = 0;

    Transcriber::Completion completion() {
        return [this](Transcriber::Outcome result) {
            std::lock_guard guard(lock);
            outcome = std::move(result);
            ++calls;
            arrived.notify_all();
        };
    }
    // Waits up to 300 s for an outcome. If none arrives, the EXPECT fails and a default
    // SpeechError is returned, so callers still see an error outcome.
    Transcriber::Outcome wait() {
        std::unique_lock guard(lock);
        EXPECT_TRUE(arrived.wait_for(guard, 300s, [&] { return outcome.has_value(); }));
        return outcome.value_or(Transcriber::Outcome(SpeechError{}));
    }
};

// Always reports authorization and hands back the given recognizer whatever locale is asked, so
// transcribe runs with that recognizer's options.
SpeechPlatform platformOf(std::shared_ptr<SphinxRecognizer> recognizer) {
    return SpeechPlatform{[] { return SpeechPlatform::Authorization::authorized; },
                          [recognizer](std::string_view) -> std::shared_ptr<SpeechRecognizer> { return recognizer; }};
}

// Words may not overlap: each starts no earlier than the previous end, with 1e-9 s of slack for
// float sums. A word's end may run up to 0.05 s past the file's length.
void expectWellFormed(const std::vector<TimedWord>& words, double fileSeconds) {
    for (std::size_t i = 0; i < words.size(); ++i) {
        EXPECT_FALSE(words[i].text.empty());
        EXPECT_EQ(words[i].text.find_first_of("<>[]()+"), std::string::npos) << words[i].text;  // no marks
        EXPECT_GT(words[i].duration, 0) << words[i].text;
        EXPECT_GE(words[i].start, 0);
        EXPECT_LE(words[i].start + words[i].duration, fileSeconds + 0.05);
        if (i > 0) {
            EXPECT_GE(words[i].start, words[i - 1].start + words[i - 1].duration - 1e-9) << words[i].text;
        }
    }
}

// Most of the script's words come back in order, with increasing times: at least 70 %.
std::vector<TimedWord> expectMostWordsInOrder(const Transcriber::Outcome& outcome, const std::string& script,
                                              double seconds) {
    constexpr int percent = 70;
    if (const auto* error = std::get_if<SpeechError>(&outcome)) {
        ADD_FAILURE() << error->message;
        return {};
    }
    const auto& words = std::get<std::vector<TimedWord>>(outcome);
    expectWellFormed(words, seconds);
    const std::vector<std::string> got = wordsOf(words);
    const std::vector<std::string> expected = wordsOf(script);
    // Integer form of the 70 % rule: with 12 expected words, 9 in order pass (900 ≥ 840) and 8
    // fail (800 < 840).
    EXPECT_GE(inOrder(expected, got) * 100, expected.size() * percent) << ::testing::PrintToString(got);
    return words;
}

TEST(SpeechRecognition, USEnglishSentenceComesBackInOrder) {
    fixtures::TempFolder folder;
    const std::string script = "Please call the office tomorrow morning and ask for the new schedule.";
    const double seconds = speak(script, folder.file("mix.caf"), folder.file("speech.wav"));
    Answer answer;
    // With no platform argument the default recognizer is used; a non-null result means a task was
    // started.
    ASSERT_NE(Transcriber::transcribe(folder.file("mix.caf"), "en-US", true, 600, answer.completion()), nullptr);
    expectMostWordsInOrder(answer.wait(), script, seconds);
}

TEST(SpeechRecognition, PiecesOnSeveralDecodersMergeInOrder) {
    fixtures::TempFolder folder;
    const std::string script =
        "The morning light came slowly over the hills. A baker opened his shop and the smell of fresh bread filled "
        "the street. Children walked to school with their friends. At the corner an old man read his newspaper.";
    const double seconds = speak(script, folder.file("mix.caf"), folder.file("speech.wav"));
    SphinxRecognizer::Options options;
    options.threads = 3;
    options.pieceSeconds = 2;  // several pieces, cut between words
    Answer answer;
    Transcriber::transcribe(folder.file("mix.caf"), "en-US", true, 600, answer.completion(),
                            platformOf(std::make_shared<SphinxRecognizer>(options)));
    const std::vector<TimedWord> words = expectMostWordsInOrder(answer.wait(), script, seconds);
    ASSERT_FALSE(words.empty());
    // The last word starts in the final 30 % of the speech, so words from later pieces come back
    // placed at their times in the file.
    EXPECT_GT(words.back().start, seconds * 0.7);  // the last piece's words are there, at their times
    // The whole file yields one completion, not one per piece.
    EXPECT_EQ(answer.calls, 1);
}

TEST(SpeechRecognition, APieceGivesTheSameWordsWhicheverDecoderTakesIt) {
    fixtures::TempFolder folder;
    const std::string script =
        "The morning light came slowly over the hills. A baker opened his shop and the smell of fresh bread filled "
        "the street. Children walked to school with their friends. At the corner an old man read his newspaper.";
    speak(script, folder.file("mix.caf"), folder.file("speech.wav"));
    const auto transcribed = [&](int threads) {
        SphinxRecognizer::Options options;
        options.threads = threads;
        options.pieceSeconds = 2;
        Answer answer;
        Transcriber::transcribe(folder.file("mix.caf"), "en-US", true, 600, answer.completion(),
                                platformOf(std::make_shared<SphinxRecognizer>(options)));
        const Transcriber::Outcome outcome = answer.wait();
        const auto* words = std::get_if<std::vector<TimedWord>>(&outcome);
        return words ? *words : std::vector<TimedWord>{};
    };
    // One decoder takes every piece in turn; three share them as they come.
    const std::vector<TimedWord> alone = transcribed(1);
    ASSERT_FALSE(alone.empty());
    // Run twice with three decoders, since which decoder takes which piece can differ from run to
    // run.
    EXPECT_EQ(transcribed(3), alone);
    EXPECT_EQ(transcribed(3), alone);
}

TEST(SpeechRecognition, FailuresComeAsRecogniserErrors) {
    fixtures::TempFolder folder;
    speak("Hello there.", folder.file("mix.caf"), folder.file("speech.wav"));
    std::ofstream(folder.file("broken.caf")) << "not a sound file";

    SphinxRecognizer::Options noModel;
    noModel.modelFolder = folder.file("no-model");
    struct Case {
        const char* what;
        SphinxRecognizer::Options options;
        std::string path;
        int code;
        std::string messageStart;
    };
    // Sound errors start with the quoted file name alone, without its folder; the model error
    // names the full folder path.
    const Case cases[] = {
        {"unreadable file", {}, folder.file("broken.caf"), SphinxRecognizer::soundCode, "\"broken.caf\""},
        {"missing file", {}, folder.file("none.caf"), SphinxRecognizer::soundCode, "\"none.caf\""},
        {"missing model", noModel, folder.file("mix.caf"), SphinxRecognizer::modelCode,
         "The speech model could not be loaded from " + folder.file("no-model") + "."},
    };
    for (const Case& c : cases) {
        Answer answer;
        Transcriber::transcribe(c.path, "en-US", true, 600, answer.completion(),
                                platformOf(std::make_shared<SphinxRecognizer>(c.options)));
        const Transcriber::Outcome outcome = answer.wait();
        // Asserted so that the std::get below cannot throw.
        ASSERT_TRUE(std::holds_alternative<SpeechError>(outcome)) << c.what;
        const SpeechError& error = std::get<SpeechError>(outcome);
        EXPECT_EQ(error.domain, "pocketsphinx") << c.what;
        EXPECT_EQ(error.code, c.code) << c.what;
        EXPECT_TRUE(error.message.starts_with(c.messageStart)) << c.what << ": " << error.message;
    }
}

TEST(SpeechRecognition, CancelAnswersWithAnError) {
    fixtures::TempFolder folder;
    speak("Bring the report and the new schedule to the meeting.", folder.file("mix.caf"), folder.file("speech.wav"));
    Answer answer;
    // Loading the model alone takes far longer than this call and the next.
    const auto task = Transcriber::transcribe(folder.file("mix.caf"), "en-US", true, 600, answer.completion());
    ASSERT_NE(task, nullptr);
    // The second cancel repeats the first; the single answer must still be the cancelled error.
    task->cancel();
    task->cancel();
    const Transcriber::Outcome outcome = answer.wait();
    ASSERT_TRUE(std::holds_alternative<SpeechError>(outcome));
    EXPECT_EQ(std::get<SpeechError>(outcome),
              (SpeechError{"pocketsphinx", SphinxRecognizer::cancelledCode, "Speech recognition was cancelled."}));
}

TEST(SpeechRecognition, RecognisesTheUSEnglishLocaleOnly) {
    // Case and separator vary; all of these count as US English.
    for (const char* locale : {"en-US", "en_US", "EN-us"}) EXPECT_TRUE(SphinxRecognizer::recognizes(locale)) << locale;
    // Other regions, the bare language, an empty string and "en-USA" are refused.
    for (const char* locale : {"en-GB", "en", "fr-FR", "", "en-USA"}) EXPECT_FALSE(SphinxRecognizer::recognizes(locale)) << locale;
}

// ------------------------------------------------------------- pieces

// Bursts of loud noise ("words") between quiet gaps of 0.4 s; the gaps' sample ranges.
struct Speechlike {
    std::vector<std::int16_t> samples;
    std::vector<std::pair<std::int64_t, std::int64_t>> gaps;
};

// At 16 kHz: bursts of 8000–23999 samples (0.5–1.5 s) of noise within ±8000, each followed by 6400
// samples (0.4 s) within ±20. The gap recorded is the sample range of that quiet part. The loop
// stops only after a gap, so the signal always ends in one.
Speechlike speechlike(int seconds) {
    std::mt19937 random(7);
    Speechlike out;
    while (static_cast<int>(out.samples.size()) < seconds * 16000) {
        const int burst = 8000 + static_cast<int>(random() % 16000);  // 0.5 ... 1.5 s
        for (int i = 0; i < burst; ++i) out.samples.push_back(static_cast<std::int16_t>(static_cast<int>(random() % 16001) - 8000));
        const auto from = static_cast<std::int64_t>(out.samples.size());
        for (int i = 0; i < 6400; ++i) out.samples.push_back(static_cast<std::int16_t>(static_cast<int>(random() % 41) - 20));
        out.gaps.emplace_back(from, static_cast<std::int64_t>(out.samples.size()));
    }
    return out;
}

TEST(SpeechPieces, CutsInsideQuietGapsAndLosesNothing) {
    const Speechlike input = speechlike(30);
    // Feeds the samples in chunks of the given size and collects every piece, including the one
    // finish returns. A second finish must return nothing.
    auto split = [&](std::size_t chunk) {
        SpeechSplitter splitter(16000, 2.0);
        std::vector<SpeechPiece> pieces;
        for (std::size_t at = 0; at < input.samples.size(); at += chunk) {
            const std::size_t count = std::min(chunk, input.samples.size() - at);
            for (SpeechPiece& piece : splitter.push(std::span(input.samples).subspan(at, count))) pieces.push_back(std::move(piece));
        }
        if (auto last = splitter.finish()) pieces.push_back(std::move(*last));
        EXPECT_FALSE(splitter.finish().has_value());
        return pieces;
    };
    // With 777 samples per push, chunk edges fall at places unrelated to where the splitter cuts.
    const std::vector<SpeechPiece> pieces = split(777);
    ASSERT_GE(pieces.size(), 10u);
    std::vector<std::int16_t> joined;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        // Pieces are contiguous: each starts where the previous one ended.
        EXPECT_EQ(pieces[i].firstSample, static_cast<std::int64_t>(joined.size()));
        joined.insert(joined.end(), pieces[i].samples.begin(), pieces[i].samples.end());
        // 3u * 16000 / 2 * 2 is 48000 samples, 3 s at 16 kHz.
        EXPECT_LE(pieces[i].samples.size(), 3u * 16000 / 2 * 2) << i;  // at most 1.5 × 2 s
        if (i + 1 < pieces.size()) {
            // Only the last piece may be shorter than 16000 samples.
            EXPECT_GE(pieces[i].samples.size(), 16000u) << i;  // at least 0.5 × 2 s
        }
        if (i == 0) continue;
        // Every cut after the first piece must fall inside, or at the edge of, one of the quiet
        // gaps.
        const std::int64_t cut = pieces[i].firstSample;
        EXPECT_TRUE(std::any_of(input.gaps.begin(), input.gaps.end(),
                                [&](const auto& gap) { return cut >= gap.first && cut <= gap.second; }))
            << "cut at " << cut << " is not in a gap";
    }
    EXPECT_EQ(joined, input.samples);
    // Feeding everything in one push must give the same pieces as the 777-sample chunks.
    EXPECT_EQ(split(input.samples.size()), pieces);  // the same however the samples arrive

    // An infinite target length never cuts: push returns nothing and finish returns the whole
    // input as one piece.
    SpeechSplitter whole(16000, std::numeric_limits<double>::infinity());
    EXPECT_TRUE(whole.push(input.samples).empty());
    EXPECT_EQ(whole.finish()->samples, input.samples);
}

}  // namespace
}  // namespace orv

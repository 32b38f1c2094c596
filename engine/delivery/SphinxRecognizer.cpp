#include "engine/delivery/SphinxRecognizer.h"

#include <pocketsphinx.h>
#include <sphinxbase/err.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <list>
#include <mutex>
#include <thread>

#include "engine/delivery/SpeechPieces.h"
#include "platform/media/AudioReader.h"
#include "platform/media/MediaError.h"
#include "platform/media/SoundResampler.h"

namespace orv {

namespace fs = std::filesystem;

namespace {

constexpr int speechSampleRate = 16000;
constexpr std::int64_t readFrames = 24000;  // 0.5 s at 48 kHz per read

const char* const acousticModel = "en-us";
const char* const languageModel = "en-us.lm.bin";
const char* const dictionary = "cmudict-en-us.dict";

SpeechError recognizerError(int code, std::string message) {
    return SpeechError{std::string(SphinxRecognizer::errorDomain), code, std::move(message)};
}

// pocketsphinx logs through one process-wide file. Its "-logfn" option
// reopens and closes that file in every ps_init, which races with decoders
// logging on other threads; switching the log off once avoids both.
void silenceLog() {
    static std::once_flag once;
    std::call_once(once, [] { err_set_logfp(nullptr); });
}

struct DecoderFree {
    void operator()(ps_decoder_t* decoder) const { ps_free(decoder); }
};
using Decoder = std::unique_ptr<ps_decoder_t, DecoderFree>;

Decoder loadDecoder(const fs::path& folder) {
    silenceLog();
    const std::string hmm = (folder / acousticModel).string();
    const std::string lm = (folder / languageModel).string();
    const std::string dict = (folder / dictionary).string();
    // At most 3000 active HMMs per frame (the default allows 30000): 20 to 40 %
    // less work, with the same word error rate on our spoken fixtures; fewer
    // start to cost words.
    cmd_ln_t* config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.c_str(), "-lm", lm.c_str(), "-dict",
                                   dict.c_str(), "-maxhmmpf", "3000", nullptr);
    if (!config) return nullptr;
    Decoder decoder(ps_init(config));
    cmd_ln_free_r(config);  // the decoder keeps its own reference
    return decoder;
}

// Silence, breath and noise marks of the model ("<s>", "</s>", "<sil>", "[NOISE]", "++NOISE++").
bool isFiller(std::string_view word) {
    return word.empty() || word.front() == '<' || word.front() == '[' || word.starts_with("++");
}

// "read(2)" -> "read"
std::string_view withoutVariant(std::string_view word) {
    if (!word.ends_with(')')) return word;
    const std::size_t open = word.rfind('(');
    if (open == std::string_view::npos || open == 0 || open + 2 >= word.size()) return word;
    const std::string_view digits = word.substr(open + 1, word.size() - open - 2);
    if (digits.find_first_not_of("0123456789") != std::string_view::npos) return word;
    return word.substr(0, open);
}

// The words of one piece, as one utterance, with times in the file. None when the decoder fails.
std::optional<std::vector<TimedWord>> recognise(ps_decoder_t* decoder, const SpeechPiece& piece) {
    // A fresh stream for every piece: the noise and silence estimates a decoder
    // carries over would make the words depend on which pieces it took before.
    if (ps_start_stream(decoder) < 0 || ps_start_utt(decoder) < 0) return std::nullopt;
    // The whole piece at once: the model normalises each utterance as a whole
    // (batch cepstral mean), which recognises clearly better than streaming.
    if (!piece.samples.empty() && ps_process_raw(decoder, piece.samples.data(), piece.samples.size(), FALSE, TRUE) < 0) {
        ps_end_utt(decoder);
        return std::nullopt;
    }
    if (ps_end_utt(decoder) < 0) return std::nullopt;

    const int framesPerSecond = std::max<int>(1, cmd_ln_int32_r(ps_get_config(decoder), "-frate"));
    const double frameSeconds = 1.0 / framesPerSecond;
    const double offset = static_cast<double>(piece.firstSample) / speechSampleRate;
    std::vector<TimedWord> words;
    for (ps_seg_t* segment = ps_seg_iter(decoder); segment; segment = ps_seg_next(segment)) {
        const char* text = ps_seg_word(segment);
        if (!text || isFiller(text)) continue;
        int first = 0;
        int last = 0;
        ps_seg_frames(segment, &first, &last);
        words.push_back(TimedWord{std::string(withoutVariant(text)), offset + first * frameSeconds,
                                  (last - first + 1) * frameSeconds});
    }
    return words;
}

// Pieces waiting for a decoder, numbered in stream order; bounded, so that
// reading never runs far ahead of recognising.
class PieceQueue {
public:
    explicit PieceQueue(std::size_t capacity) : capacity_(capacity) {}

    // False once aborted.
    bool push(std::size_t index, SpeechPiece piece) {
        std::unique_lock guard(lock_);
        notFull_.wait(guard, [&] { return aborted_ || waiting_.size() < capacity_; });
        if (aborted_) return false;
        waiting_.emplace_back(index, std::move(piece));
        notEmpty_.notify_one();
        return true;
    }

    // The next piece; none when the input is closed and empty, or aborted.
    std::optional<std::pair<std::size_t, SpeechPiece>> pop() {
        std::unique_lock guard(lock_);
        notEmpty_.wait(guard, [&] { return aborted_ || closed_ || !waiting_.empty(); });
        if (aborted_ || waiting_.empty()) return std::nullopt;
        std::pair<std::size_t, SpeechPiece> next = std::move(waiting_.front());
        waiting_.pop_front();
        notFull_.notify_one();
        return next;
    }

    void close() {
        std::lock_guard guard(lock_);
        closed_ = true;
        notEmpty_.notify_all();
    }

    void abort() {
        std::lock_guard guard(lock_);
        aborted_ = true;
        waiting_.clear();
        notEmpty_.notify_all();
        notFull_.notify_all();
    }

private:
    std::mutex lock_;
    std::condition_variable notFull_;
    std::condition_variable notEmpty_;
    std::deque<std::pair<std::size_t, SpeechPiece>> waiting_;
    std::size_t capacity_;
    bool closed_ = false;
    bool aborted_ = false;
};

// One recognition: a reading thread that cuts the sound into pieces, and up to
// `threads` decoder threads started as the pieces come.
class Job final : public RecognitionTask {
public:
    Job(SphinxRecognizer::Options options, std::string path, RecognitionHandler handler)
        : options_(std::move(options)), path_(std::move(path)), handler_(std::move(handler)),
          pieces_(2 * static_cast<std::size_t>(options_.threads)) {}

    void cancel() override {
        cancelled_ = true;
        pieces_.abort();
    }

    // Stops without answering (the process is exiting).
    void abandon() {
        silent_ = true;
        cancel();
    }

    bool finished() const { return finished_; }

    // On the job's own thread.
    void run() {
        read();
        for (std::thread& worker : workers_) worker.join();
        workers_.clear();

        std::optional<RecognitionResult> result;
        std::optional<SpeechError> error;
        {
            std::lock_guard guard(lock_);
            error = error_;
        }
        if (!error && cancelled_) error = recognizerError(SphinxRecognizer::cancelledCode, "Speech recognition was cancelled.");
        if (!error) {
            result.emplace();
            result->isFinal = true;
            for (std::vector<TimedWord>& words : words_)
                result->words.insert(result->words.end(), std::make_move_iterator(words.begin()),
                                     std::make_move_iterator(words.end()));
            words_.clear();
        }
        RecognitionHandler handler = std::move(handler_);
        if (!silent_) handler(result, error);
        finished_ = true;
    }

private:
    void fail(SpeechError error) {
        {
            std::lock_guard guard(lock_);
            if (!error_) error_ = std::move(error);
        }
        pieces_.abort();
    }

    void read() {
        try {
            media::AudioReader reader(path_);
            media::SoundResampler resampler(speechSampleRate, 1);
            SpeechSplitter splitter(speechSampleRate, options_.pieceSeconds);
            std::vector<float> block(static_cast<std::size_t>(2 * readFrames));
            std::vector<std::int16_t> speech;
            std::size_t next = 0;
            auto send = [&](SpeechPiece piece) {
                {
                    std::lock_guard guard(lock_);
                    words_.resize(next + 1);
                }
                if (workers_.size() < static_cast<std::size_t>(options_.threads))
                    workers_.emplace_back([this] { decode(); });
                return pieces_.push(next++, std::move(piece));
            };
            bool reading = true;
            bool stopped = false;  // cancelled, or a decoder failed
            while (reading && !stopped && !cancelled_) {
                const std::int64_t frames = reader.read(block.data(), readFrames);
                speech.clear();
                if (frames > 0) {
                    resampler.convert(std::span(block.data(), static_cast<std::size_t>(2 * frames)), speech);
                } else {
                    resampler.flush(speech);
                    reading = false;
                }
                for (SpeechPiece& piece : splitter.push(speech)) {
                    stopped = cancelled_ || !send(std::move(piece));
                    if (stopped) break;
                }
            }
            if (!stopped && !cancelled_)
                if (std::optional<SpeechPiece> last = splitter.finish()) send(std::move(*last));
        } catch (const media::MediaError& error) {
            fail(recognizerError(SphinxRecognizer::soundCode, error.what()));
        } catch (const std::exception& error) {  // out of memory, no thread to be had
            fail(recognizerError(SphinxRecognizer::soundCode, error.what()));
        }
        pieces_.close();
    }

    // On a decoder thread.
    void decode() {
        Decoder decoder = loadDecoder(options_.modelFolder);
        if (!decoder) {
            fail(recognizerError(SphinxRecognizer::modelCode,
                                 "The speech model could not be loaded from " + options_.modelFolder.string() + "."));
            return;
        }
        while (std::optional<std::pair<std::size_t, SpeechPiece>> next = pieces_.pop()) {
            std::optional<std::vector<TimedWord>> words = recognise(decoder.get(), next->second);
            if (!words) {
                fail(recognizerError(SphinxRecognizer::decoderCode, "The speech decoder failed."));
                return;
            }
            std::lock_guard guard(lock_);
            words_[next->first] = std::move(*words);
        }
    }

    const SphinxRecognizer::Options options_;
    const std::string path_;
    RecognitionHandler handler_;
    PieceQueue pieces_;
    std::vector<std::thread> workers_;  // the reading thread's

    std::mutex lock_;  // guards words_ and error_
    std::vector<std::vector<TimedWord>> words_;  // per piece, in stream order
    std::optional<SpeechError> error_;

    std::atomic<bool> cancelled_ = false;
    std::atomic<bool> silent_ = false;
    std::atomic<bool> finished_ = false;
};

// Owns the thread of every recognition until it ends; joins the finished
// ones as new ones start, and stops the rest when the process exits.
class JobThreads {
public:
    static JobThreads& shared() {
        static JobThreads threads;
        return threads;
    }

    void launch(const std::shared_ptr<Job>& job) {
        std::lock_guard guard(lock_);
        for (auto entry = running_.begin(); entry != running_.end();) {
            if (entry->first->finished()) {
                entry->second.join();
                entry = running_.erase(entry);
            } else {
                ++entry;
            }
        }
        running_.emplace_back(job, std::thread([job] { job->run(); }));
    }

    ~JobThreads() {
        std::lock_guard guard(lock_);
        for (auto& [job, thread] : running_) job->abandon();
        for (auto& [job, thread] : running_) thread.join();
    }

private:
    JobThreads() = default;
    std::mutex lock_;
    std::list<std::pair<std::shared_ptr<Job>, std::thread>> running_;
};

}  // namespace

SphinxRecognizer::SphinxRecognizer() : SphinxRecognizer(Options{}) {}

SphinxRecognizer::SphinxRecognizer(Options options) : options_(std::move(options)) {
    if (options_.threads <= 0)
        options_.threads = std::clamp(tbb::this_task_arena::max_concurrency(), 1, maxDefaultThreads);
}

bool SphinxRecognizer::recognizes(std::string_view locale) {
    if (locale.size() != 5 || (locale[2] != '-' && locale[2] != '_')) return false;
    auto lower = [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); };
    return lower(locale[0]) == 'e' && lower(locale[1]) == 'n' && lower(locale[3]) == 'u' && lower(locale[4]) == 's';
}

namespace {

// The first model file that is missing; empty when all are there.
std::string missingModelFile(const fs::path& folder) {
    for (const char* name : {acousticModel, languageModel, dictionary}) {
        std::error_code error;
        if (!fs::exists(folder / name, error)) return (folder / name).string();
    }
    return {};
}

}  // namespace

bool SphinxRecognizer::isAvailable() const { return missingModelFile(options_.modelFolder).empty(); }

std::string SphinxRecognizer::unavailableMessage() const {
    const std::string missing = missingModelFile(options_.modelFolder);
    if (missing.empty()) return SpeechRecognizer::unavailableMessage();
    return "The US English speech model is not installed (" + missing +
           " is missing; it comes with the package pocketsphinx-en-us).";
}

std::shared_ptr<RecognitionTask> SphinxRecognizer::start(const RecognitionRequest& request, RecognitionHandler handler) {
    auto job = std::make_shared<Job>(options_, request.path, std::move(handler));
    JobThreads::shared().launch(job);
    return job;
}

}  // namespace orv

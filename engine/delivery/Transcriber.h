#pragma once
// Speech to timed words, on this computer: the transcriber's calls over a
// small speech platform interface (authorisation and a recogniser per locale),
// served in the application by pocketsphinx (SphinxRecognizer.h) and in tests
// by fakes.
//
// Completion contract of Transcriber::transcribe: the completion runs exactly
// once per call, with the words or with an error.
//  - The immediate failures (no recogniser: code 2; on-device recognition
//    required but not offered: code 3) reach it on the caller's thread before
//    transcribe returns.
//  - Otherwise it runs on a background thread: the recogniser's own (its
//    final result or its error) or the time-out thread (code 4), whichever
//    comes first; the later answer is dropped. It never runs on the caller's
//    thread then, and never under a lock of ours. Callers that touch the editor
//    post the outcome to the main thread themselves.
//  - The recognition goes on after a time-out; dropping the returned task does
//    not stop it (RecognitionTask::cancel does).
//  - Only a process that exits before the answer skips the call.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/delivery/Captions.h"

namespace orv {

// A failure of speech recognition. Ours have the domain "TAVO Orvanel" and the
// codes 2 to 4; a recogniser's own errors are passed on as it made them.
struct SpeechError {
    std::string domain;
    int code = 0;
    std::string message;  // for the user
    friend bool operator==(const SpeechError&, const SpeechError&) = default;
};

// An answer of a recogniser: its best transcription so far.
struct RecognitionResult {
    std::vector<TimedWord> words;
    bool isFinal = false;
    friend bool operator==(const RecognitionResult&, const RecognitionResult&) = default;
};

// What to recognise and how.
struct RecognitionRequest {
    std::string path;  // a sound file
    bool reportsPartialResults = false;
    bool requiresOnDeviceRecognition = false;
    bool addsPunctuation = false;
};

// A running recognition. cancel() may be called from any thread, more than
// once; a recognition that has not answered yet then answers with an error.
class RecognitionTask {
public:
    virtual ~RecognitionTask() = default;
    virtual void cancel() = 0;
};

// Called by a recogniser with a result, an error or both, on the recogniser's
// own threads, any number of times until it has given a final result or an error.
using RecognitionHandler =
    std::function<void(const std::optional<RecognitionResult>&, const std::optional<SpeechError>&)>;

// A speech recogniser for one locale. Thread-safe.
class SpeechRecognizer {
public:
    virtual ~SpeechRecognizer() = default;
    virtual bool isAvailable() const = 0;
    // Why it is not available (shown to the user).
    virtual std::string unavailableMessage() const { return "The speech recognizer is not available right now."; }
    virtual bool supportsOnDeviceRecognition() const = 0;
    // Starts recognising and returns at once (the handler may run before it returns).
    virtual std::shared_ptr<RecognitionTask> start(const RecognitionRequest& request, RecognitionHandler handler) = 0;
};

// The speech services the transcriber works over.
struct SpeechPlatform {
    enum class Authorization { notDetermined, denied, restricted, authorized, unknown };
    std::function<Authorization()> authorization;
    // The recogniser for a locale identifier ("en-US"); none when there is none.
    std::function<std::shared_ptr<SpeechRecognizer>(std::string_view locale)> recognizer;

    // This computer's: pocketsphinx with its US English model. There is no
    // permission to ask for (authorised always); recognition never leaves the machine.
    static const SpeechPlatform& system();
};

namespace Transcriber {

inline constexpr std::string_view errorDomain = "TAVO Orvanel";
inline constexpr int noRecognizerCode = 2;
inline constexpr int notOnDeviceCode = 3;
inline constexpr int timedOutCode = 4;
inline constexpr std::string_view noRecognizerMessage = "No speech recognizer for this language.";
inline constexpr std::string_view notOnDeviceMessage =
    "This computer cannot recognize speech on-device for this language, and Orvanel is set to never upload your audio.";
inline constexpr std::string_view timedOutMessage = "Speech recognition took too long.";

// Whether recognition can run for a locale, and why not.
struct Availability {
    enum class Kind { ready, needsPermission, unavailable };
    Kind kind = Kind::unavailable;
    bool onDevice = false;  // ready: the recogniser recognises on this computer
    std::string message;    // needsPermission, unavailable: for the user
    friend bool operator==(const Availability&, const Availability&) = default;
};

// No side effects; any thread.
Availability availability(std::string_view locale, const SpeechPlatform& platform = SpeechPlatform::system());

// Calls `done` once on the main thread (see MainThread.h) with true exactly
// when recognition is authorised. Main thread.
void requestPermission(std::function<void(bool)> done, const SpeechPlatform& platform = SpeechPlatform::system());

using Outcome = std::variant<std::vector<TimedWord>, SpeechError>;
using Completion = std::function<void(Outcome)>;

// Recognises the speech in the sound file at `path` (see the contract at the
// top). `timeoutSeconds` that is not a number or below 0 counts as 0; +infinity
// means no time-out. Gives the recognition task, or none after an immediate failure.
std::shared_ptr<RecognitionTask> transcribe(const std::string& path, std::string_view locale, bool requireOnDevice,
                                            double timeoutSeconds, Completion completion,
                                            const SpeechPlatform& platform = SpeechPlatform::system());

}  // namespace Transcriber

}  // namespace orv

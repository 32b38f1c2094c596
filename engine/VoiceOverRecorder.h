#pragma once
// Voice-over takes: the default sound input recorded into a new CAF file in
// the "Voice-overs" support folder, in the input's own format (rate, channels,
// sample format), written while recording. The editor controller owns one
// recorder for its whole life and calls it on the main thread.
//
// A take is named "Voice-over " + the start time as "yyyy-MM-dd 'at'
// HH.mm.ss" (local time) + ".caf"; a take started within the same second as an
// existing one gets " 2" (then " 3" ...) before the extension, so no take is
// ever written over. The input's buffers reach the file through the input tap
// on the input's own thread; `stop` stops the input before closing the file.
//
// A buffer that cannot be written ends the take: nothing after it reaches the
// file (which would then play early against the picture), the take stops on
// the main thread and the caller is told, its file holding the sound up to
// that buffer.
#include <QDateTime>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "engine/SoundInput.h"
#include "platform/media/RecordingFile.h"

namespace orv {

// Why a take could not start; what() is the message for the user.
class VoiceOverError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class VoiceOverRecorder {
public:
    static constexpr std::int64_t tapFrames = 4096;  // buffer size asked of the input
    static constexpr const char* folderName = "Voice-overs";
    static constexpr const char* noInputMessage = "No sound input device was found. Connect a microphone and try again.";

    using InputMaker = std::function<std::unique_ptr<SoundInput>()>;  // none: no input device
    using Clock = std::function<QDateTime()>;                          // local time
    using Failed = std::function<void(const std::string& message)>;    // a take cut short, for the user

    // Records from the default input device, named by the current time.
    VoiceOverRecorder();
    VoiceOverRecorder(InputMaker input, Clock now);
    ~VoiceOverRecorder();  // stops a running take
    VoiceOverRecorder(const VoiceOverRecorder&) = delete;
    VoiceOverRecorder& operator=(const VoiceOverRecorder&) = delete;

    // Calls `done` once on the main thread: true when there is an input device
    // (there is no microphone permission to ask for on this system).
    static void requestAccess(std::function<void(bool)> done);

    // Starts a new take (a running one ends first, once the new one has
    // started). Throws VoiceOverError when there is no input, the file cannot
    // be made or the input does not start; then nothing changes and no file is left.
    // When the take's sound cannot be written, the take is stopped and then
    // `failed` runs once with the reason, both on the main thread (posted
    // through the application's event loop).
    void start(Failed failed = {});
    // Stops the running take; gives the last take's file (none before the
    // first take; the same again on a second stop).
    std::optional<std::filesystem::path> stop();

    bool isRecording() const { return engine_ != nullptr; }
    const std::optional<std::filesystem::path>& url() const { return url_; }

    // "Voice-over 2025-03-14 at 09.05.07"
    static std::string takeName(const QDateTime& time);

private:
    struct Link;  // lets posted work reach this recorder while it lives (main thread)
    void takeFailed(const std::shared_ptr<media::RecordingFile>& file, const std::string& message, const Failed& failed);

    std::shared_ptr<Link> link_;
    InputMaker makeInput_;
    Clock now_;
    std::unique_ptr<SoundInput> engine_;          // the running input
    std::shared_ptr<media::RecordingFile> file_;  // the take being written
    std::optional<std::filesystem::path> url_;    // the last take
};

}  // namespace orv

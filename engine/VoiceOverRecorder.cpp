#include "engine/VoiceOverRecorder.h"

#include <atomic>

#include "engine/EngineLog.h"
#include "engine/MainThread.h"
#include "model/AppFolders.h"
#include "platform/media/MediaError.h"

namespace orv {

struct VoiceOverRecorder::Link {
    VoiceOverRecorder* recorder = nullptr;
};

namespace {

constexpr int maxSameSecondTakes = 1000;

// The input tap: appends one buffer to the take. A buffer that is not whole
// frames is refused alone (logged) and the take goes on; when the file fails,
// gives the reason (this buffer and every later one are not kept).
std::optional<std::string> appendToTake(media::RecordingFile& file, const SoundBuffer& buffer) noexcept {
    try {
        file.write(buffer.bytes);
        return std::nullopt;
    } catch (const std::exception& error) {
        if (file.failed()) return std::string(error.what());
        qCWarning(lcEngine) << "voice-over buffer refused:" << error.what();
        return std::nullopt;
    }
}

}  // namespace

VoiceOverRecorder::VoiceOverRecorder() : VoiceOverRecorder(defaultSoundInput, QDateTime::currentDateTime) {}

VoiceOverRecorder::VoiceOverRecorder(InputMaker input, Clock now)
    : link_(std::make_shared<Link>()), makeInput_(std::move(input)), now_(std::move(now)) {
    link_->recorder = this;
    if (!now_) now_ = QDateTime::currentDateTime;
}

VoiceOverRecorder::~VoiceOverRecorder() {
    link_->recorder = nullptr;
    stop();
}

void VoiceOverRecorder::requestAccess(std::function<void(bool)> done) {
    const bool granted = soundInputExists();
    postToMainThread([done = std::move(done), granted] { done(granted); });
}

std::string VoiceOverRecorder::takeName(const QDateTime& time) {
    return "Voice-over " + time.toString("yyyy-MM-dd 'at' HH.mm.ss").toStdString();
}

void VoiceOverRecorder::start(Failed failed) {
    std::unique_ptr<SoundInput> input = makeInput_ ? makeInput_() : nullptr;
    if (!input) throw VoiceOverError(noInputMessage);
    const media::PCMFormat format = input->format();

    const std::filesystem::path folder = AppFolders::sub(folderName);
    const std::string name = takeName(now_());
    std::filesystem::path path;
    std::shared_ptr<media::RecordingFile> file;
    try {
        for (int take = 1; !file && take <= maxSameSecondTakes; ++take) {
            path = folder / (name + (take > 1 ? " " + std::to_string(take) : std::string()) + ".caf");
            file = media::RecordingFile::createNew(path.string(), format);
        }
    } catch (const media::MediaError& error) {
        throw VoiceOverError(error.what());
    }
    if (!file) throw VoiceOverError("The voice-over file could not be made: too many takes in one second.");

    try {
        auto told = std::make_shared<std::atomic<bool>>(false);
        input->start(tapFrames, [file, told, link = std::weak_ptr<Link>(link_), failed](const SoundBuffer& buffer) {
            const std::optional<std::string> reason = appendToTake(*file, buffer);
            // Told once per take; without an application there is no main thread to tell.
            if (!reason || told->exchange(true) || !QCoreApplication::instance()) return;
            postToMainThread([file, link, failed, message = *reason] {
                if (const auto alive = link.lock(); alive && alive->recorder)
                    alive->recorder->takeFailed(file, message, failed);
            });
        });
    } catch (const SoundInputError& error) {
        input.reset();
        file.reset();
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        throw VoiceOverError(error.what());
    }

    stop();  // a take still running ends here
    engine_ = std::move(input);
    file_ = std::move(file);
    url_ = path;
}

void VoiceOverRecorder::takeFailed(const std::shared_ptr<media::RecordingFile>& file, const std::string& message,
                                   const Failed& failed) {
    qCWarning(lcEngine) << "voice-over take cut short:" << message.c_str();
    if (file_ == file) stop();  // not already stopped or replaced by a newer take
    if (failed) failed(message + " Recording stopped; the take keeps the sound recorded until then.");
}

std::optional<std::filesystem::path> VoiceOverRecorder::stop() {
    if (engine_) {
        engine_->stop();  // the tap has run for the last time
        engine_.reset();
    }
    if (file_) {
        try {
            file_->finish();
        } catch (const media::MediaError& error) {
            // What reached the disk stays readable.
            qCWarning(lcEngine) << "voice-over take not closed cleanly:" << error.what();
        }
        file_.reset();
    }
    return url_;
}

}  // namespace orv

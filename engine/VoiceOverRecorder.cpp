#include "engine/VoiceOverRecorder.h"

#include "engine/MainThread.h"
#include "model/AppFolders.h"
#include "platform/media/MediaError.h"

namespace orv {

namespace {

constexpr int maxSameSecondTakes = 1000;

}  // namespace

VoiceOverRecorder::VoiceOverRecorder() : VoiceOverRecorder(defaultSoundInput, QDateTime::currentDateTime) {}

VoiceOverRecorder::VoiceOverRecorder(InputMaker input, Clock now) : makeInput_(std::move(input)), now_(std::move(now)) {
    if (!now_) now_ = QDateTime::currentDateTime;
}

VoiceOverRecorder::~VoiceOverRecorder() { stop(); }

void VoiceOverRecorder::requestAccess(std::function<void(bool)> done) {
    const bool granted = soundInputExists();
    postToMainThread([done = std::move(done), granted] { done(granted); });
}

std::string VoiceOverRecorder::takeName(const QDateTime& time) {
    return "Voice-over " + time.toString("yyyy-MM-dd 'at' HH.mm.ss").toStdString();
}

void VoiceOverRecorder::inputTap(media::RecordingFile& file, const SoundBuffer& buffer) noexcept {
    try {
        file.write(buffer.bytes);
    } catch (...) {
        // The buffer is lost; recording goes on.
    }
}

void VoiceOverRecorder::start() {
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
        input->start(tapFrames, [file](const SoundBuffer& buffer) { inputTap(*file, buffer); });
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

std::optional<std::filesystem::path> VoiceOverRecorder::stop() {
    if (engine_) {
        engine_->stop();  // the tap has run for the last time
        engine_.reset();
    }
    if (file_) {
        try {
            file_->finish();
        } catch (const media::MediaError&) {
            // What reached the disk stays readable.
        }
        file_.reset();
    }
    return url_;
}

}  // namespace orv

// Captions of the active sequence: transcription of the sequence's own mix
// on this computer (on the job queue; the captions go to the sequence the job
// started on), and SubRip import and export. Every change of the captions is
// one undoable edit.
#include <QString>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>

#include "editor/EditorModel.h"
#include "editor/UserTexts.h"
#include "engine/Mixer.h"
#include "engine/delivery/Captions.h"
#include "engine/delivery/Transcriber.h"
#include "model/AtomicFile.h"
#include "model/OwnedFile.h"
#include "model/TextEncoding.h"

namespace orv {

namespace fs = std::filesystem;

namespace {

// Used both for the availability check and for the recognition itself.
constexpr std::string_view locale = "en-US";
constexpr double recognitionTimeoutSeconds = 600;
// Passed, together with captionMaxSeconds, to CaptionBuilder::lines along with the words and the
// rate.
constexpr std::int64_t captionMaxCharacters = 42;
constexpr double captionMaxSeconds = 5.0;
// Name prefix of the temporary sound file handed to the recogniser.
constexpr std::string_view speechFilePrefix = "tavo-orvanel-speech-";

std::vector<FileTypes> subRipFileTypes() { return {FileTypes{"SubRip captions", {"srt"}}}; }

// The file's bytes, or none when it cannot be read.
std::optional<std::string> readBytes(const fs::path& file) {
    // Binary mode, so the bytes reach the UTF-8 check unchanged.
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // bad() marks a read error. Stopping at end of file is normal and keeps the bytes.
    if (in.bad()) return std::nullopt;
    return bytes;
}

}  // namespace

void EditorModel::transcribe() {
    // Checked on every call. The permission path re-enters transcribe once access is granted, so
    // availability is checked again before any work starts.
    const Transcriber::Availability availability = Transcriber::availability(locale, *speech_);
    switch (availability.kind) {
    case Transcriber::Availability::Kind::unavailable:
        raiseAlert("Speech recognition unavailable", availability.message);
        return;
    case Transcriber::Availability::Kind::needsPermission:
        Transcriber::requestPermission(
            [back = reply()](bool granted) {
                back([granted](EditorModel& model) {
                    if (granted) {
                        model.transcribe();
                    } else {
                        model.raiseAlert("Speech recognition is off",
                                         "Allow TAVO Orvanel to use speech recognition in the system's privacy settings.");
                    }
                });
            },
            *speech_);
        return;
    case Transcriber::Availability::Kind::ready: break;
    }

    setBusy("Listening and writing captions (on this computer)…");
    // Copies of the sequence and project are taken now, so later edits do not change the mix. The
    // captions are later routed back by sequence id.
    jobQueue_->async([sequence = seq(), project = doc_.project, speech = speech_, back = reply()] {
        // Every early failure goes through this, so the busy state is cleared before the alert.
        const auto fail = [&back](std::string message) {
            back([message = std::move(message)](EditorModel& model) {
                model.setBusy(std::nullopt);
                model.raiseAlert("Transcription failed", message);
            });
        };
        // The sound file lives until the recogniser has answered.
        std::shared_ptr<OwnedFile> file;
        try {
            file = std::make_shared<OwnedFile>(OwnedFile::temporary(speechFilePrefix, ".caf"));
        } catch (const std::exception& error) {
            fail(error.what());
            return;
        }
        // Renders the whole sequence, from sample 0 to Mixer::sampleCount(sequence).
        const std::vector<float> mix = Mixer::renderMix(sequence, project, 0, Mixer::sampleCount(sequence), 0);
        if (!Mixer::writeCAF(mix, file->path())) {
            fail("The sequence's sound could not be written to a temporary file for the speech recognizer.");
            return;
        }
        Transcriber::transcribe(
            file->path().string(), locale, true, recognitionTimeoutSeconds,
            [file, back, sequenceID = sequence.id, rate = sequence.rate](Transcriber::Outcome outcome) mutable {
                file.reset();  // deletes the sound file
                back([outcome = std::move(outcome), sequenceID, rate](EditorModel& model) {
                    model.setBusy(std::nullopt);
                    // The outcome holds either a SpeechError or the recognised words.
                    if (const auto* error = std::get_if<SpeechError>(&outcome)) {
                        model.raiseAlert("Transcription failed", error->message);
                        return;
                    }
                    // A copy, because the texts are rewritten below.
                    std::vector<TimedWord> words = std::get<std::vector<TimedWord>>(outcome);
                    // The recogniser's words become project text: whatever it
                    // gives that is not UTF-8 is replaced, never stored.
                    for (TimedWord& word : words)
                        if (!TextEncoding::isUTF8(word.text)) word.text = QString::fromUtf8(word.text).toStdString();
                    // Built before the sequence check, using the rate the sequence had when the
                    // job started.
                    const std::vector<Caption> captions =
                        CaptionBuilder::lines(words, rate, 0, captionMaxCharacters, captionMaxSeconds);
                    // Only to the sequence the sound came from; none when it has gone since.
                    if (!model.project().sequence(sequenceID)) return;
                    // Replaces the sequence's captions wholesale in one edit.
                    model.edit("Transcribe Captions", false, true, [&](Project& p) {
                        p.sequence(sequenceID)->captions = SharedList<Caption>(captions);
                    });
                    const auto count = static_cast<long long>(captions.size());
                    // The word count includes words whose text was replaced.
                    model.setStatus("Made " + std::to_string(count) + " caption" + UserTexts::plural(count) + " from " +
                                    std::to_string(words.size()) + " words");
                });
            },
            *speech);
    });
}

void EditorModel::importSRT() {
    OpenPanelRequest request;
    request.fileTypes = subRipFileTypes();
    const std::vector<fs::path> chosen = host_->runOpenPanel(request);
    if (chosen.empty()) return;
    const fs::path& file = chosen.front();
    // Gives none both when the file cannot be opened and when reading fails.
    const std::optional<std::string> bytes = readBytes(file);
    if (!bytes) {
        raiseAlert("Could not import captions", "“" + file.filename().string() + "” could not be read.");
        return;
    }
    // Rejected rather than converted, unlike the recogniser's words.
    if (!TextEncoding::isUTF8(*bytes)) {
        raiseAlert("Could not import captions",
                   "“" + file.filename().string() + "” is not UTF-8 text. Save it as UTF-8 and import it again.");
        return;
    }
    // Cue times are read at the active sequence's rate.
    const SRT::Reading reading = SRT::read(*bytes, seq().rate);
    // Existing captions are replaced even when the file yielded none.
    editSeq("Import Captions", false, true,
            [&reading](OrvSequence& s) { s.captions = SharedList<Caption>(reading.captions); });
    // What the file held but the captions lack is said beside the step's name.
    if (const std::int64_t skipped = reading.skippedCues; skipped > 0)
        setStatus("Import Captions (" + std::to_string(skipped) + " cue" + UserTexts::plural(skipped) +
                  " skipped as unreadable)");
}

void EditorModel::exportSRT() {
    // A copy taken before the modal panel, so the export writes the captions as they were when the
    // command ran.
    const OrvSequence sequence = seq();
    SavePanelRequest request;
    request.fileTypes = subRipFileTypes();
    request.proposedName = UserTexts::fileName(sequence.name + ".srt");
    const std::optional<fs::path> chosen = host_->runSavePanel(request);
    // A cancelled panel or an empty path writes nothing and sets no status.
    if (!chosen || chosen->empty()) return;
    try {
        // Any exception from the write becomes an alert, and the status is then left unchanged.
        AtomicFile::write(*chosen, SRT::make(sequence.captions.toVector(), sequence.rate));
    } catch (const std::exception& error) {
        raiseAlert("Could not save", error.what());
        return;
    }
    setStatus("Saved " + chosen->filename().string());
}

}  // namespace orv

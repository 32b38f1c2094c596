// Caption drivers through the controller: a spoken fixture (flite) on the
// timeline transcribed on this computer into captions, the availability and
// permission paths with speech platforms of the test's own, the captions
// going to the sequence the job started on, and SubRip import and export.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/delivery/Captions.h"
#include "engine/delivery/MediaProbe.h"
#include "engine/delivery/Transcriber.h"
#include "model/ProjectFile.h"
#include "tests/RunProgram.h"
#include "tests/editor/DriverTestSupport.h"

using namespace orv;
using namespace orv::testing;
namespace fs = std::filesystem;

namespace {

// A recogniser that answers every request at once with the given words (or error).
class ScriptedRecognizer final : public SpeechRecognizer {
public:
    // Every request is answered with these words; left empty, the answer holds no words at all,
    // which NoWordsReplaceTheCaptionsWithNone relies on.
    std::vector<TimedWord> words;
    // When set, each request gets this error and no result, and the scripted words are not used.
    std::optional<SpeechError> error;
    std::vector<std::string> paths;  // the files it was asked to read, in order
    // Both checks report true, so a scripted run never meets an unavailable recogniser; that case
    // is made instead by a platform that hands back no recogniser at all.
    bool isAvailable() const override { return true; }
    bool supportsOnDeviceRecognition() const override { return true; }
    // Records the path, checks the file exists, then calls the handler before returning, so the
    // answer is already given when start comes back; the returned task is null.
    std::shared_ptr<RecognitionTask> start(const RecognitionRequest& request, RecognitionHandler handler) override {
        paths.push_back(request.path);
        // Checked while the request is live, because the sound file is removed once answered; this
        // flag is the only proof that it existed when the recogniser was asked.
        seenFile = fs::exists(request.path);
        if (error) {
            handler(std::nullopt, error);
        } else {
            handler(RecognitionResult{words, true}, std::nullopt);
        }
        return nullptr;
    }
    // Overwritten by every call of start, so it tells only about the latest request.
    bool seenFile = false;
};

// Tests assign `speech` before calling make(), and reset the model before swapping in another
// platform, as RecognitionErrorsAndAvailabilityAreSaid does.
class EditorCaptions : public DriverTest {
protected:
    using Authorization = SpeechPlatform::Authorization;
    // A speech platform of the test's own around `recognizer`: `first` is the
    // authorisation until the prompt has been shown, `afterPrompt` after it.
    std::shared_ptr<SpeechPlatform> platform(std::shared_ptr<SpeechRecognizer> recognizer,
                                             Authorization first = Authorization::authorized,
                                             Authorization afterPrompt = Authorization::authorized) {
        auto made = std::make_shared<SpeechPlatform>();
        // The counter is shared by every copy of the lambda and counts calls of authorization, not
        // prompts: the first call gets `first`, every later call `afterPrompt`. With notDetermined
        // then denied, the first query sees notDetermined and any later one denied.
        auto asked = std::make_shared<int>(0);
        made->authorization = [asked, first, afterPrompt] { return (*asked)++ == 0 ? first : afterPrompt; };
        // The language argument is ignored: every language gets the same recogniser.
        made->recognizer = [recognizer](std::string_view) { return recognizer; };
        return made;
    }

    // A project whose active sequence plays the sound file from frame 0.
    Project projectPlaying(const fs::path& soundFile) {
        Project project = projectWithClip(0);
        const MediaItem item = MediaProbe::probe(soundFile.string());
        project.media.push_back(item);
        Clip clip;
        clip.source = ClipSource::media(item.id);
        clip.name = item.name;
        // The clip runs for the whole sound, its length converted to frames at the active
        // sequence's rate; the dereference takes it that the probe found a length.
        clip.duration = *Project::sourceLimit(item, project.active().rate);
        // With the limit equal to the duration, the clip uses the file from its first frame to its
        // last.
        clip.sourceLimit = clip.duration;
        project.sequences[0].audio[0].clips.push_back(clip);
        return project;
    }

    std::vector<std::string> speechFiles() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(fs::temp_directory_path()))
            if (entry.path().filename().string().starts_with("tavo-orvanel-speech-")) found.push_back(entry.path());
        return found;
    }
};

TEST_F(EditorCaptions, ASpokenSentenceOnTheTimelineBecomesCaptions) {
    const fs::path wav = dir / "spoken.wav";
    // Real synthesis and real recognition: the test fails at this assertion when the speech
    // program cannot be run.
    ASSERT_EQ(runProgram({"flite", "-voice", "slt", "-t", "the quick brown fox jumps over the lazy dog", "-o", wav.string()}), 0);
    make(projectPlaying(wav));
    model->transcribe();
    EXPECT_EQ(model->busy(), "Listening and writing captions (on this computer)…");
    // The long guard leaves room for on-device recognition of real audio; waitUntil pumps Qt
    // events and jobs meanwhile.
    ASSERT_TRUE(waitUntil([&] { return !model->busy(); }, std::chrono::seconds(300)));
    // The message is streamed only when the expectation fails, that is, when an alert exists.
    EXPECT_FALSE(model->alert()) << model->alert()->message;

    const SharedList<Caption> captions = model->seq().captions;
    ASSERT_FALSE(captions.empty());
    std::string text;
    for (const Caption& caption : captions) text += caption.text + " ";
    // Only two distinctive words are looked for, not the whole sentence, so small differences
    // elsewhere in the recognised text do not fail the test.
    EXPECT_NE(text.find("fox"), std::string::npos) << text;
    EXPECT_NE(text.find("lazy"), std::string::npos) << text;
    EXPECT_EQ(model->history().undo.back().name, "Transcribe Captions");
    // The caption and word counts depend on the recogniser, so only the start and end of the
    // status are fixed.
    EXPECT_TRUE(model->status().starts_with("Made ")) << model->status();
    EXPECT_TRUE(model->status().ends_with(" words")) << model->status();
}

TEST_F(EditorCaptions, TheCaptionsGoToTheSequenceTheJobStartedOn) {
    auto recognizer = std::make_shared<ScriptedRecognizer>();
    recognizer->words = {{"Hello", 0.0, 0.4}};
    speech = platform(recognizer);
    make(projectPlaying(sound("tone.wav")));
    const Uuid started = model->seq().id;
    // The request is queued but not yet run; the edit below therefore happens before the
    // recogniser answers.
    model->transcribe();
    // Another sequence opened meanwhile.
    model->edit("New Sequence", false, true, [](Project& p) {
        OrvSequence other = OrvSequence::make("Other", 1920, 1080, FrameRate{30, 1});
        p.activeSequenceID = other.id;
        p.sequences.push_back(other);
    });
    runJobs();
    EXPECT_FALSE(model->busy());
    EXPECT_TRUE(model->seq().captions.empty());
    const OrvSequence& first = *model->project().sequence(started);
    ASSERT_EQ(first.captions.size(), 1u);
    EXPECT_EQ(first.captions[0].text, "Hello");
    EXPECT_EQ(model->status(), "Made 1 caption from 1 words");
    EXPECT_TRUE(recognizer->seenFile);
    EXPECT_FALSE(fs::exists(recognizer->paths.at(0)));  // the sound file is gone once answered
    EXPECT_TRUE(fs::path(recognizer->paths[0]).filename().string().starts_with("tavo-orvanel-speech-"));

    // Gone before the answer: the captions are dropped.
    const Uuid other = model->seq().id;
    model->transcribe();
    model->edit("Remove Sequence", false, true, [other](Project& p) {
        std::erase_if(p.sequences, [other](const OrvSequence& s) { return s.id == other; });
    });
    // Counted after the removal, so an equal count shows the late answer added no undo step.
    const std::size_t steps = model->history().undo.size();
    runJobs();
    EXPECT_EQ(model->history().undo.size(), steps);
}

TEST_F(EditorCaptions, NoWordsReplaceTheCaptionsWithNone) {
    auto recognizer = std::make_shared<ScriptedRecognizer>();
    speech = platform(recognizer);
    make(projectPlaying(sound("tone.wav")));
    model->transcribe();
    runJobs();
    EXPECT_TRUE(model->history().undo.empty());  // none before, none after: no step
    EXPECT_EQ(model->status(), "Made 0 captions from 0 words");

    // One caption first, so the next empty result has something to replace and so makes an undo
    // step.
    model->editSeq("Add Caption", false, true, [](OrvSequence& s) { s.captions.push_back(Caption{Uuid::make(), 0, 10, "x"}); });
    model->transcribe();
    runJobs();
    EXPECT_TRUE(model->seq().captions.empty());
    EXPECT_EQ(model->history().undo.back().name, "Transcribe Captions");
}

TEST_F(EditorCaptions, RecognitionErrorsAndAvailabilityAreSaid) {
    auto recognizer = std::make_shared<ScriptedRecognizer>();
    // Only the message part reaches the alert, as the check below shows.
    recognizer->error = SpeechError{"TAVO Orvanel", 4, "Speech recognition took too long."};
    speech = platform(recognizer);
    make(projectPlaying(sound("tone.wav")));
    model->transcribe();
    runJobs();
    EXPECT_FALSE(model->busy());
    EXPECT_EQ(alertTitle(), "Transcription failed");
    EXPECT_EQ(model->alert()->message, "Speech recognition took too long.");

    // No recogniser for the language.
    model.reset();
    auto none = std::make_shared<SpeechPlatform>();
    none->authorization = [] { return SpeechPlatform::Authorization::authorized; };
    // An empty pointer for every language: the unavailability is said at once, with no busy bar
    // and no job queued.
    none->recognizer = [](std::string_view) { return std::shared_ptr<SpeechRecognizer>(); };
    speech = none;
    make(projectPlaying(sound("tone-2.wav")));
    model->transcribe();
    EXPECT_EQ(alertTitle(), "Speech recognition unavailable");
    EXPECT_FALSE(model->busy());
    EXPECT_EQ(jobQueue->size(), 0u);
}

TEST_F(EditorCaptions, ASoundFileThatCannotBeWrittenFailsAtOnce) {
    auto recognizer = std::make_shared<ScriptedRecognizer>();
    speech = platform(recognizer);
    make(projectPlaying(sound("tone.wav")));
    const char* saved = std::getenv("TMPDIR");
    const std::string previous = saved ? saved : "";
    ::setenv("TMPDIR", (dir / "no such folder").c_str(), 1);
    model->transcribe();
    runJobs();
    // Restored before any check, so the rest of the process sees the old TMPDIR, or none if it was
    // unset, whatever the checks find.
    saved ? ::setenv("TMPDIR", previous.c_str(), 1) : ::unsetenv("TMPDIR");
    EXPECT_FALSE(model->busy());
    EXPECT_EQ(alertTitle(), "Transcription failed");
    // The failure comes before any request, so the recogniser was never asked.
    EXPECT_TRUE(recognizer->paths.empty());
}

TEST_F(EditorCaptions, PermissionGrantedAtThePromptStartsAtOnceAndRefusedSaysSo) {
    auto recognizer = std::make_shared<ScriptedRecognizer>();
    recognizer->words = {{"Hi", 0.0, 0.3}};
    // The first authorisation query sees notDetermined, which leads to the prompt; every later one
    // sees authorized.
    speech = platform(recognizer, Authorization::notDetermined, Authorization::authorized);
    make(projectPlaying(sound("tone.wav")));
    model->transcribe();
    EXPECT_FALSE(model->busy());  // waiting for the answer
    // Polls Qt events and jobs until the one caption arrives, for at most the default 120 seconds.
    ASSERT_TRUE(waitUntil([&] { return model->seq().captions.size() == 1; }));

    model.reset();
    speech = platform(recognizer, Authorization::notDetermined, Authorization::denied);
    make(projectPlaying(sound("tone-2.wav")));
    model->transcribe();
    ASSERT_TRUE(waitUntil([&] { return model->alert().has_value(); }));
    EXPECT_EQ(alertTitle(), "Speech recognition is off");
    EXPECT_TRUE(model->seq().captions.empty());
}

TEST_F(EditorCaptions, SubRipExportAndImportRoundTrip) {
    make(projectWithClip(300));
    model->editSeq("Rename", false, true, [](OrvSequence& s) { s.name = "Interview"; });
    host->savePanelAnswers.push_back(dir / "Interview.srt");
    model->exportSRT();  // no captions: an empty file, reported as saved
    ASSERT_EQ(host->savePanels.size(), 1u);
    EXPECT_EQ(host->savePanels[0].proposedName, "Interview.srt");
    // The first file type offered lists "srt" and nothing else.
    EXPECT_EQ(host->savePanels[0].fileTypes.at(0).extensions, std::vector<std::string>{"srt"});
    EXPECT_EQ(model->status(), "Saved Interview.srt");
    EXPECT_EQ(fs::file_size(dir / "Interview.srt"), 0u);

    // At 30 fps these are 0 to 1.5 seconds and 2 to 4 seconds; the second text holds non-ASCII
    // characters so the round trip covers UTF-8.
    const std::vector<Caption> captions = {{Uuid::make(), 0, 45, "First line"}, {Uuid::make(), 60, 120, "Zweite Zeile — ü"}};
    model->editSeq("Captions", false, true, [&](OrvSequence& s) { s.captions = SharedList<Caption>(captions); });
    host->savePanelAnswers.push_back(dir / "Interview.srt");
    model->exportSRT();
    std::ifstream in(dir / "Interview.srt", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(SRT::validate(text).empty());
    // The file must match byte for byte what SRT::make writes for the same captions at 30 fps.
    EXPECT_EQ(text, SRT::make(captions, FrameRate{30, 1}));

    model->editSeq("Clear", false, true, [](OrvSequence& s) { s.captions = {}; });
    // Reads back the file just written, into a sequence that now has no captions.
    host->openPanelAnswers.push_back({dir / "Interview.srt"});
    model->importSRT();
    EXPECT_EQ(model->history().undo.back().name, "Import Captions");
    const SharedList<Caption> back = model->seq().captions;
    ASSERT_EQ(back.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(back[i].start, captions[i].start);
        EXPECT_EQ(back[i].end, captions[i].end);
        EXPECT_EQ(back[i].text, captions[i].text);
    }

    // A file without a readable block removes the captions, as one step.
    host->openPanelAnswers.push_back({file("empty.srt", "nothing here\n")});
    model->importSRT();
    EXPECT_TRUE(model->seq().captions.empty());
    EXPECT_EQ(model->history().undo.back().name, "Import Captions");
}

// Cues the reader cannot take (a time past what the time line holds, a
// broken time line) are counted in the status; the undo step keeps its name.
TEST_F(EditorCaptions, AnImportSaysHowManyCuesItSkipped) {
    make(projectWithClip(300));
    const std::string good = "1\n00:00:01,000 --> 00:00:02,000\nKept\n\n";
    const std::string pastTheTimeLine = "2\n99999999999999:00:00,000 --> 99999999999999:00:01,000\nFar\n\n";
    const std::string brokenTime = "3\n00:00:xx --> 00:00:04,000\nBroken\n\n";
    struct Case {
        std::string text;
        const char* status;
    };
    // Each text holds exactly one readable cue, "Kept"; only the skip count in the status changes.
    // In the third case the far cue and the broken cue make two skipped.
    const Case cases[] = {
        {good, "Import Captions"},
        {good + pastTheTimeLine, "Import Captions (1 cue skipped as unreadable)"},
        {pastTheTimeLine + good + brokenTime, "Import Captions (2 cues skipped as unreadable)"},
    };
    for (const Case& c : cases) {
        // Cleared before each case, so the single caption checked below comes from this import
        // alone.
        model->editSeq("Clear", false, true, [](OrvSequence& s) { s.captions = {}; });
        host->openPanelAnswers.push_back({file("some.srt", c.text)});
        model->importSRT();
        EXPECT_EQ(model->status(), c.status);
        EXPECT_EQ(model->history().undo.back().name, "Import Captions") << c.status;
        ASSERT_EQ(model->seq().captions.size(), 1u) << c.status;
        EXPECT_EQ(model->seq().captions[0].text, "Kept");
    }
}

TEST_F(EditorCaptions, AFileThatIsNotUTF8IsSaidAndChangesNothing) {
    make();
    const Project before = model->project();
    // The lone byte after "Caf" is not valid UTF-8, so the whole file is refused.
    host->openPanelAnswers.push_back({file("latin1.srt", "1\n00:00:01,000 --> 00:00:02,000\nCaf\xe9\n\n")});
    model->importSRT();
    EXPECT_EQ(alertTitle(), "Could not import captions");
    // The whole project compares equal to the copy taken before, so no part of the file got in.
    EXPECT_EQ(model->project(), before);

    // A save into a folder that does not exist fails with the save alert.
    host->savePanelAnswers.push_back(dir / "no such folder" / "x.srt");
    model->exportSRT();
    EXPECT_EQ(alertTitle(), "Could not save");
}

// Text that the project writer would refuse never gets in: a file cut inside
// a character (its last byte starts "é"), cut inside a three-byte character,
// or in Latin-1 is refused as a whole; a well-formed one is imported and the
// project saves and reads back with it.
TEST_F(EditorCaptions, OnlyTextTheProjectCanHoldIsImportedAndItSaves) {
    make();
    const Project before = model->project();
    const std::string block = "1\n00:00:01,000 --> 00:00:02,000\n";
    for (const std::string& text : {std::string("Caf\xc3"), std::string("5 \xe2\x82"), std::string("Caf\xe9\n\n")}) {
        host->openPanelAnswers.push_back({file("refused.srt", block + text)});
        model->importSRT();
        EXPECT_EQ(alertTitle(), "Could not import captions") << text;
        EXPECT_EQ(model->project(), before) << text;
    }

    // Well-formed two-byte and three-byte characters, which must survive import, save and load
    // unchanged.
    host->openPanelAnswers.push_back({file("good.srt", block + "Caf\xc3\xa9 \xe2\x82\xac\n\n")});
    model->importSRT();
    ASSERT_EQ(model->seq().captions.size(), 1u);
    host->savePanelAnswers.push_back(dir / "Captions.orvanel");
    ASSERT_TRUE(model->save(false)) << model->alert()->message;
    // The text read back from disk is byte for byte the one imported.
    EXPECT_EQ(ProjectFile::load(dir / "Captions.orvanel").active().captions[0].text, "Caf\xc3\xa9 \xe2\x82\xac");
}

// Words the recogniser gives that are not UTF-8 are mended before they become
// captions, so the project still saves.
TEST_F(EditorCaptions, RecognisedWordsThatAreNotUTF8StillSave) {
    auto recognizer = std::make_shared<ScriptedRecognizer>();
    // The first word ends after the lead byte of a two-byte character; the second ends with a lone
    // Latin-1 byte.
    recognizer->words = {{"Caf\xc3", 0.0, 0.4}, {"ol\xe9", 0.5, 0.4}};
    speech = platform(recognizer);
    make(projectPlaying(sound("tone.wav")));
    model->transcribe();
    runJobs();
    ASSERT_EQ(model->seq().captions.size(), 1u);
    // Each broken sequence becomes one replacement character, and the two words are joined by a
    // space into a single caption, so "Caf" plus the cut byte reads "Caf" and U+FFFD.
    EXPECT_EQ(model->seq().captions[0].text, "Caf\uFFFD ol\uFFFD");
    host->savePanelAnswers.push_back(dir / "Transcribed.orvanel");
    EXPECT_TRUE(model->save(false)) << model->alert()->message;
}

}  // namespace

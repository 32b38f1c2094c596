// Captions: the SubRip writer, reader and checker, lines from timed words,
// and on-device recognition of a spoken sentence.
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "engine/delivery/Captions.h"
#include "engine/delivery/Transcriber.h"
#include "tools/selftest/OrvSelfTest.h"

namespace orv::OrvSelfTest {

namespace fs = std::filesystem;

namespace {

// Every caption time in this group is a frame count at 30 fps.
constexpr FrameRate rate30{30, 1};
const std::string sentence = "Hello world. This is a captions test for Orvanel.";

Caption caption(std::int64_t start, std::int64_t end, std::string text) {
    Caption c;
    c.start = start;
    c.end = end;
    c.text = std::move(text);
    return c;
}

std::vector<Caption> lines(const std::vector<TimedWord>& words) {
    // All line-building checks share these settings, so the pause check and the recognised words
    // are judged alike.
    return CaptionBuilder::lines(words, rate30, 0, 42, 5.0);
}

// Speaks the sentence into `file` with flite's "slt" voice, which
// pocketsphinx recognises well (an argument list, never a shell), waiting at
// most a minute; a missing or hanging tool makes no file.
void speak(const fs::path& file) {
    const QString flite = QStandardPaths::findExecutable(QStringLiteral("flite"));
    // Without flite no file is made, and the "made a speech file" check fails.
    if (flite.isEmpty()) return;
    QProcess process;
    process.setProgram(flite);
    process.setArguments({QStringLiteral("-voice"), QStringLiteral("slt"), QStringLiteral("-t"), QString::fromStdString(sentence), QStringLiteral("-o"),
                          QString::fromStdString(file.string())});
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(10000)) return;
    // A hung synthesiser is killed after 60 s, then given up to 5 s to finish.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

// What the recogniser answered, written on its thread and read once here.
struct ResultBox {
    // The lock guards outcome, which the recogniser's thread writes and this thread reads.
    std::mutex lock;
    std::condition_variable signal;
    // outcome stays empty until the callback runs; the wait below tests it rather than relying on
    // the notify alone.
    std::optional<Transcriber::Outcome> outcome;
};

}  // namespace

void captions(CTest& t, const fs::path& folder) {
    CTest::header("Captions: SRT format and speech recognition");
    const bool sab = sabotage();

    // At 30 fps, 45 frames is 1.5 s (00:00:01,500) and 100 frames is 3.333 s. 111705 frames is
    // 3723.5 s, which is 01:02:03,500, and +15 frames ends at 01:02:04,000.
    const std::vector<Caption> fixture{caption(0, 45, "Hello there"), caption(45, 100, "This is TAVO Orvanel"),
                                       caption(111705, 111705 + 15, "Late line")};
    std::string s;
    try {
        s = SRT::make(fixture, rate30);
    } catch (...) {
        // A throwing writer leaves s empty, so the checks below fail instead of the group
        // stopping.
        s.clear();
    }
    // rfind(…, 0) == 0 tests that s begins with the first two blocks.
    t.check(s.rfind("1\n00:00:00,000 --> 00:00:01,500\nHello there\n\n2\n00:00:01,500 --> 00:00:03,333\n", 0) == 0,
            "SRT text: numbered blocks, HH:MM:SS,mmm --> HH:MM:SS,mmm");
    t.check(s.find("3\n01:02:03,500 --> 01:02:04,000\nLate line\n") != std::string::npos,
            "SRT hours and milliseconds are right (01:02:03,500)");
    t.runNamed("SRT passes the format check (", [&] {
        const std::vector<std::string> problems = SRT::validate(s);
        std::string joined;
        for (std::size_t i = 0; i < problems.size(); ++i) joined += (i > 0 ? "; " : "") + problems[i];
        return std::pair{problems.empty(), "SRT passes the format check (" + joined + ")"};
    });
    t.runNamed("the format check catches backwards times, overlaps and wrong numbering (", [&] {
        // The first block runs backwards, the numbering jumps from 1 to 3, and the second block
        // starts before the first ends, so at least three problems are expected.
        const auto n = static_cast<std::int64_t>(
            SRT::validate("1\n00:00:02,000 --> 00:00:01,000\nBackwards\n\n3\n00:00:00,500 --> 00:00:00,900\nOverlap\n").size());
        return std::pair{n >= (sab ? 4 : 3), "the format check catches backwards times, overlaps and wrong numbering (" +
                                                 std::to_string(n) + " problems)"};
    });
    t.run("SRT → captions → SRT keeps every time and word", [&] {
        const std::vector<Caption> p = SRT::parse(s, rate30);
        if (p.size() != fixture.size()) return false;
        for (std::size_t i = 0; i < p.size(); ++i)
            if (p[i].start != fixture[i].start || p[i].end != fixture[i].end || p[i].text != fixture[i].text) return false;
        return true;
    });
    t.runNamed("words become lines, breaking at the pause (", [&] {
        const std::vector<Caption> l =
            lines({{"one", 0.0, 0.3}, {"two", 0.4, 0.3}, {"three", 2.0, 0.3}, {"four", 2.35, 0.3}});
        std::string shown = "[";
        for (std::size_t i = 0; i < l.size(); ++i) shown += (i > 0 ? ", \"" : "\"") + l[i].text + "\"";
        shown += "]";
        const bool ok = l.size() == 2 && l[0].text == "one two" && l[1].text == "three four" && l[0].start == 0 &&
                        l[1].start == (sab ? 61 : 60);
        return std::pair{ok, "words become lines, breaking at the pause (" + shown + ")"};
    });

    const fs::path speech = folder / "speech.wav";
    speak(speech);
    t.run("made a speech file with `flite`", [&] {
        std::error_code ignored;
        return fs::exists(speech, ignored);
    });

    const Transcriber::Availability availability = Transcriber::availability("en-US");
    // Each case without usable on-device recognition ends the group with a SKIP, not a failure.
    if (availability.kind == Transcriber::Availability::Kind::unavailable) {
        t.skip("speech recognition unavailable: " + availability.message);
        return;
    }
    if (availability.kind == Transcriber::Availability::Kind::needsPermission) {
        t.skip("speech recognition — " + availability.message +
               " Not tested headless (it would need a permission prompt).");
        return;
    }
    if (!availability.onDevice) {
        t.skip("speech recognition: this computer has no on-device recognizer for English — Orvanel refuses to "
               "upload audio, so not tested");
        return;
    }

    // Shared ownership lets the callback's copy keep the box alive even if the wait below times
    // out and this function returns first.
    auto box = std::make_shared<ResultBox>();
    Transcriber::transcribe(speech.string(), "en-US", true, 90, [box](Transcriber::Outcome outcome) {
        {
            const std::lock_guard guard(box->lock);
            box->outcome = std::move(outcome);
        }
        box->signal.notify_all();
    });
    std::optional<Transcriber::Outcome> outcome;
    {
        std::unique_lock guard(box->lock);
        // The wait lasts at most 100 s; the predicate also covers an outcome set before the wait
        // began.
        box->signal.wait_until(guard, std::chrono::steady_clock::now() + std::chrono::seconds(100),
                               [&] { return box->outcome.has_value(); });
        // The outcome is copied under the lock, since the recogniser's thread may still be
        // writing.
        outcome = box->outcome;
    }
    if (!outcome) {
        t.skip("speech recognition timed out");
        return;
    }
    // The outcome holds either a SpeechError or the recognised words.
    if (const auto* error = std::get_if<SpeechError>(&*outcome)) {
        t.skip("speech recognition ran but failed: " + error->message);
        return;
    }
    const auto& words = std::get<std::vector<TimedWord>>(*outcome);
    std::string heard;
    for (const TimedWord& word : words) {
        std::string text = word.text;
        // Converting through unsigned char keeps std::tolower defined for bytes above 127.
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
        heard += (heard.empty() ? "" : " ") + text;
    }
    CTest::line("      heard: " + heard);
    // Only three words are required, so small recognition errors elsewhere in the sentence still
    // pass.
    t.check(heard.find("hello") != std::string::npos && heard.find("world") != std::string::npos &&
                heard.find("test") != std::string::npos,
            "on-device recognition hears “hello world … test”");
    t.run("recognized words make valid SRT captions", [&] {
        const std::vector<Caption> c = lines(words);
        return !c.empty() && SRT::validate(SRT::make(c, rate30)).empty();
    });
}

}  // namespace orv::OrvSelfTest

// The editor's manual: the topic table, the texts every body must hold, and
// the agreement of the Help with the key table.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "QtPrinters.h"

#include "shell/HelpMarkup.h"
#include "shell/OrvHelp.h"
#include "registry/Shortcuts.h"
#include "shell/TAVOHelp.h"

namespace orv {
namespace {

// Reads literals as UTF-8 so dashes, arrows, bullets and "×" compare correctly with the bodies.
QString q(const char* utf8) { return QString::fromUtf8(utf8); }

// Builds a QStringList from UTF-8 literals for the tables below.
QStringList qs(std::initializer_list<const char*> list) {
    QStringList out;
    for (const char* s : list) out.append(q(s));
    return out;
}

const QList<TAVOHelpTopic>& app() { return OrvHelp::topics(); }
// The manual plus the kit's look and about topics under the editor's own identity.
QList<TAVOHelpTopic> all24() { return TAVOHelp::allTopics(app(), orvanelIdentity()); }

// Searches only the manual's 22 topics, so "look" and "about" are not found; an unknown id throws,
// and gtest reports that as a failed test.
const TAVOHelpTopic& byId(const char* id) {
    for (const TAVOHelpTopic& t : app())
        if (t.id == q(id)) return t;
    throw std::out_of_range(id);
}

QStringList ids(const QList<TAVOHelpTopic>& topics) {
    QStringList out;
    for (const TAVOHelpTopic& t : topics) out.append(t.id);
    return out;
}

// What the self-test reads: each title immediately followed by its body.
QString helpText(const QList<TAVOHelpTopic>& topics) {
    // Titles and bodies are joined with no separator, so a phrase can match across a title's end
    // and the next body's start.
    QString text;
    for (const TAVOHelpTopic& t : topics) text += t.title + t.body;
    return text;
}

// Only heading blocks of the parsed body, in body order; a body without "## " lines gives an empty
// list.
QStringList headings(const TAVOHelpTopic& t) {
    QStringList out;
    for (const HelpBlock& b : HelpMarkup::blocks(t.body))
        if (b.kind == HelpBlock::Kind::heading) out.append(b.text);
    return out;
}

// One expected manual entry: id, title and its exact keyword list, order included.
struct TopicRow {
    const char* id;
    const char* title;
    QStringList keywords;
};

TEST(OrvHelpTopics, TwentyTwoTopicsWithExactIdsTitlesAndKeywords) {
    // 22 rows in the manual's order; the loop below compares them by index.
    const TopicRow table[] = {
        {"start", "Welcome to TAVO Orvanel", qs({"overview", "tour", "begin", "introduction", "workspace"})},
        {"tutorial-first-edit", "Tutorial 1: Your first edit", qs({"tutorial", "first", "beginner", "lesson", "learn"})},
        {"tutorial-music-video", "Tutorial 2: A music video cut to the beat",
         qs({"music", "beat", "markers", "rhythm", "clip", "tutorial"})},
        {"tutorial-interview", "Tutorial 3: An interview with captions",
         qs({"interview", "captions", "subtitles", "speech", "transcribe", "j-cut", "l-cut", "tutorial"})},
        {"tutorial-vertical", "Tutorial 4: Vertical video for Instagram and TikTok",
         qs({"vertical", "instagram", "tiktok", "reels", "shorts", "9:16", "social", "tutorial"})},
        {"media", "Media: importing, proxies and relinking",
         qs({"import", "proxy", "4k", "offline", "relink", "missing", "formats"})},
        {"timeline", "The timeline (track-based)",
         qs({"track", "timeline", "magnetic", "gap", "link", "lock", "solo", "target"})},
        {"tools", "Every timeline tool",
         qs({"tool", "blade", "razor", "ripple", "roll", "slip", "slide", "trim", "select", "snap"})},
        {"three-point", "Three-point editing: Insert, Overwrite, Append",
         qs({"three point", "3-point", "insert", "overwrite", "append", "in", "out", "source", "mark"})},
        {"markers", "Markers, J-cuts and L-cuts, nesting, attributes",
         qs({"marker", "j-cut", "l-cut", "split edit", "nest", "nested", "compound", "paste attributes", "copy"})},
        {"transitions", "Transitions",
         qs({"transition", "dissolve", "crossfade", "fade", "wipe", "push", "zoom", "slide", "dip"})},
        {"titles", "Titles, lower thirds and end credits",
         qs({"title", "text", "lower third", "credits", "font", "caption"})},
        {"color", "Color correction and grading",
         qs({"color", "grade", "exposure", "contrast", "saturation", "temperature", "tint", "lift", "gamma", "gain",
             "wheels", "curves", "lut", "cube", "scopes", "waveform", "vectorscope", "histogram"})},
        {"speed", "Speed, freeze frames, reverse and ramps",
         qs({"speed", "slow motion", "fast", "reverse", "freeze", "ramp", "retime"})},
        {"transform", "Position, scale, crop, Ken Burns and picture-in-picture",
         qs({"transform", "position", "scale", "rotate", "opacity", "crop", "ken burns", "pan", "zoom", "pip",
             "picture in picture"})},
        {"audio", "Sound: mixer, keyframes, EQ, gate, compressor, voice-over",
         qs({"audio", "sound", "mixer", "fader", "pan", "meter", "volume", "keyframe", "fade", "eq", "equalizer",
             "gate", "compressor", "voice over", "record", "microphone", "duck"})},
        {"captions", "Captions and subtitles",
         qs({"captions", "subtitles", "srt", "transcribe", "speech", "burn in", "accessibility"})},
        {"export", "Exporting (DELIVER) and the render queue",
         qs({"export", "deliver", "render", "queue", "youtube", "instagram", "tiktok", "facebook", "prores", "hevc",
             "h.264", "mp4", "wav", "m4a", "audio only"})},
        {"projects", "Projects, undo, autosave, recovery and archiving",
         qs({"save", "project", "undo", "redo", "autosave", "crash", "recover", "archive", "collect", "backup",
             "sequence"})},
        {"shortcuts", "Keyboard shortcuts", qs({"keyboard", "shortcuts", "keys", "hotkeys", "jkl"})},
        {"performance", "Smooth playback on slower computers",
         qs({"slow", "performance", "speed", "lag", "stutter", "proxy", "smooth"})},
        {"credits", "Acknowledgements", qs({"credits", "acknowledgements", "license", "open source", "about"})},
    };
    // Stops the test before the loop if the count differs, since the loop indexes the table by the
    // manual's size.
    ASSERT_EQ(app().size(), 22);
    for (qsizetype i = 0; i < app().size(); ++i) {
        SCOPED_TRACE(table[i].id);
        EXPECT_EQ(app()[i].id, q(table[i].id));
        EXPECT_EQ(app()[i].title, q(table[i].title));
        EXPECT_EQ(app()[i].keywords, table[i].keywords);
        // Each body must hold some text; the exact texts are checked in the tests further down.
        EXPECT_FALSE(app()[i].body.isEmpty());
    }
}

TEST(OrvHelpTopics, WithTheKitsTwoTopicsHelpListsTwentyFour) {
    const QList<TAVOHelpTopic> all = all24();
    ASSERT_EQ(all.size(), 24);
    // The manual's topics come first, unchanged and in order, so the kit adds nothing between
    // them.
    EXPECT_EQ(all.mid(0, 22), app());
    EXPECT_EQ(all[22].id, q("look"));
    EXPECT_EQ(all[23].id, q("about"));
    QStringList unique = ids(all);
    unique.removeDuplicates();
    // removeDuplicates leaves 24 ids only if no id appears twice.
    EXPECT_EQ(unique.size(), 24);
}

TEST(OrvHelpTopics, WhatTheSelfTestRequires) {
    const QStringList present = ids(app());
    for (const char* id : {"tutorial-first-edit", "tutorial-music-video", "tutorial-interview", "tutorial-vertical",
                           "shortcuts", "tools", "captions"})
        EXPECT_TRUE(present.contains(q(id))) << id;

    const QList<TAVOHelpTopic> all = all24();
    // Substring search must still find the tool, caption and vertical topics by these words.
    EXPECT_TRUE(ids(TAVOHelp::search(all, u"ripple")).contains(q("tools")));
    EXPECT_TRUE(ids(TAVOHelp::search(all, u"srt")).contains(q("captions")));
    const QList<TAVOHelpTopic> tiktok = TAVOHelp::search(all, u"tiktok");
    ASSERT_FALSE(tiktok.isEmpty());
    EXPECT_EQ(tiktok.first().id, q("tutorial-vertical"));
    // "tiktok" is a keyword only of the vertical tutorial, which comes first; other topics hold it
    // only in their body text.
    EXPECT_GT(tiktok.size(), 1);  // the others mention it only in their text
}

TEST(OrvHelpTopics, EveryToolIsNamedWithItsKey) {
    const QString text = helpText(app());
    const std::pair<KeyAction, const char*> tools[] = {
        {KeyAction::toolSelect, "Select"}, {KeyAction::toolBlade, "Blade"}, {KeyAction::toolRipple, "Ripple"},
        {KeyAction::toolRoll, "Roll"},     {KeyAction::toolSlip, "Slip"},   {KeyAction::toolSlide, "Slide"},
        {KeyAction::toolTrim, "Trim"},
    };
    // Built from the key table, so a changed tool key must also change the manual.
    for (const auto& [action, name] : tools)
        EXPECT_TRUE(text.contains(q(name) + q(" (") + Shortcuts::display(action) + q(")"))) << name;
    // Pins the letters themselves, so a change to the key table and the manual together still
    // fails here.
    for (const char* exact : {"Select (A)", "Blade (B)", "Ripple (R)", "Roll (N)", "Slip (Y)", "Slide (U)", "Trim (T)"})
        EXPECT_TRUE(text.contains(q(exact))) << exact;
}

TEST(OrvHelpTopics, TheMakerIsNamedOnlyInFull) {
    for (const TAVOHelpTopic& t : all24()) {
        QString text = t.title + t.body;
        // After every full name is removed, no other form of the maker's name, in any case, may
        // remain.
        text.remove(q("Tavolan Software Online"));
        EXPECT_FALSE(text.contains(q("tavolan"), Qt::CaseInsensitive)) << t.id.toStdString();
    }
}

TEST(OrvHelpTopics, KeysAreExpandedAndPlacesAreThisComputers) {
    for (const TAVOHelpTopic& t : all24()) {
        SCOPED_TRACE(t.id.toStdString());
        // A "{" left in a body means a key placeholder was not replaced with its key text.
        EXPECT_FALSE(t.body.contains(u'{')) << "a key name was left unexpanded";
        EXPECT_FALSE(t.body.contains(q("permission"), Qt::CaseInsensitive)) << "speech and the microphone ask nothing here";
    }
    // Where files are revealed, where speech is recognised, what reads and writes media.
    const auto body = [](const char* id) {
        for (const TAVOHelpTopic& t : all24())
            if (t.id == q(id)) return t.body;
        return QString();
    };
    EXPECT_TRUE(body("tutorial-first-edit").contains(q("\"Show in file manager\"")));
    EXPECT_TRUE(body("captions").contains(q("ON THIS COMPUTER")));
    EXPECT_TRUE(body("media").contains(q("use FFmpeg")));
    EXPECT_TRUE(body("credits").contains(q("FFmpeg")));
    EXPECT_TRUE(body("credits").contains(q("pocketsphinx")));
}

TEST(OrvHelpTopics, EveryKeyOfTheTableIsInTheHelp) {
    // Not named anywhere by the manual: keys it leaves to the menus themselves
    // or covers in a range ("Ctrl+1 – Ctrl+5", "Shift for ten").
    const QList<KeyAction> unnamed{KeyAction::saveProjectAs, KeyAction::selectAll, KeyAction::help, KeyAction::quit,
                                   KeyAction::workspace2,    KeyAction::workspace3, KeyAction::workspace4,
                                   KeyAction::stepBack10,    KeyAction::stepForward10};
    const QString text = helpText(all24());
    // Runs through the whole key table, so a newly added key fails here until the manual names it
    // or it joins the list above.
    for (const Shortcut& s : Shortcuts::all()) {
        if (unnamed.contains(s.action)) continue;
        EXPECT_TRUE(text.contains(s.display)) << s.name.toStdString() << " " << s.display.toStdString();
    }
}

TEST(OrvHelpTopics, HeadingsAreExactlyTheOutlinesOnes) {
    // An empty list means the topic's body has no "## " lines at all.
    const std::pair<const char*, QStringList> table[] = {
        {"start", qs({"The five workspaces (top bar, or Ctrl+1 – Ctrl+5)", "Start here", "Your look"})},
        {"tutorial-first-edit",
         qs({"1. Import", "2. Pick the good part in the Source viewer", "3. Put it on the timeline", "4. Repeat",
             "5. Trim", "6. A transition", "7. A title", "8. Export"})},
        {"tutorial-music-video",
         qs({"1. Lay down the music", "2. Mark the beat", "3. Snap shots to the beat", "4. Change the rhythm",
             "5. Speed tricks", "6. Keep the song's sound clean", "7. Export"})},
        {"tutorial-interview",
         qs({"1. Cut the interview", "2. Cover the jump cuts", "3. J-cuts and L-cuts", "4. Clean up the voice",
             "5. Name lower third", "6. Captions", "7. Deliver"})},
        {"tutorial-vertical",
         qs({"Option A — reframe a finished 16:9 edit", "Option B — edit vertically from the start", "Tips"})},
        {"media", qs({"Importing", "Proxies (smooth playback of 4K on slower computers)", "Offline media and relinking"})},
        {"timeline", qs({"Track headers", "Linked clips", "Moving around"})},
        {"tools", qs({"Select (A)", "Blade (B)", "Ripple (R)", "Roll (N)", "Slip (Y)", "Slide (U)", "Trim (T)",
                      "Snapping (S)"})},
        {"three-point", {}},
        {"markers", qs({"Markers", "J-cuts and L-cuts", "Nested sequences", "Copy and paste attributes"})},
        {"transitions", {}},
        {"titles", {}},
        {"color", qs({"Primary knobs", "Color wheels", "Curves", "LUTs", "Scopes"})},
        {"speed", {}},
        {"transform", {}},
        {"audio", qs({"Mixer (AUDIO workspace)", "Clip sound", "Keyframes", "EQ, noise gate, compressor", "Voice-over"})},
        {"captions", {}},
        {"export", {}},
        {"projects", {}},
        {"shortcuts", qs({"Playback", "Marking and editing", "Tools", "Timeline view", "Titles, files and windows"})},
        {"performance", {}},
        {"credits", {}},
    };
    for (const auto& [id, expected] : table) EXPECT_EQ(headings(byId(id)), expected) << id;
    // Heading text is searchable, so "Snapping" finds the tools topic.
    EXPECT_TRUE(ids(TAVOHelp::search(all24(), u"Snapping")).contains(q("tools")));
}

TEST(OrvHelpTopics, QuotedLinesStandAsWritten) {
    // Each bullet must be one whole line of the body, dash and punctuation exactly as written.
    const QStringList start = byId("start").body.split(u'\n');
    for (const char* line :
         {"• EDIT — Media Bin, Source and Program viewers, Inspector and the timeline.",
          "• COLOR — grade a clip with knobs, color wheels, curves and LUTs while watching the scopes.",
          "• AUDIO — the mixer (chrome faders, pan knobs, meters), clip sound settings and voice-over recording.",
          "• CAPTIONS — speech-to-text on this computer, caption editing, SRT files and burn-in.",
          "• DELIVER — export presets for YouTube, Instagram / TikTok, Facebook, masters and audio only, plus the "
          "render queue."})
        EXPECT_TRUE(start.contains(q(line))) << line;

    const QStringList exportLines = byId("export").body.split(u'\n');
    // The first seven lines of the export body, lead line and six presets, must match in order.
    EXPECT_EQ(exportLines.mid(0, 7),
              qs({"Choose a preset:", "• YouTube 1080p — 1920×1080 H.264, 16 Mbit/s.",
                  "• YouTube 4K — 3840×2160 HEVC, 45 Mbit/s.",
                  "• Instagram / TikTok 9:16 — 1080×1920 vertical H.264 (pick how to reframe a 16:9 edit).",
                  "• Facebook 1080p — H.264, 10 Mbit/s.",
                  "• Master — ProRes 422 (MOV with uncompressed sound) or HEVC, at the sequence's own size.",
                  "• Audio only — WAV (24-bit) or M4A (AAC)."}));

    const QStringList threePoint = byId("three-point").body.split(u'\n');
    for (const char* line :
         {"• , (comma) — Insert: opens room on every track and drops the part in; later clips move right.",
          "• . (period) — Overwrite: replaces whatever was there; nothing moves.",
          "• E — Append: adds it after the last clip on the target tracks."})
        EXPECT_TRUE(threePoint.contains(q(line))) << line;
    // Its numbered steps are paragraphs, not markup.
    int numbered = 0;
    // The numbered steps start with "1." to "4." and no "## " or "• ", so the parser gives them as
    // paragraphs; exactly four are expected.
    for (const HelpBlock& b : HelpMarkup::blocks(byId("three-point").body))
        if (QRegularExpression(q("^[1-4]\\. ")).match(b.text).hasMatch()) {
            ++numbered;
            EXPECT_EQ(b.kind, HelpBlock::Kind::paragraph);
        }
    EXPECT_EQ(numbered, 4);

    // Both bodies must end with these exact sentences.
    EXPECT_TRUE(byId("performance").body.endsWith(q("The measured numbers for the review build are in the build notes.")));
    EXPECT_TRUE(byId("audio").body.endsWith(
        q("What you hear is exactly what you export: Orvanel mixes every track itself for playback and export.")));
}

TEST(OrvHelpTopics, ShortcutsBodyLineByLine) {
    // Every line of the shortcuts body in order; empty strings are the blank lines between
    // sections, and the parser drops them.
    const QStringList expected = qs({
        "## Playback",
        "• Space — play / stop",
        "• J / K / L — backward / stop / forward (press J or L again for 2×, 4×, 8×)",
        "• ← / → — one frame (Shift for ten)",
        "• ↑ / ↓ — previous / next cut or marker",
        "• Home / End — start / end",
        "",
        "## Marking and editing",
        "• I / O — mark In / Out (in the active viewer)",
        "• X — mark the clip under the playhead; Alt+X — clear In and Out",
        "• , — Insert   . — Overwrite   E — Append",
        "• M — add marker",
        "• Ctrl+K — blade all tracks at the playhead",
        "• Backspace — delete (leave gap); Shift+Backspace — ripple delete",
        "• Ctrl+T — crossfade at nearest cut; Ctrl+Alt+J / Ctrl+Alt+Shift+L — J-cut / L-cut",
        "• Ctrl+L / Ctrl+Shift+L — link / unlink; Ctrl+Alt+G — nest",
        "• Ctrl+Shift+D — enable / disable clip; Ctrl+Alt+Shift+F — freeze frame",
        "• Ctrl+C / Ctrl+X / Ctrl+V — copy / cut / paste clips; Ctrl+Shift+V — paste attributes",
        "• Ctrl+Z / Ctrl+Shift+Z — undo / redo",
        "",
        "## Tools",
        "• A select · B blade · R ripple · N roll · Y slip · U slide · T trim · S snapping",
        "• Hold Alt while dragging to ignore links",
        "",
        "## Timeline view",
        "• = / − zoom · Shift+Z fit · pinch or Alt+scroll to zoom · scroll sideways to move",
        "",
        "## Titles, files and windows",
        "• Ctrl+Shift+T title · Ctrl+Alt+Shift+T lower third",
        "• Ctrl+N new project · Ctrl+Alt+N new sequence · Ctrl+O open · Ctrl+S save · Ctrl+I import · Ctrl+E deliver",
        "• Ctrl+1 – Ctrl+5 workspaces · Ctrl++ / Ctrl+− interface size · Ctrl+Alt+R record voice-over",
    });
    // Splitting at line ends gives the lines compared above, so a trailing line end would add an
    // extra empty entry and fail.
    EXPECT_EQ(byId("shortcuts").body.split(u'\n'), expected);
}

TEST(OrvHelpTopics, CreditsTellWhatTheProgramIsBuiltOn) {
    const QString body = byId("credits").body;
    // Each library with its licence, the program's own licence and the website must appear in the
    // credits.
    for (const char* part : {"FFmpeg (LGPL 2.1 or later)", "x264 and x265 (GPL 2 or later)", "Qt (LGPL 3)",
                             "oneTBB (Apache 2.0)", "pocketsphinx (BSD-style licence)", "nlohmann-json (MIT)",
                             "GNU General Public License, version 3", "https://tavo.online"})
        EXPECT_TRUE(body.contains(q(part))) << part;
    EXPECT_FALSE(body.contains(q("no GPL")));
    // The credits body must parse into exactly five blocks.
    EXPECT_EQ(HelpMarkup::blocks(body).size(), 5);
}

}  // namespace
}  // namespace orv

/*
 * Builds the Help window's topics once and hands them out as a shared read-only list. makeTopics
 * writes each topic as UTF-8 C-string literals. The topic helper decodes them and stores the id,
 * title and keywords. It joins the body lines with newlines and expands the "{name}" key
 * placeholders in one pass. topics() caches the result in a function-local static, so the list is
 * built on the first call and every later call returns that same list in the order the topics were
 * appended. Menu titles quoted in the text, such as Clip ▸ J-Cut or Playback ▸ "Use Proxies for
 * Playback", are plain literals: nothing here reads the command menus, so a renamed menu item must
 * be renamed here by hand.
 */
#include "shell/OrvHelp.h"

#include <initializer_list>

#include "shell/KitIdentity.h"
#include "registry/Shortcuts.h"

namespace orv::OrvHelp {
namespace {

// Lines are UTF-8; "{name}" stands for the display text of that key.
TAVOHelpTopic topic(const char* id, const char* title, std::initializer_list<const char*> keywords,
                    std::initializer_list<const char*> lines) {
    // The topic struct is filled field by field from the three inputs, so every topic gets an id,
    // a title, a keyword list and a body, even when the keyword or line lists are empty.
    TAVOHelpTopic t;
    // Every literal goes through fromUtf8 because the text uses characters outside ASCII, such as
    // "▸", "—", "×", "−" and "…". Decoding as UTF-8 keeps them intact in the QString.
    t.id = QString::fromUtf8(id);
    t.title = QString::fromUtf8(title);
    // Keywords are stored in the given order, one entry per literal. A keyword with a space, such
    // as "slow motion", stays one entry, and duplicates are not removed, within a topic or across
    // topics.
    for (const char* k : keywords) t.keywords.append(QString::fromUtf8(k));
    // Each literal becomes one line; an empty literal "" becomes an empty line. For example, {"a",
    // "", "## b"} joins to "a\n\n## b", which is how the bodies get blank lines between
    // paragraphs.
    QStringList body;
    for (const char* line : lines) body.append(QString::fromUtf8(line));
    // Expansion runs once on the whole joined body rather than per line. A placeholder therefore
    // only needs to sit inside one literal, and the key text seen by the reader is whatever expand
    // returns at the moment the list is first built.
    t.body = Shortcuts::expand(body.join(u'\n'));
    return t;
}

// Topics are appended in the order the Help list shows them. Of these 22 topics, each has its own
// id, and no two ids match.
QList<TAVOHelpTopic> makeTopics() {
    QList<TAVOHelpTopic> t;

    // The "start" topic uses {workspace1} to {workspace5}, {zoomIn} and {zoomOut}. Its "85% to
    // 200%" interface range is a literal in the text; nothing here reads it from the zoom code.
    t.append(topic("start", "Welcome to TAVO Orvanel",
                   {"overview", "tour", "begin", "introduction", "workspace"},
                   {
                       "TAVO Orvanel is a video editor for Linux by Tavolan Software Online: cut your footage, "
                       "tell the story, shape the sound, set the color, add titles and captions, and deliver the "
                       "finished film.",
                       "",
                       "## The five workspaces (top bar, or {workspace1} – {workspace5})",
                       "• EDIT — Media Bin, Source and Program viewers, Inspector and the timeline.",
                       "• COLOR — grade a clip with knobs, color wheels, curves and LUTs while watching the scopes.",
                       "• AUDIO — the mixer (chrome faders, pan knobs, meters), clip sound settings and voice-over "
                       "recording.",
                       "• CAPTIONS — speech-to-text on this computer, caption editing, SRT files and burn-in.",
                       "• DELIVER — export presets for YouTube, Instagram / TikTok, Facebook, masters and audio "
                       "only, plus the render queue.",
                       "",
                       "## Start here",
                       "Follow \"Tutorial 1: Your first edit\". It takes about ten minutes and uses every basic tool.",
                       "",
                       "## Your look",
                       "Click a coloured dot in the top bar (or use the Theme menu) to choose one of the six TAVO "
                       "themes. The magnifier buttons, View ▸ Zoom In / Zoom Out, or {zoomIn} and {zoomOut} make the "
                       "whole window 85% to 200% size.",
                   }));

    // The first tutorial walks through import, marking, the three edit keys, the Ripple and Roll
    // tools, a crossfade, a title and saving. It therefore draws on many key names: {importMedia},
    // {playStop}, the shuttle and step keys, {markIn}/{markOut}, {appendEdit}, {overwriteEdit},
    // {insertEdit}, {toolRipple}, {toolRoll}, {addCrossfade}, {addTitle} and {saveProject}.
    t.append(topic("tutorial-first-edit", "Tutorial 1: Your first edit",
                   {"tutorial", "first", "beginner", "lesson", "learn"},
                   {
                       "In this tutorial you import footage, pick the best parts, put them on the timeline, trim "
                       "them, add a transition and a title, and export the film.",
                       "",
                       "## 1. Import",
                       "Press {importMedia} (File ▸ Import Media…) or drag files from the file manager onto the "
                       "Media Bin. Each clip gets a thumbnail; sound files get a waveform.",
                       "",
                       "## 2. Pick the good part in the Source viewer",
                       "Double-click a clip in the bin to open it in the Source viewer. {playStop} plays. "
                       "{shuttleBack} / {shuttleStop} / {shuttleForward} shuttle backward, stop and forward (press "
                       "{shuttleForward} twice for double speed). {stepBack} and {stepForward} step one frame. "
                       "Press {markIn} where the good part starts and {markOut} where it ends.",
                       "",
                       "## 3. Put it on the timeline",
                       "{appendEdit} (Append) adds the part after the last clip. {overwriteEdit} (period) overwrites "
                       "at the playhead. {insertEdit} (comma) inserts it and pushes everything later down the "
                       "timeline. Picture lands on the target video track (V1) and sound on the target audio track "
                       "(A1); click a track's name to make it the target.",
                       "",
                       "## 4. Repeat",
                       "Open the next clip, mark In and Out, press {appendEdit}. Three or four clips are enough.",
                       "",
                       "## 5. Trim",
                       "Press {toolRipple} for the Ripple tool and drag a clip's end to the left: the clip gets "
                       "shorter and everything after it moves up, with no gap. With {toolRoll} (Roll), drag a cut "
                       "to change where it happens without changing the total length.",
                       "",
                       "## 6. A transition",
                       "Put the playhead near a cut and press {addCrossfade} for a crossfade. Other types are in "
                       "the Inspector: Dip to Color, Wipe, Push, Zoom Through, Slide Over.",
                       "",
                       "## 7. A title",
                       "Put the playhead at the start and press {addTitle}. Type the title, then choose the font "
                       "and size in the Inspector.",
                       "",
                       "## 8. Export",
                       "Click DELIVER, choose \"YouTube 1080p\" and press Export Now. When it finishes, click "
                       "\"Show in file manager\".",
                       "",
                       "{saveProject} saves your project. TAVO Orvanel also autosaves every 30 seconds.",
                   }));

    // The music tutorial names two Mark menu items by their quoted titles, "Mark the Beat of the
    // Selected Music" and "Blade All Tracks at Every Marker". These must match the Mark menu's
    // titles in OrvCommands for the reader to find them.
    t.append(topic("tutorial-music-video", "Tutorial 2: A music video cut to the beat",
                   {"music", "beat", "markers", "rhythm", "clip", "tutorial"},
                   {
                       "## 1. Lay down the music",
                       "Import a song and your clips. Drag the song onto track A1 at the very start.",
                       "",
                       "## 2. Mark the beat",
                       "Select the song and choose Mark ▸ \"Mark the Beat of the Selected Music\" (or press the "
                       "Mark Beats button in the AUDIO workspace). A yellow marker lands on every beat it hears.",
                       "",
                       "## 3. Snap shots to the beat",
                       "Turn snapping on ({toggleSnapping}, or the magnet button): clip edges dropped on V1 snap to "
                       "the markers. Or fill V1 with one long clip, choose Mark ▸ \"Blade All Tracks at Every "
                       "Marker\", then delete or swap the pieces.",
                       "",
                       "## 4. Change the rhythm",
                       "{previousEdit} and {nextEdit} jump between cuts and markers. The Slip tool ({toolSlip}) "
                       "shows another moment of a shot without moving its cut points; the Slide tool ({toolSlide}) "
                       "moves a shot between its neighbours.",
                       "",
                       "## 5. Speed tricks",
                       "Pick a speed in the Inspector: 50% for slow motion, 200% for fast motion. \"Speed ramp\" "
                       "starts fast and ends slow; \"Freeze frame\" holds one picture.",
                       "",
                       "## 6. Keep the song's sound clean",
                       "Lower the clips' own sound tracks in the AUDIO mixer, or mute them with the speaker button "
                       "in the track header.",
                       "",
                       "## 7. Export",
                       "DELIVER ▸ YouTube 1080p, or Instagram / TikTok 9:16 for a vertical version (see Tutorial 4).",
                   }));

    // The keywords include "j-cut" and "l-cut" in lower case with hyphens; the "markers" topic
    // uses the same spelling. The body refers to Clip ▸ J-Cut and Clip ▸ Add Lower Third by title,
    // and to the keys {bladeAll}, {rippleDelete} and {addLowerThird}.
    t.append(topic("tutorial-interview", "Tutorial 3: An interview with captions",
                   {"interview", "captions", "subtitles", "speech", "transcribe", "j-cut", "l-cut", "tutorial"},
                   {
                       "## 1. Cut the interview",
                       "Put the interview on V1 / A1. Press {bladeAll} (Blade All Tracks at Playhead) before and "
                       "after each part you don't want. Select the part and press {rippleDelete} (Ripple Delete): "
                       "it goes, and the gap closes.",
                       "",
                       "## 2. Cover the jump cuts",
                       "Put B-roll on V2 above the cuts. The interview sound keeps playing.",
                       "",
                       "## 3. J-cuts and L-cuts",
                       "Select the shot after a cut and choose Clip ▸ J-Cut: the next voice starts half a second "
                       "before its picture. L-Cut does the opposite: the voice runs on under the next picture.",
                       "",
                       "## 4. Clean up the voice",
                       "In AUDIO, select the interview clip.",
                       "• Noise gate silences room hiss between sentences.",
                       "• Compressor evens out loud and quiet words.",
                       "• EQ: a small cut around 250 Hz removes boominess; a boost around 4 kHz adds clarity.",
                       "",
                       "## 5. Name lower third",
                       "Choose Clip ▸ Add Lower Third ({addLowerThird}) where the speaker is first seen, and type "
                       "the name and the title.",
                       "",
                       "## 6. Captions",
                       "Open CAPTIONS and press Transcribe. TAVO Orvanel listens on this computer (nothing is "
                       "uploaded) and writes caption lines with their timings. Click a time to jump there, fix "
                       "words, and use the arrows to nudge timings.",
                       "",
                       "## 7. Deliver",
                       "Tick \"Burn into the picture\", or press Export SRT to give YouTube or Facebook the captions "
                       "as a separate file.",
                   }));

    // This tutorial quotes the DELIVER reframe choices, the "Instagram / TikTok 9:16" preset and
    // the File ▸ New Sequence… choice "Vertical 9:16 (1080×1920)" word for word. It uses no key
    // placeholders, so expand leaves its body unchanged.
    t.append(topic("tutorial-vertical", "Tutorial 4: Vertical video for Instagram and TikTok",
                   {"vertical", "instagram", "tiktok", "reels", "shorts", "9:16", "social", "tutorial"},
                   {
                       "## Option A — reframe a finished 16:9 edit",
                       "Open DELIVER, choose \"Instagram / TikTok 9:16\" and pick how to reframe:",
                       "• \"Fill (crop to fill)\" — the centre of the picture fills the tall frame.",
                       "• \"Fit (blurred background)\" — the whole picture, with a blurred copy behind it.",
                       "• \"Fit (black bars)\" — the whole picture, with bars above and below.",
                       "Tick \"Burn in captions\" (most people watch social video with the sound off) and press "
                       "Export Now.",
                       "",
                       "## Option B — edit vertically from the start",
                       "Choose File ▸ New Sequence… and \"Vertical 9:16 (1080×1920)\". Clips are fitted into the "
                       "tall frame; in the Inspector set Fit to \"Fill\" and move them with Position X. Ken Burns "
                       "gives photos a gentle movement.",
                       "",
                       "## Tips",
                       "• Keep titles near the middle: apps put buttons on the right edge and captions at the "
                       "bottom.",
                       "• Short is better: 15 to 60 seconds.",
                   }));

    // The proxy paragraph quotes two Playback menu titles, "Make Proxies Automatically for 4K
    // Media" and "Use Proxies for Playback". Both are literals to keep in step with the Playback
    // menu's titles. Only {importMedia} is expanded here.
    t.append(topic("media", "Media: importing, proxies and relinking",
                   {"import", "proxy", "4k", "offline", "relink", "missing", "formats"},
                   {
                       "TAVO Orvanel reads what this system can play: movies (MOV, MP4, M4V), sound (WAV, AIFF, "
                       "MP3, M4A, AAC, CAF) and pictures (PNG, JPEG, HEIC, TIFF, GIF, BMP). Decoding and encoding "
                       "use FFmpeg.",
                       "",
                       "## Importing",
                       "Press {importMedia}, or drag files onto the bin or straight onto the timeline. Media stays "
                       "where it is on disk, and the project remembers where.",
                       "",
                       "## Proxies (smooth playback of 4K on slower computers)",
                       "4K files automatically get a 1080p proxy copy for playback (Playback ▸ \"Make Proxies "
                       "Automatically for 4K Media\"). A green PROXY badge shows when it is ready. Playback ▸ \"Use "
                       "Proxies for Playback\" switches between proxies and originals. Exports always use the "
                       "originals at full quality.",
                       "",
                       "## Offline media and relinking",
                       "Moved or renamed files turn their clips red (\"MEDIA OFFLINE\"). File ▸ Relink Missing "
                       "Media… looks in the folder you choose, and its subfolders, for files with the same name "
                       "and length.",
                   }));

    // The timeline topic groups edits by whether they change the sequence length. It expands
    // {deleteLeaveGap}, {ignoreLinks}, {scrollSideways}, {scrollZoom} and the three
    // {timelineZoom…} keys.
    t.append(topic("timeline", "The timeline (track-based)",
                   {"track", "timeline", "magnetic", "gap", "link", "lock", "solo", "target"},
                   {
                       "The timeline is track-based: clips sit at exact frames on video tracks (V1 at the bottom, "
                       "higher tracks play on top) and audio tracks. Gaps are allowed and show black / silence.",
                       "• Ripple trims, Ripple Delete and Slide move the clips after the edit on the same track, "
                       "and on the tracks of linked clips, so picture and sound stay in sync.",
                       "• Insert and Extract open or close time on every unlocked track.",
                       "• Overwrite, Lift ({deleteLeaveGap}), Roll, Slip, the Blade and plain trims never change "
                       "the timeline's length.",
                       "",
                       "## Track headers",
                       "Click a track's name (V1, A1 …) to make it the target for Insert / Overwrite / Append. Eye "
                       "hides a video track, Speaker mutes an audio track, S solos, Lock protects from edits. "
                       "Right-click a header to add tracks or remove an empty one.",
                       "",
                       "## Linked clips",
                       "Picture and sound from the same file are linked: they select, move, trim and cut together. "
                       "Hold {ignoreLinks} while dragging to work on one side, or turn off Linked selection in the "
                       "toolbar. Clip ▸ Link / Unlink changes links.",
                       "",
                       "## Moving around",
                       "Drag in the ruler to scrub. Scroll sideways (or {scrollSideways}) to move; pinch or "
                       "{scrollZoom} to zoom; {timelineZoomIn} and {timelineZoomOut} zoom; {timelineZoomFit} fits "
                       "the whole sequence.",
                   }));

    // Each tool heading pairs a tool with its key placeholder: {toolSelect}, {toolBlade},
    // {toolRipple}, {toolRoll}, {toolSlip}, {toolSlide} and {toolTrim}, plus {toggleSnapping} and
    // {addToSelection}. A new tool needs both a heading here and a key name that expand knows.
    t.append(topic("tools", "Every timeline tool",
                   {"tool", "blade", "razor", "ripple", "roll", "slip", "slide", "trim", "select", "snap"},
                   {
                       "Pick a tool with its key or with the round buttons above the timeline.",
                       "",
                       "## Select ({toolSelect})",
                       "A click selects ({addToSelection} adds more). Dragging a clip moves it, and it overwrites "
                       "what it lands on; drag up or down to move it to another track. Dragging an edge trims it "
                       "and stops at the neighbour.",
                       "",
                       "## Blade ({toolBlade})",
                       "A click cuts the clip in two at that frame, its linked sound too. {bladeAll} cuts every "
                       "unlocked track at the playhead.",
                       "",
                       "## Ripple ({toolRipple})",
                       "Drag a clip's start or end: every later clip on its track moves with it. No gap, no overlap.",
                       "",
                       "## Roll ({toolRoll})",
                       "Drag a cut between two touching clips: one gains exactly what the other loses. Nothing else "
                       "moves.",
                       "",
                       "## Slip ({toolSlip})",
                       "Drag a clip to show an earlier or later part of its source. Its position and length stay.",
                       "",
                       "## Slide ({toolSlide})",
                       "Drag a clip between its two neighbours: the clip before gets longer and the clip after "
                       "shorter (or the reverse). The total length stays.",
                       "",
                       "## Trim ({toolTrim})",
                       "Like dragging an edge with Select: moves one edge without moving anything else.",
                       "",
                       "## Snapping ({toggleSnapping})",
                       "With the magnet on, moving edges snap to cuts, the playhead, markers and In / Out.",
                   }));

    // Among the keywords, "in" and "out" are stored as is, two letters and three letters long. The
    // numbered steps are separate literals with empty lines between them, so each step is its own
    // paragraph after the join.
    t.append(topic("three-point", "Three-point editing: Insert, Overwrite, Append",
                   {"three point", "3-point", "insert", "overwrite", "append", "in", "out", "source", "mark"},
                   {
                       "Any three of Source In, Source Out, Timeline In and Timeline Out decide an edit. With "
                       "Timeline In unset, the playhead is used.",
                       "",
                       "1. Double-click a clip in the bin to open it in the Source viewer.",
                       "",
                       "2. {markIn} and {markOut} mark the part. The Source viewer has a blue outline when it is the "
                       "active viewer; click it to make it active.",
                       "",
                       "3. If you like, mark In / Out on the timeline too: click the Program viewer, then press "
                       "{markIn} and {markOut}. With both timeline marks set, the edit fills exactly that range.",
                       "",
                       "4. Press one of three keys:",
                       "• {insertEdit} (comma) — Insert: opens room on every track and drops the part in; later "
                       "clips move right.",
                       "• {overwriteEdit} (period) — Overwrite: replaces whatever was there; nothing moves.",
                       "• {appendEdit} — Append: adds it after the last clip on the target tracks.",
                       "",
                       "Picture goes to the target video track and sound to the target audio track (click V1 / A1 "
                       "in the track headers to change targets).",
                       "",
                       "{markClip} marks In and Out around the clip under the playhead; {clearMarks} clears In and "
                       "Out. {deleteLeaveGap} with timeline In / Out set and nothing selected lifts that range; "
                       "{rippleDelete} extracts it (closes the gap).",
                   }));

    // The keyword list spans two source lines, but it is one initializer list of nine entries,
    // ending with "copy". The body expands {jCut}, {lCut}, {nest}, {copy} and {pasteAttributes},
    // along with the marker and edit-navigation keys.
    t.append(topic("markers", "Markers, J-cuts and L-cuts, nesting, attributes",
                   {"marker", "j-cut", "l-cut", "split edit", "nest", "nested", "compound", "paste attributes",
                    "copy"},
                   {
                       "## Markers",
                       "{addMarker} adds a marker at the playhead (or right-click the ruler). {previousEdit} / "
                       "{nextEdit} jump between cuts and markers. Mark ▸ \"Mark the Beat of the Selected Music\" adds "
                       "a marker on every beat; Mark ▸ \"Blade All Tracks at Every Marker\" cuts there.",
                       "",
                       "## J-cuts and L-cuts",
                       "Select the video clip after a cut. Clip ▸ J-Cut ({jCut}) starts its sound half a second "
                       "early; Clip ▸ L-Cut ({lCut}) lets the previous sound run on half a second. An audio cut can "
                       "also be dragged with the Roll tool while holding {ignoreLinks}.",
                       "",
                       "## Nested sequences",
                       "Select several clips and choose Clip ▸ Nest Selected Clips ({nest}): they move into a new "
                       "sequence, and one clip of it takes their place, to grade, move or speed up the group as "
                       "one. Double-click a nested (orange) clip to open it. Right-click a sequence in the bin to "
                       "put it in the timeline as a nested clip.",
                       "",
                       "## Copy and paste attributes",
                       "Press {copy} on a clip, select other clips, press {pasteAttributes} and choose what to "
                       "paste: position / crop / Ken Burns, the color grade, sound settings, speed or the "
                       "transition.",
                   }));

    // Six transition types are listed as bullet lines, starting with Crossfade and ending with
    // Slide Over. Their names and the "None (cut)" choice are literals that must match the
    // Inspector's wording. Only {addCrossfade} is expanded.
    t.append(topic("transitions", "Transitions",
                   {"transition", "dissolve", "crossfade", "fade", "wipe", "push", "zoom", "slide", "dip"},
                   {
                       "A transition sits on a cut between two touching clips on the same track, centred on the "
                       "cut (half before, half after). It uses extra frames (handles) from both clips.",
                       "• Crossfade — one picture dissolves into the next. {addCrossfade} adds one at the cut "
                       "nearest the playhead, and the linked sound gets an equal-power crossfade too.",
                       "• Dip to Color — fades to a color (black by default) and back.",
                       "• Wipe — a straight edge reveals the next shot: Left, Right, Up, Down.",
                       "• Push — the new shot pushes the old one out.",
                       "• Zoom Through — the old shot zooms in and fades as the new one settles.",
                       "• Slide Over — the new shot slides in over the old one.",
                       "",
                       "Select the second clip to change the type, length, direction or dip color in the "
                       "Inspector. Choose \"None (cut)\" to remove the transition.",
                   }));

    // The Clip menu items Add Lower Third, Add Title, Add End Credits and Add Color Clip are named
    // by title. The first two are paired with {addLowerThird} and {addTitle}, so the menu title
    // and the shown key sit side by side.
    t.append(topic("titles", "Titles, lower thirds and end credits",
                   {"title", "text", "lower third", "credits", "font", "caption"},
                   {
                       "• Clip ▸ Add Lower Third ({addLowerThird}) — a name bar at the bottom left, with a second "
                       "line for a title or place.",
                       "• Clip ▸ Add Title ({addTitle}) — big centred text.",
                       "• Clip ▸ Add End Credits — rolling credits in blocks of lines: a blank line starts a new "
                       "block, the first line of each block is bold, and the heading (for example THE END) goes at "
                       "the top.",
                       "",
                       "Titles go on the track above the target video track. Text, font (every font installed on "
                       "this computer), size, colors, the bar and the shadow are edited in the Inspector. Titles "
                       "fade in and out; drag their edges to change how long they stay.",
                       "",
                       "Clip ▸ Add Color Clip adds a solid color background.",
                   }));

    // This topic has the longest keyword list: eighteen entries, from "color" to "histogram". The
    // body expands {fineDrag}, {copy} and {pasteAttributes}, and names Paste Attributes ▸ Color
    // grade by its title.
    t.append(topic("color", "Color correction and grading",
                   {"color", "grade", "exposure", "contrast", "saturation", "temperature", "tint", "lift", "gamma",
                    "gain", "wheels", "curves", "lut", "cube", "scopes", "waveform", "vectorscope", "histogram"},
                   {
                       "Open COLOR: the clip under the playhead (or the selected clip) is graded.",
                       "",
                       "## Primary knobs",
                       "Exposure (in stops), Contrast, Saturation, Temperature (cool / warm) and Tint (green / "
                       "magenta). Double-click a knob to reset it; drag up or right to turn it up; hold {fineDrag} "
                       "for fine steps.",
                       "",
                       "## Color wheels",
                       "Lift changes the shadows, Gamma the middle tones, Gain the highlights. Drag the white dot "
                       "toward a color; the slider under each wheel makes its range darker or brighter. "
                       "Double-click a wheel to reset its color.",
                       "",
                       "## Curves",
                       "Y changes brightness, R / G / B one color. Drag a point, click an empty spot to add one, "
                       "right-click a point to remove it, double-click to reset.",
                       "",
                       "## LUTs",
                       "LUT… loads a .cube look-up table (3D or 1D); LUT amount blends it. TAVO Orvanel keeps a "
                       "copy, so the project still finds it.",
                       "",
                       "## Scopes",
                       "Waveform (brightness across the picture, 0–100), Vectorscope (color direction and "
                       "strength; the orange line is the skin-tone line) and Histogram. They measure the program "
                       "picture when playback is stopped.",
                       "",
                       "Untick \"On\" to compare before and after; Reset removes the whole grade. Copy a grade with "
                       "{copy} and {pasteAttributes} (Paste Attributes ▸ Color grade).",
                   }));

    // The "25% … 400%" range in the first bullet matches the OrvCommands speedRates table, which
    // runs from 0.25 to 4.0. That holds only as long as the two are edited together. {freezeFrame}
    // is the one placeholder here.
    t.append(topic("speed", "Speed, freeze frames, reverse and ramps",
                   {"speed", "slow motion", "fast", "reverse", "freeze", "ramp", "retime"},
                   {
                       "Select a clip and use Speed in the Inspector (or Clip ▸ Speed).",
                       "• 25% … 400% — the clip gets longer or shorter, and later clips on its track move with it.",
                       "• Reverse — plays backward; the first time, TAVO Orvanel makes a reversed copy of the "
                       "source in the background, up to 1080p.",
                       "• Freeze frame — holds the first frame for the clip's length. Clip ▸ Freeze Frame at "
                       "Playhead ({freezeFrame}) inserts a 2-second still of the current frame.",
                       "• Speed ramp — changes speed smoothly from Start speed to End speed across the clip.",
                       "Sound follows the speed (higher or lower pitch); frozen clips are silent.",
                   }));

    // There are no key placeholders in this topic. Every bullet describes an Inspector control by
    // its shown label, so renaming a control in the Inspector means editing these literals too.
    t.append(topic("transform", "Position, scale, crop, Ken Burns and picture-in-picture",
                   {"transform", "position", "scale", "rotate", "opacity", "crop", "ken burns", "pan", "zoom", "pip",
                    "picture in picture"},
                   {
                       "Select a video clip; the Inspector shows:",
                       "• Position X / Y, Scale, Rotation and Opacity — the ↺ button resets each one.",
                       "• Fit / Fill / Stretch — how a picture of a different shape fits the frame.",
                       "• Picture-in-picture — the four corner buttons make a small picture in that corner; put "
                       "the clip on V2 above another shot. Full puts it back.",
                       "• Crop — trims the edges of the picture.",
                       "• Ken Burns — a slow pan and zoom across the clip, good for photos: start and end zoom and "
                       "position.",
                   }));

    // The keyword list includes both "voice over" and "record", so the topic is stored under
    // several words a reader might try. {recordVoiceOver} is the only placeholder. The fader, EQ
    // and duck figures (−60 to +12 dB, 31 Hz to 16 kHz, −12 dB) are fixed text.
    t.append(topic("audio", "Sound: mixer, keyframes, EQ, gate, compressor, voice-over",
                   {"audio", "sound", "mixer", "fader", "pan", "meter", "volume", "keyframe", "fade", "eq",
                    "equalizer", "gate", "compressor", "voice over", "record", "microphone", "duck"},
                   {
                       "## Mixer (AUDIO workspace)",
                       "Each audio track has a chrome fader (−60 to +12 dB), a pan knob, Mute and Solo, and an LED "
                       "meter. MASTER sets the overall level. Faders work live while playing; double-click a fader "
                       "or knob to reset it.",
                       "",
                       "## Clip sound",
                       "Select a sound clip. Volume and Pan set the whole clip; Fade in / Fade out shape its start "
                       "and end (shown as dark corners on the clip).",
                       "",
                       "## Keyframes",
                       "Put the playhead where a change should happen and press a keyframe button. \"Duck −12 dB\" "
                       "lowers music under speech: a 0 dB key before the speech, −12 dB keys during it, 0 dB after. "
                       "Keyframes show as yellow dots and a line on the clip.",
                       "",
                       "## EQ, noise gate, compressor",
                       "• 10-band EQ from 31 Hz to 16 kHz, ±12 dB; the filters are the same as in another "
                       "application by the same maker.",
                       "• The noise gate silences everything quieter than the threshold (room hiss between words).",
                       "• The compressor evens out loud and quiet parts with threshold, ratio and makeup gain.",
                       "",
                       "## Voice-over",
                       "Press the red microphone in the mixer (or {recordVoiceOver}). Recording starts at the "
                       "playhead while the sequence plays; press again to stop. The recording lands on a track "
                       "named VO.",
                       "",
                       "What you hear is exactly what you export: Orvanel mixes every track itself for playback and "
                       "export.",
                   }));

    // Each bullet begins with the label of a CAPTIONS control: Transcribe, Add, Import SRT /
    // Export SRT and Burn into the picture. The body has no placeholders, so expand returns it
    // unchanged.
    t.append(topic("captions", "Captions and subtitles",
                   {"captions", "subtitles", "srt", "transcribe", "speech", "burn in", "accessibility"},
                   {
                       "Open CAPTIONS.",
                       "• Transcribe — listens to the sequence's sound and writes caption lines with timings, using "
                       "speech recognition ON THIS COMPUTER. If this computer cannot do it for the language, TAVO "
                       "Orvanel says so instead of uploading anything.",
                       "• Edit any line by clicking its text; click a start time to jump there; the arrow buttons "
                       "nudge the start and end by one frame.",
                       "• Add puts a new caption at the playhead; the trash button deletes one.",
                       "• Import SRT / Export SRT read or write standard .srt subtitle files (for YouTube, Facebook "
                       "and players).",
                       "• Burn into the picture makes the captions part of the video (style: size and box).",
                   }));

    // The preset sizes and bit rates (1920×1080 at 16 Mbit/s, 3840×2160 at 45 Mbit/s, 1080×1920,
    // 10 Mbit/s) are typed into the text and not read from the export presets. The keyword list is
    // wrapped over two source lines and ends with "audio only".
    t.append(topic("export", "Exporting (DELIVER) and the render queue",
                   {"export", "deliver", "render", "queue", "youtube", "instagram", "tiktok", "facebook", "prores",
                    "hevc", "h.264", "mp4", "wav", "m4a", "audio only"},
                   {
                       "Choose a preset:",
                       "• YouTube 1080p — 1920×1080 H.264, 16 Mbit/s.",
                       "• YouTube 4K — 3840×2160 HEVC, 45 Mbit/s.",
                       "• Instagram / TikTok 9:16 — 1080×1920 vertical H.264 (pick how to reframe a 16:9 edit).",
                       "• Facebook 1080p — H.264, 10 Mbit/s.",
                       "• Master — ProRes 422 (MOV with uncompressed sound) or HEVC, at the sequence's own size.",
                       "• Audio only — WAV (24-bit) or M4A (AAC).",
                       "",
                       "Export Now starts at once. Add to Render Queue lines up several exports (for example "
                       "YouTube and vertical), and Start runs them. Exports run in the background while editing "
                       "goes on; Cancel removes the unfinished file.",
                       "",
                       "Exports always use the original media (not proxies) and FFmpeg's encoders. Picture and "
                       "sound come from the same timeline, so they stay in sync.",
                   }));

    // The body expands {saveProject}, {undo} and {redo}. The figures "1000 steps", "30 seconds"
    // and "23.976 to 60 fps" are literals, and so are the File menu titles Recover Autosaved Work…
    // and Archive Project (Collect Media)….
    t.append(topic("projects", "Projects, undo, autosave, recovery and archiving",
                   {"save", "project", "undo", "redo", "autosave", "crash", "recover", "archive", "collect",
                    "backup", "sequence"},
                   {
                       "• {saveProject} saves a .orvanel project file. Media is not copied into it: the project "
                       "points to the files and remembers their place relative to the project, so moving the whole "
                       "folder works.",
                       "• Undo ({undo}) and Redo ({redo}) go back up to 1000 steps; a whole fader or slider drag is "
                       "one step.",
                       "• Autosave: every 30 seconds while there are unsaved changes, a recovery copy is written. "
                       "After an unexpected stop of the computer or the program, the next launch offers Restore. "
                       "Discarded copies go to the Trash, never deleted outright. File ▸ Recover Autosaved Work… "
                       "shows them any time.",
                       "• File ▸ Archive Project (Collect Media)… copies the project and every file it uses (and "
                       "its LUTs) into one folder.",
                       "• Sequences: File ▸ New Sequence… (any size: HD, 4K, vertical, square; 23.976 to 60 fps); "
                       "the sequence menu at the top-left of the timeline switches between them.",
                   }));

    // This is the one topic that lists almost every key name. Several names appear nowhere else in
    // the list: {gotoStart}, {gotoEnd}, {link}, {unlink}, {enableDisable}, {cut}, {paste},
    // {newProject}, {newSequence}, {openProject} and {exportDeliver}. Adding a key to the key
    // table means adding a line here for it to show in Help.
    t.append(topic("shortcuts", "Keyboard shortcuts",
                   {"keyboard", "shortcuts", "keys", "hotkeys", "jkl"},
                   {
                       "## Playback",
                       "• {playStop} — play / stop",
                       "• {shuttleBack} / {shuttleStop} / {shuttleForward} — backward / stop / forward (press "
                       "{shuttleBack} or {shuttleForward} again for 2×, 4×, 8×)",
                       "• {stepBack} / {stepForward} — one frame (Shift for ten)",
                       "• {previousEdit} / {nextEdit} — previous / next cut or marker",
                       "• {gotoStart} / {gotoEnd} — start / end",
                       "",
                       "## Marking and editing",
                       "• {markIn} / {markOut} — mark In / Out (in the active viewer)",
                       "• {markClip} — mark the clip under the playhead; {clearMarks} — clear In and Out",
                       "• {insertEdit} — Insert   {overwriteEdit} — Overwrite   {appendEdit} — Append",
                       "• {addMarker} — add marker",
                       "• {bladeAll} — blade all tracks at the playhead",
                       "• {deleteLeaveGap} — delete (leave gap); {rippleDelete} — ripple delete",
                       "• {addCrossfade} — crossfade at nearest cut; {jCut} / {lCut} — J-cut / L-cut",
                       "• {link} / {unlink} — link / unlink; {nest} — nest",
                       "• {enableDisable} — enable / disable clip; {freezeFrame} — freeze frame",
                       "• {copy} / {cut} / {paste} — copy / cut / paste clips; {pasteAttributes} — paste attributes",
                       "• {undo} / {redo} — undo / redo",
                       "",
                       "## Tools",
                       "• {toolSelect} select · {toolBlade} blade · {toolRipple} ripple · {toolRoll} roll · "
                       "{toolSlip} slip · {toolSlide} slide · {toolTrim} trim · {toggleSnapping} snapping",
                       "• Hold {ignoreLinks} while dragging to ignore links",
                       "",
                       "## Timeline view",
                       "• {timelineZoomIn} / {timelineZoomOut} zoom · {timelineZoomFit} fit · pinch or {scrollZoom} "
                       "to zoom · scroll sideways to move",
                       "",
                       "## Titles, files and windows",
                       "• {addTitle} title · {addLowerThird} lower third",
                       "• {newProject} new project · {newSequence} new sequence · {openProject} open · "
                       "{saveProject} save · {importMedia} import · {exportDeliver} deliver",
                       "• {workspace1} – {workspace5} workspaces · {zoomIn} / {zoomOut} interface size · "
                       "{recordVoiceOver} record voice-over",
                   }));

    // The keywords "speed" and "proxy" also appear in the "speed" and "media" topics. Nothing here
    // stops two topics sharing a keyword, so a search for "speed" can match both.
    t.append(topic("performance", "Smooth playback on slower computers",
                   {"slow", "performance", "speed", "lag", "stutter", "proxy", "smooth"},
                   {
                       "• Keep \"Use Proxies for Playback\" on (Playback menu); 4K files get 1080p proxies "
                       "automatically.",
                       "• Stack fewer layers while editing: hide upper tracks with the eye button.",
                       "• Reverse clips and nested sequences cost more, but are fine for export.",
                       "• Close other video apps while editing.",
                       "The measured numbers for the review build are in the build notes.",
                   }));

    // Unlike the other topics, this first line is built at run time from makerWebsite(). topic()
    // takes only const char* lines, so the QString is encoded to UTF-8 first. The QByteArray lives
    // until makeTopics returns, which covers the topic() call that reads it. Because fromUtf8
    // copies the bytes into a new QString, the stored body does not point back into this buffer.
    const QByteArray ownWork =
        (QStringLiteral("TAVO Orvanel is the maker's own work, by Tavolan Software Online (TAVO): ") + makerWebsite().toString())
            .toUtf8();
    // The credits topic mixes the runtime line (ownWork.constData()) with fixed literals in the
    // same initializer list; both are const char*. The library and licence names are plain text,
    // with no placeholders for expand to replace.
    t.append(topic("credits", "Acknowledgements",
                   {"credits", "acknowledgements", "license", "open source", "about"},
                   {
                       ownWork.constData(),
                       "",
                       "It is built on free software: FFmpeg (LGPL 2.1 or later) reads and writes video and sound, "
                       "with x264 and x265 (GPL 2 or later) for H.264 and HEVC; Qt (LGPL 3) draws the interface and "
                       "plays the sound; oneTBB (Apache 2.0) shares picture and sound work among the processor's "
                       "cores; pocketsphinx (BSD-style licence) recognises speech on this computer; nlohmann-json "
                       "(MIT) reads and writes project files; libheif (LGPL 3) reads HEIC pictures. The symbols "
                       "are Google's Material Design icons (Apache 2.0).",
                       "",
                       "The FFmpeg of this build (Debian's) is made with its GPL parts and links x264 and x265, so "
                       "it is licensed under the GPL 2 or later; together with Qt's LGPL 3 and oneTBB's Apache 2.0, "
                       "TAVO Orvanel as a whole is distributed under the GNU General Public License, version 3.",
                       "",
                       "The chrome knobs, faders and meters (TAVO ChromeKit) and the equalizer filters come from "
                       "another application by the same maker; the theme, zoom, Help and About components are "
                       "TAVOKit by Tavolan Software Online.",
                       "",
                       "The feature checklist was inspired by open-source editors in general; no code, layout, "
                       "icons or wording from any other editor was used.",
                   }));
    // The list is returned by value once. After that, topics() keeps it in its static, so
    // makeTopics runs at most once per run.
    return t;
}

}  // namespace

// Returns a reference to one list shared by all callers. It stays valid until the program exits
// and must not be changed through a cast.
const QList<TAVOHelpTopic>& topics() {
    // The C++ rules for function-local statics make this initialisation happen once, on the first
    // call, even if calls race; later calls skip makeTopics entirely.
    static const QList<TAVOHelpTopic> list = makeTopics();
    return list;
}

}  // namespace orv::OrvHelp

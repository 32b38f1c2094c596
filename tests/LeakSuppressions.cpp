// Linked into every test executable. Process-wide allocations of third-party
// libraries that are never freed (the video encoders' parameter blocks,
// fontconfig's font tables behind Qt's text, D-Bus); the leak checks stay on
// for everything of our own. Qt itself is not named: its one-time
// allocations stay reachable until exit, and a leak whose stack passes
// through Qt is an object of ours made in a Qt callback (a slot, an event,
// a timer), which must be reported.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libx264\nleak:libx265\nleak:libfontconfig\nleak:libdbus\n";
}

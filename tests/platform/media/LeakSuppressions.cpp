// Process-wide allocations the video encoders never free (x264 keeps its
// parsed parameter strings, x265 its parameter block); the tests' own leak
// checks stay on for everything else.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libx264\nleak:libx265\nleak:libfontconfig\nleak:libQt6\nleak:libdbus\n";
}

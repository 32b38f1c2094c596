// Process-wide allocations of third-party libraries that are never freed (the
// x265 encoder behind libheif and the writers keeps its parameter block); the
// leak checks stay on for everything else.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libx264\nleak:libx265\nleak:libfontconfig\nleak:libQt6\nleak:libdbus\n";
}

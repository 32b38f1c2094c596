/*
 * Counts each check as passed, failed or skipped and prints one line per check, then builds the
 * closing RESULT line from the three counters. line writes straight to standard output and
 * flushes, so check, skip and header all appear at once. The selftest helpers format text with
 * printf patterns and print integer lists in brackets.
 */
#include "tools/selftest/CTest.h"

#include <cstdarg>
#include <cstdio>

namespace orv {

void CTest::check(bool ok, const std::string& name) {
    if (ok)
        ++passed;
    else
        ++failed;
    line((ok ? "PASS  " : "FAIL  ") + name);
}

void CTest::skip(const std::string& reason) {
    ++skipped;
    line("SKIP  " + reason);
}

std::string CTest::resultLine() const {
    // With no failures, the line reports all passes; for example, 40 passed and 2 skipped gives
    // "RESULT: ALL 40 CHECKS PASSED (2 skipped)".
    if (failed == 0) {
        std::string text = "RESULT: ALL " + std::to_string(passed) + " CHECKS PASSED";
        if (skipped > 0) text += " (" + std::to_string(skipped) + " skipped)";
        return text;
    }
    std::string text = "RESULT: " + std::to_string(failed) + " CHECK(S) FAILED, " + std::to_string(passed) + " passed";
    if (skipped > 0) text += ", " + std::to_string(skipped) + " skipped";
    return text;
}

void CTest::line(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void CTest::header(std::string_view title) { line("== " + std::string(title)); }

namespace selftest {

std::string format(const char* pattern, ...) {
    va_list arguments;
    va_start(arguments, pattern);
    va_list again;
    // The first vsnprintf consumes `arguments`, so a copy is kept for the second pass.
    va_copy(again, arguments);
    const int size = std::vsnprintf(nullptr, 0, pattern, arguments);
    va_end(arguments);
    // A negative size (an encoding error) yields an empty string; the +1 below covers the
    // terminator std::string keeps after its data.
    std::string text(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
    if (size > 0) std::vsnprintf(text.data(), text.size() + 1, pattern, again);
    va_end(again);
    return text;
}

std::string list(const std::vector<std::int64_t>& values) {
    std::string text = "[";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) text += ", ";
        text += std::to_string(values[i]);
    }
    return text + "]";
}

std::string list(const std::array<int, 3>& values) { return list(std::vector<std::int64_t>(values.begin(), values.end())); }

}  // namespace selftest

}  // namespace orv

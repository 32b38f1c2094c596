#pragma once
// The self-test's tally and its output lines. Every line is written to
// standard output and flushed at once, so a reader of a pipe sees the run
// progress check by check. One instance per run, used on the thread that runs
// the self-test.
#include <array>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orv {

class CTest {
public:
    std::int64_t passed = 0;
    std::int64_t failed = 0;
    std::int64_t skipped = 0;

    // One check: "PASS  name" or "FAIL  name".
    void check(bool ok, const std::string& name);
    // A check computed by `test` (returning bool); an exception counts as a
    // failure under `name`, and the run goes on.
    template <class F>
    void run(const std::string& name, F&& test) {
        bool ok = false;
        try {
            ok = test();
        } catch (...) {
            ok = false;
        }
        check(ok, name);
    }
    // A check whose printed name holds what it measured: `test` returns
    // {ok, name}; an exception is a failure under `fallback`.
    template <class F>
    void runNamed(const std::string& fallback, F&& test) {
        std::pair<bool, std::string> outcome{false, fallback};
        try {
            outcome = test();
        } catch (...) {
            outcome = {false, fallback};
        }
        check(outcome.first, outcome.second);
    }
    // A failure under a name the group builds itself.
    void fail(const std::string& name) { check(false, name); }
    // A check this machine cannot run: "SKIP  reason".
    void skip(const std::string& reason);

    // "RESULT: ..." from the three counters.
    std::string resultLine() const;
    int status() const { return failed > 0 ? 1 : 0; }

    // Writes one line and flushes.
    static void line(std::string_view text);
    // "== title".
    static void header(std::string_view title);
};

namespace selftest {

// printf into a std::string.
std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
// "[1, 2, 3]".
std::string list(const std::vector<std::int64_t>& values);
std::string list(const std::array<int, 3>& values);

}  // namespace selftest

}  // namespace orv

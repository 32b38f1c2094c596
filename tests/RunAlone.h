#pragma once
// Runs one case of this test program in a fresh process of its own: for a
// case that ends what a process has once (its application object, its shared
// workers). Disabled cases are run too, so such a case can be kept out of
// the program's ordinary run. What the child writes goes to this process's
// own output.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace orv::testing {

// The child's exit status; -1 when it was killed after `seconds` or died of
// a signal, -2 when it could not start.
inline int runTestAlone(const std::string& test, int seconds) {
    std::vector<std::string> arguments{std::filesystem::read_symlink("/proc/self/exe").string(),
                                       "--gtest_filter=" + test, "--gtest_also_run_disabled_tests"};
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -2;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    while (waitpid(child, &status, WNOHANG) != child) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace orv::testing

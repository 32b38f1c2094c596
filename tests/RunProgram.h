#pragma once
// Runs a program found on PATH with an argument list (never a shell), its
// standard input and output on /dev/null; gives its exit code, or -1 when it
// could not start or did not exit normally. For tests and benchmarks that
// make reference media with the ffmpeg command. programOutput gives what the
// program wrote to its standard output (empty when it failed): for reading
// files back with ffprobe.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace orv::testing {

inline int runProgram(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs the program as programOutput does, with `environment` (NAME=value
// entries; empty: this process's own), handing what it writes to its
// standard output to `take` as it arrives; gives its exit code as
// runProgram does.
inline int readProgram(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                       const std::function<void(std::string_view)>& take) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    pid_t pid = 0;
    const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(),
                                     environment.empty() ? environ : envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    std::array<char, 4096> buffer;
    ssize_t got = 0;
    while (started == 0 && (got = read(pipeFds[0], buffer.data(), buffer.size())) > 0)
        take(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
    close(pipeFds[0]);
    if (started != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::string programOutput(const std::vector<std::string>& arguments) {
    std::string output;
    const int exitCode = readProgram(arguments, {}, [&](std::string_view chunk) { output.append(chunk); });
    return exitCode == 0 ? output : std::string();
}

}  // namespace orv::testing

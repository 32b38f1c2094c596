#pragma once
// Another editor running on the same support folder, as a second process: a
// child of the test that begins its autosave session and writes the records
// of the projects it is given (its unsaved work), then waits until the test
// ends it, either as a clean quit does (its records discarded, its session
// ended) or as a crash does (SIGKILL). The child touches only files; it ends
// with _exit, so nothing of the test runs twice.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "model/Autosave.h"

namespace orv::test {

class PeerEditor {
public:
    explicit PeerEditor(std::vector<Project> unsaved) {
        int ready[2], command[2];
        if (::pipe(ready) != 0 || ::pipe(command) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(command[1]);
            Autosave::beginSession();
            bool written = true;
            for (const Project& project : unsaved) written = !Autosave::write(project, std::nullopt) && written;
            const char answer = written ? 'y' : 'n';
            (void)!::write(ready[1], &answer, 1);
            char order = 0;
            if (::read(command[0], &order, 1) == 1 && order == 'q') {
                for (const Project& project : unsaved) Autosave::discard(project);
                Autosave::endSession();
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(command[0]);
        char answer = 0;
        started_ = pid_ > 0 && ::read(ready[0], &answer, 1) == 1 && answer == 'y';
        ::close(ready[0]);
        command_ = command[1];
    }
    ~PeerEditor() { crash(); }
    PeerEditor(const PeerEditor&) = delete;
    PeerEditor& operator=(const PeerEditor&) = delete;

    // True once its session began and every record was written.
    bool started() const { return started_; }
    pid_t pid() const { return pid_; }

    void quit() {
        if (pid_ <= 0) return;
        (void)!::write(command_, "q", 1);
        end();
    }
    void crash() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        end();
    }

private:
    void end() {
        ::close(command_);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

    pid_t pid_ = -1;
    int command_ = -1;
    bool started_ = false;
};

}  // namespace orv::test

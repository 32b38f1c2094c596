#pragma once
// Writes that fail as on a full disk, for tests of what survives them:
// while a WriteLimit lives, no file of the process grows past `bytes` (the
// soft file-size limit); a write that would cross it writes what fits and
// then fails with EFBIG, as a disk that fills up mid-write does. The signal
// the limit raises is ignored meanwhile. Process-wide: keep it to the few
// lines whose writes should fail.
#include <signal.h>
#include <sys/resource.h>

#include <cstdint>

namespace orv::testing {

class WriteLimit {
public:
    explicit WriteLimit(std::uint64_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit limited = saved_;
        limited.rlim_cur = static_cast<rlim_t>(bytes);
        previousHandler_ = ::signal(SIGXFSZ, SIG_IGN);
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~WriteLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        ::signal(SIGXFSZ, previousHandler_);
    }
    WriteLimit(const WriteLimit&) = delete;
    WriteLimit& operator=(const WriteLimit&) = delete;

private:
    rlimit saved_{};
    sighandler_t previousHandler_ = SIG_DFL;
};

}  // namespace orv::testing

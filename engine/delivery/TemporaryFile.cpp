/*
 * Reserves a uniquely named, empty file in the system temporary folder and deletes it when the
 * object is destroyed. Names come from UnfinishedFiles::temporaryName, a name already taken is
 * retried with a fresh one, and removal errors in the destructor are ignored.
 */
#include "engine/delivery/TemporaryFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "engine/delivery/UnfinishedFiles.h"

namespace orv {

TemporaryFile::TemporaryFile(std::string_view prefix, std::string_view suffix) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    for (int attempt = 0;; ++attempt) {
        const std::filesystem::path candidate = folder / UnfinishedFiles::temporaryName(prefix, suffix);
        const int descriptor = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (descriptor >= 0) {
            ::close(descriptor);
            path_ = candidate;
            return;
        }
        // A taken name (EEXIST) draws a new one, giving nine tries in all (attempts 0 to 8); any
        // other failure throws at once with the errno of the failed open.
        if (errno != EEXIST || attempt >= 8)
            throw std::filesystem::filesystem_error("cannot create a temporary file", candidate,
                                                    std::error_code(errno, std::generic_category()));
    }
}

TemporaryFile::~TemporaryFile() {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
}

}  // namespace orv

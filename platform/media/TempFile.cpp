/*
 * Creates a hidden temporary file in the target's folder, so commit's rename stays on one file
 * system and replaces the target in one step. The object owns the name and removes the file unless
 * it was committed or moved from.
 */
#include "platform/media/TempFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/media/FFmpegSupport.h"

namespace orv::media::detail {

TempFile TempFile::beside(const std::string& finalPath) {
    const std::filesystem::path target(finalPath);
    std::filesystem::path folder = target.parent_path();
    // A bare file name puts the temporary file in the current folder.
    if (folder.empty()) folder = ".";
    std::string hidden(1, '.');
    hidden += target.filename().string();
    hidden += ".XXXXXX";
    const std::string pattern = (folder / hidden).string();
    // mkstemp rewrites the XXXXXX in place, so it needs a writable, NUL-terminated copy.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int descriptor = mkstemp(name.data());
    if (descriptor < 0)
        throw MediaError(MediaError::Code::write,
                         quotedName(finalPath) + " could not be written: " + std::strerror(errno) + ".");
    // mkstemp creates the file with mode 0600, and fchmod sets 0644 without the umask. The
    // descriptor is then closed: only the path is kept.
    fchmod(descriptor, 0644);
    close(descriptor);
    return TempFile(std::string(name.data()));
}

TempFile::TempFile(TempFile&& other) noexcept : path_(std::move(other.path_)), committed_(other.committed_) {
    // The moved-from object counts as committed, so its destructor leaves the file alone.
    other.committed_ = true;
}

TempFile::~TempFile() {
    if (committed_ || path_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
}

void TempFile::commit(const std::string& finalPath) {
    std::error_code error;
    std::filesystem::rename(path_, finalPath, error);
    if (error)
        throw MediaError(MediaError::Code::write, quotedName(finalPath) + " could not be written: " + error.message() + ".");
    // This is set only after a successful rename; on failure the destructor still removes the
    // temporary file.
    committed_ = true;
}

}  // namespace orv::media::detail

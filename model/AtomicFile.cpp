#include "model/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <string>
#include <system_error>

namespace orv::AtomicFile {

namespace {

[[noreturn]] void throwErrno(int error, const std::string& what) {
    throw std::system_error(error, std::generic_category(), what);
}

std::string randomSuffix() {
    thread_local std::mt19937_64 engine{std::random_device{}()};
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    auto value = engine();
    for (int i = 0; i < 16; ++i, value >>= 4) out.push_back(digits[value & 0xF]);
    return out;
}

// A fixed-length name, so a target name near the length limit still works.
int createTemporary(const std::filesystem::path& folder, std::filesystem::path& path) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = folder / (".tavo-orvanel-" + randomSuffix() + ".tmp");
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) return fd;
        if (errno != EEXIST) throwErrno(errno, "cannot create a temporary file in " + folder.string());
    }
    throwErrno(EEXIST, "cannot create a temporary file in " + folder.string());
}

void writeAll(int fd, std::string_view bytes) {
    const char* at = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, at, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            throwErrno(errno, "write");
        }
        at += written;
        left -= static_cast<std::size_t>(written);
    }
}

using Produce = std::function<void(const std::function<void(std::string_view)>&)>;

void writeProduced(const std::filesystem::path& file, const Produce& produce) {
    const auto target = std::filesystem::absolute(file);
    const auto folder = target.parent_path();
    std::filesystem::path temporary;
    // Created at the first bytes, so a producer that fails before writing
    // anything (a value that cannot be encoded) leaves no trace at all.
    int fd = -1;
    auto open = [&] {
        if (fd >= 0) return;
        fd = createTemporary(folder, temporary);
        struct stat existing {};
        if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
            ::fchmod(fd, existing.st_mode & 07777);
    };
    try {
        produce([&](std::string_view bytes) {
            open();
            writeAll(fd, bytes);
        });
        open();
        if (::fsync(fd) != 0) throwErrno(errno, "fsync");
    } catch (...) {
        if (fd >= 0) {
            ::close(fd);
            ::unlink(temporary.c_str());
        }
        throw;
    }
    if (::close(fd) != 0 && errno != EINTR) {
        const int error = errno;
        ::unlink(temporary.c_str());
        throwErrno(error, "close");
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        throwErrno(error, "rename");
    }
    // Make the rename itself durable; a failure here changes nothing the caller can act on.
    const int folderFD = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFD >= 0) {
        ::fsync(folderFD);
        ::close(folderFD);
    }
}

}  // namespace

void write(const std::filesystem::path& file, std::string_view bytes) {
    writeProduced(file, [bytes](const auto& append) { append(bytes); });
}

void write(const std::filesystem::path& file, const Produce& produce) { writeProduced(file, produce); }

}  // namespace orv::AtomicFile

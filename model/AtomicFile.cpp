#include "model/AtomicFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <system_error>

namespace orv::AtomicFile {

namespace {

[[noreturn]] void throwErrno(int error, const std::string& what) {
    throw std::system_error(error, std::generic_category(), what);
}

// 64-bit FNV-1a: stable across builds, so a later run recognises the names.
std::uint64_t fnv1a64(std::string_view bytes, std::uint64_t hash = 0xcbf29ce484222325ULL) {
    for (unsigned char c : bytes) {
        hash ^= c;
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

std::string hex16(std::uint64_t value) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out(16, '0');
    for (int i = 15; i >= 0; --i, value >>= 4) out[static_cast<std::size_t>(i)] = digits[value & 0xF];
    return out;
}

std::string randomSuffix() {
    thread_local std::mt19937_64 engine{std::random_device{}()};
    return hex16(engine());
}

// The process id in a temporary's name after `prefix`, or 0.
pid_t writerOf(std::string_view name, std::string_view prefix) {
    if (!name.starts_with(prefix) || !name.ends_with(".tmp")) return 0;
    name.remove_prefix(prefix.size());
    long long pid = 0;
    const auto result = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (result.ec != std::errc() || result.ptr == name.data() || *result.ptr != '-') return 0;
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max()) return 0;
    return static_cast<pid_t>(pid);
}

// Removes temporaries of earlier writes of `target` whose writer is gone.
// Only "no such process" counts as gone; failures are ignored.
void removeDeadLeftovers(const std::filesystem::path& folder, const std::filesystem::path& target) {
    const std::string prefix = temporaryPrefix(target);
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error) return;
    for (const auto& entry : entries) {
        const std::string name = entry.path().filename().string();
        const pid_t pid = writerOf(name, prefix);
        if (pid == 0 || pid == ::getpid()) continue;
        if (::kill(pid, 0) != 0 && errno == ESRCH) ::unlink(entry.path().c_str());
    }
}

int createTemporary(const std::filesystem::path& target, std::filesystem::path& path) {
    const auto folder = target.parent_path();
    const std::string prefix = temporaryPrefix(target) + std::to_string(::getpid()) + "-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = folder / (prefix + randomSuffix() + ".tmp");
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
        removeDeadLeftovers(folder, target);
        fd = createTemporary(target, temporary);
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

std::string temporaryPrefix(const std::filesystem::path& file) {
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    const std::string name = std::filesystem::absolute(file).filename().string();
    return ".tavo-orvanel-" + hex16(fnv1a64(name, fnv1a64(std::string(host) + '\0'))) + "-";
}

void write(const std::filesystem::path& file, std::string_view bytes) {
    writeProduced(file, [bytes](const auto& append) { append(bytes); });
}

void write(const std::filesystem::path& file, const Produce& produce) { writeProduced(file, produce); }

}  // namespace orv::AtomicFile

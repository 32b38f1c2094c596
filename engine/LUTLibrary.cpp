#include "engine/LUTLibrary.h"
#include "engine/EngineLog.h"
#include "model/TextEncoding.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace orv {

namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

LUTLibrary& LUTLibrary::shared() {
    static LUTLibrary library;
    return library;
}

std::optional<std::string> LUTLibrary::readText(const std::filesystem::path& path, std::uintmax_t maxBytes) {
    // O_NONBLOCK keeps a FIFO from blocking the open; it is refused below anyway.
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.get() < 0) return std::nullopt;
    struct stat info {};
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    if (info.st_size < 0 || static_cast<std::uintmax_t>(info.st_size) > maxBytes) return std::nullopt;

    // Read at most maxBytes + 1 so a file that grows meanwhile is still refused.
    std::string text;
    text.resize(static_cast<std::size_t>(info.st_size));
    std::size_t filled = 0;
    for (;;) {
        if (filled == text.size()) {
            if (text.size() > maxBytes) return std::nullopt;
            text.resize(std::min<std::uintmax_t>(maxBytes + 1, text.size() + 65536));
        }
        const ssize_t got = ::read(file.get(), text.data() + filled, text.size() - filled);
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    if (filled > maxBytes) return std::nullopt;
    text.resize(filled);
    if (!TextEncoding::isUTF8(text)) return std::nullopt;
    // A byte-order mark is no part of the text (editors that mark UTF-8 write one).
    constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
    if (text.starts_with(byteOrderMark)) text.erase(0, byteOrderMark.size());
    return text;
}

std::shared_ptr<const LUT> LUTLibrary::lut(const std::optional<std::string>& path) {
    if (!path || path->empty()) return nullptr;
    const std::lock_guard guard(lock);
    if (const auto found = cache.find(*path); found != cache.end()) return found->second;
    // Failures are not remembered: the next call reads the file again.
    try {
        const auto text = readText(*path);
        if (!text) return nullptr;
        auto table = std::make_shared<const LUT>(LUT::parse(*text));
        cache[*path] = table;
        return table;
    } catch (const std::exception& error) {  // a parse error, or no memory for a huge file
        qCWarning(lcEngine) << "look-up table" << path->c_str() << "not used:" << error.what();
        return nullptr;
    }
}

void LUTLibrary::insert(const std::string& path, LUT table) {
    auto shared = std::make_shared<const LUT>(std::move(table));
    const std::lock_guard guard(lock);
    cache[path] = std::move(shared);
}

}  // namespace orv

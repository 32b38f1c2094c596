#include "engine/delivery/UnfinishedFiles.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <limits>
#include <system_error>

#include "engine/delivery/DeliveryLog.h"
#include "model/Uuid.h"

namespace orv {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view temporaryStem = "tavo-orvanel-";
constexpr std::string_view workingMark = ".tavo-orvanel-";
constexpr std::string_view workingSuffix = ".part";
constexpr std::size_t longestName = 255;  // bytes, as Linux file systems allow

bool isDigits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

bool isHex8(std::string_view text) {
    return text.size() == 8 && text.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
}

std::optional<std::int64_t> pidFrom(std::string_view digits) {
    if (!isDigits(digits) || digits.size() > 10) return std::nullopt;
    std::int64_t pid = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), pid);
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max()) return std::nullopt;
    return pid;
}

std::string hex8(std::uint32_t value) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", value);
    return text;
}

// This machine's host id (gethostid), the same for every run on it.
const std::string& hostTag() {
    static const std::string tag = hex8(static_cast<std::uint32_t>(::gethostid()));
    return tag;
}

// `text` cut to at most `bytes` bytes without splitting a UTF-8 sequence.
std::string_view utf8Prefix(std::string_view text, std::size_t bytes) {
    if (text.size() <= bytes) return text;
    std::size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

// Removes every regular file in `folder` whose name `owner` gives a process
// that is gone; failures are logged and passed over.
template <class Owner>
void removeStale(const fs::path& folder, const Owner& owner) {
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    if (error) return;  // no folder (yet), or not ours to read
    for (const fs::directory_entry& entry : entries) {
        const std::optional<std::int64_t> pid = owner(entry.path().filename().string());
        if (!pid || !UnfinishedFiles::ownerIsGone(*pid)) continue;
        std::error_code kind;
        if (!entry.is_regular_file(kind) || entry.is_symlink(kind)) continue;
        if (!fs::remove(entry.path(), kind) && kind)
            qCWarning(lcDelivery) << "could not remove the unfinished file" << entry.path().c_str() << ":"
                                  << kind.message().c_str();
    }
}

}  // namespace

namespace UnfinishedFiles {

bool ownerIsGone(std::int64_t pid) {
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max()) return false;  // 0 and below address groups
    if (pid == ::getpid()) return false;
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

std::string temporaryName(std::string_view prefix, std::string_view suffix) {
    std::string name(prefix);
    name += std::to_string(::getpid());
    name += '-';
    name += Uuid::make().text();
    name += suffix;
    return name;
}

std::optional<std::int64_t> temporaryOwner(std::string_view name) {
    if (!name.starts_with(temporaryStem)) return std::nullopt;
    name.remove_prefix(temporaryStem.size());
    const std::size_t wordEnd = name.find('-');  // "mix", "m4a", "speech" …
    if (wordEnd == 0 || wordEnd == std::string_view::npos) return std::nullopt;
    if (name.substr(0, wordEnd).find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789") != std::string_view::npos)
        return std::nullopt;
    name.remove_prefix(wordEnd + 1);
    const std::size_t pidEnd = name.find('-');
    if (pidEnd == std::string_view::npos) return std::nullopt;
    const std::optional<std::int64_t> pid = pidFrom(name.substr(0, pidEnd));
    name.remove_prefix(pidEnd + 1);
    if (!pid || name.size() < 36 || !Uuid::parse(name.substr(0, 36))) return std::nullopt;
    const std::string_view suffix = name.substr(36);
    if (!suffix.empty() && suffix.front() != '.') return std::nullopt;
    return pid;
}

void removeStaleTemporaryFiles(const fs::path& folder) { removeStale(folder, temporaryOwner); }

void removeStaleTemporaryFiles() {
    std::error_code error;
    const fs::path folder = fs::temp_directory_path(error);
    if (!error) removeStaleTemporaryFiles(folder);
}

fs::path workingName(const fs::path& destination) {
    std::string tail(workingMark);
    tail += std::to_string(::getpid());
    tail += '-';
    tail += hostTag();
    tail += '-';
    tail += Uuid::make().text().substr(0, 8);
    tail += workingSuffix;
    const std::string name = destination.filename().string();
    std::string working = ".";
    working += utf8Prefix(name, longestName - 1 - tail.size());
    working += tail;
    return destination.parent_path() / working;
}

std::optional<std::int64_t> workingOwner(std::string_view name) {
    if (!name.starts_with('.') || !name.ends_with(workingSuffix)) return std::nullopt;
    name.remove_suffix(workingSuffix.size());
    const std::size_t mark = name.rfind(workingMark);
    if (mark == std::string_view::npos) return std::nullopt;
    name.remove_prefix(mark + workingMark.size());  // "<pid>-<host>-<random>"
    const std::size_t pidEnd = name.find('-');
    if (pidEnd == std::string_view::npos || name.size() != pidEnd + 18) return std::nullopt;
    const std::string_view host = name.substr(pidEnd + 1, 8), random = name.substr(pidEnd + 10);
    if (!isHex8(host) || name[pidEnd + 9] != '-' || !isHex8(random) || host != hostTag()) return std::nullopt;
    return pidFrom(name.substr(0, pidEnd));
}

void removeStaleWorkingFiles(const fs::path& folder) { removeStale(folder, workingOwner); }

}  // namespace UnfinishedFiles

UnfinishedFile::UnfinishedFile(const fs::path& destination) : destination_(fs::absolute(destination)) {
    const fs::path folder = destination_.parent_path();
    UnfinishedFiles::removeStaleWorkingFiles(folder);
    for (int attempt = 0;; ++attempt) {
        path_ = UnfinishedFiles::workingName(destination_);
        const int descriptor = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (descriptor >= 0) {
            ::close(descriptor);
            return;
        }
        if (errno != EEXIST || attempt >= 8) {
            const int error = errno;
            path_.clear();
            throw std::system_error(error, std::generic_category(), "cannot create a working file in " + folder.string());
        }
    }
}

UnfinishedFile::~UnfinishedFile() {
    if (placed_ || path_.empty()) return;
    std::error_code error;
    fs::remove(path_, error);
    if (error) qCWarning(lcDelivery) << "could not remove the working file" << path_.c_str() << ":" << error.message().c_str();
}

void UnfinishedFile::moveIntoPlace() {
    if (::rename(path_.c_str(), destination_.c_str()) != 0)
        throw std::system_error(errno, std::generic_category(), "cannot move the finished file into place");
    placed_ = true;
}

std::string UnfinishedFile::shownAsDestination(std::string message) const {
    const std::string working = path_.filename().string(), shown = destination_.filename().string();
    if (working.empty()) return message;
    for (std::size_t at = message.find(working); at != std::string::npos; at = message.find(working, at + shown.size()))
        message.replace(at, working.size(), shown);
    return message;
}

std::string notWritten(const fs::path& file, const std::system_error& error) {
    std::string text = "\"";
    text += file.filename().string();
    text += "\" could not be written: ";
    text += error.code().message();
    text += '.';
    return text;
}

}  // namespace orv

/*
 * Creates, writes, places and sweeps files written aside, whose names carry the writing process
 * and host so that a later run can tell leftovers from live work. name() builds each name from a
 * base, the mark, text(self()) and a random word. ownerOf() and parse() read a name back, and
 * isNamedFor() ties a name to a base by redoing the shortening that name() does. The sweeps list a
 * folder once and remove only regular files whose owner isGone on this machine. OwnedFile opens
 * its name exclusively and retries on a clash, writes through the descriptor, and on moveOver
 * closes and renames; until then its destructor removes the file.
 */
#include "model/OwnedFile.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <limits>
#include <random>
#include <system_error>
#include <utility>

#include "model/AppFolders.h"
#include "model/Uuid.h"

namespace orv {

namespace fs = std::filesystem;

namespace {

// Placed between the base and the owner. ownerOf finds it with rfind, so a base that itself holds
// the mark still parses by its last occurrence.
constexpr std::string_view mark = ".tavo-orvanel-";
constexpr std::size_t hexDigits = 8;
constexpr std::size_t longestName = 255;  // bytes, as Linux file systems allow
// Caps the digits before the dash so that from_chars never sees a run that could overflow int64;
// the range check against pid_t comes after.
constexpr std::size_t longestPidDigits = 10;

std::string hex8(std::uint32_t value) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out(hexDigits, '0');
    // Fills from the last digit backwards, four bits at a time, so the result is always 8 digits
    // with leading zeros: 0xAB gives "000000ab".
    for (std::size_t i = hexDigits; i-- > 0; value >>= 4) out[i] = digits[value & 0xF];
    return out;
}

bool isHex8(std::string_view text) {
    return text.size() == hexDigits && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// ".ext" or ".ext.ext", each of 1 to 8 lower-case letters or digits.
bool isSuffix(std::string_view text) {
    int extensions = 0;
    while (!text.empty()) {
        // Each pass takes one '.' and the run up to the next '.'. A missing dot, an empty run or a
        // third extension refuses: ".part.mov" passes, ".part." fails at the empty run, and
        // ".a.b.c" fails at the third dot.
        if (text.front() != '.' || ++extensions > 2) return false;
        text.remove_prefix(1);
        const std::size_t end = std::min(text.find('.'), text.size());
        if (end == 0 || end > 8 ||
            text.substr(0, end).find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789") != std::string_view::npos)
            return false;
        text.remove_prefix(end);
    }
    // An empty text has no extension and is refused, so ownerOf needs some suffix after the random
    // word.
    return extensions > 0;
}

std::uint32_t randomWord() {
    // Each thread has its own engine, seeded once from the system's random device, so concurrent
    // callers of name() share no engine state.
    thread_local std::mt19937 engine{std::random_device{}()};
    return static_cast<std::uint32_t>(engine());
}

// `text` cut to at most `bytes` bytes without splitting a UTF-8 sequence.
std::string_view utf8Prefix(std::string_view text, std::size_t bytes) {
    if (text.size() <= bytes) return text;
    std::size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

fs::path folderOf(const fs::path& file) {
    fs::path folder = file.parent_path();
    // A bare name has no parent, so the current folder stands in rather than an empty path.
    return folder.empty() ? fs::path(".") : folder;
}

// The base of the names OwnedFile::beside gives `target`'s working files: hidden, after its name.
std::string besideBase(const fs::path& target) { return "." + target.filename().string(); }

[[noreturn]] void throwErrno(int error, const std::string& what) {
    throw std::system_error(error, std::generic_category(), what);
}

}  // namespace

namespace OwnedFiles {

const std::string& hostID() {
    static const std::string id = [] {
        // Zero-filled and read into one byte less than its size, so the name stays terminated even
        // when it is truncated.
        char host[256] = {};
        ::gethostname(host, sizeof host - 1);
        // 64-bit FNV-1a, folded: stable across builds and runs.
        std::uint64_t hash = 0xcbf29ce484222325ULL;
        for (const char* c = host; *c; ++c) {
            hash ^= static_cast<unsigned char>(*c);
            hash *= 0x100000001b3ULL;
        }
        // Folds the high half into the low half before truncating, so both halves of the hash
        // reach the 8 digits.
        return hex8(static_cast<std::uint32_t>(hash ^ (hash >> 32)));
    }();
    return id;
}

Owner self() { return Owner{static_cast<std::int64_t>(::getpid()), hostID()}; }

std::string text(const Owner& owner) { return std::to_string(owner.pid) + "-" + owner.host; }

std::optional<Owner> parse(std::string_view text) {
    const std::size_t dash = text.find('-');
    // Refuses an empty pid, a missing dash, more than ten digits and a leading zero, so each owner
    // has exactly one text form that text() gives back.
    if (dash == 0 || dash == std::string_view::npos || dash > longestPidDigits || text[0] == '0') return std::nullopt;
    const std::string_view digits = text.substr(0, dash), host = text.substr(dash + 1);
    if (digits.find_first_not_of("0123456789") != std::string_view::npos || !isHex8(host)) return std::nullopt;
    std::int64_t pid = 0;
    // The digits are checked and at most ten, so the conversion cannot overflow int64; the range
    // is checked next.
    std::from_chars(digits.data(), digits.data() + digits.size(), pid);
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max()) return std::nullopt;
    return Owner{pid, std::string(host)};
}

bool processIsGone(std::int64_t pid, const SignalProbe& probe) {
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max()) return false;  // 0 and below address groups
    // This process is never gone, whatever a test probe answers.
    if (pid == ::getpid()) return false;
    // Signal 0 sends nothing and only checks whether the process may be signalled; errno is read
    // straight after the call.
    const int answer = probe ? probe(pid) : (::kill(static_cast<pid_t>(pid), 0) == 0 ? 0 : errno);
    // EPERM and every other answer count as alive, so a file of another user's running process is
    // kept.
    return answer == ESRCH;
}

// A pid from another host cannot be probed here, so files written by another machine sharing the
// folder are always kept.
bool isGone(const Owner& owner) { return owner.host == hostID() && processIsGone(owner.pid); }

std::string name(std::string_view base, std::string_view suffix) {
    std::string tail(mark);
    tail += text(self());
    tail += '-';
    tail += hex8(randomWord());
    tail += suffix;
    // The tail stays whole and the base gives way: with a 20-byte tail the base keeps at most 235
    // bytes. min stops the subtraction from wrapping when the tail alone exceeds the limit.
    std::string whole(utf8Prefix(base, longestName - std::min(longestName, tail.size())));
    whole += tail;
    return whole;
}

std::optional<Owner> ownerOf(std::string_view name) {
    const std::size_t at = name.rfind(mark);
    // A mark at position 0 means an empty base, which is refused.
    if (at == 0 || at == std::string_view::npos) return std::nullopt;
    std::string_view rest = name.substr(at + mark.size());  // "<pid>-<host>-<random><suffix>"
    const std::size_t pidEnd = rest.find('-');
    // Requires room for the dash, eight host digits, a dash and eight random digits after the pid,
    // so the reads below stay in range: a 4-digit pid needs at least 22 bytes here.
    if (pidEnd == std::string_view::npos || rest.size() < pidEnd + 2 * (hexDigits + 1)) return std::nullopt;
    // The owner text is the pid, its dash and the eight host digits; parse checks all of it.
    const std::optional<Owner> owner = parse(rest.substr(0, pidEnd + 1 + hexDigits));
    rest.remove_prefix(pidEnd + 1 + hexDigits);
    if (!owner || rest.front() != '-' || !isHex8(rest.substr(1, hexDigits)) || !isSuffix(rest.substr(1 + hexDigits)))
        return std::nullopt;
    return owner;
}

namespace {

// True when `name`, of the owned form, is what name(base, ...) makes: `base`,
// shortened as name() shortens it for that owner and suffix, then the owner.
bool isNamedFor(std::string_view name, std::string_view base) {
    const std::size_t at = name.rfind(mark);
    if (at == std::string_view::npos) return false;
    // Measured from the mark to the end, the same tail length that name() used, so the base is cut
    // exactly as name() cut it.
    const std::size_t tail = name.size() - at;
    return name.substr(0, at) == utf8Prefix(base, longestName - std::min(longestName, tail));
}

// Removes `entry` when it is a file whose owner is gone and, given a base,
// that was named for it; true when it went.
bool removeIfLeftover(const fs::directory_entry& entry, std::optional<std::string_view> base = std::nullopt) {
    const std::string name = entry.path().filename().string();
    const std::optional<Owner> owner = ownerOf(name);
    // Name checks come first; only then is the process probed and the disk touched.
    if (!owner || (base && !isNamedFor(name, *base)) || !isGone(*owner)) return false;
    std::error_code kind;
    // symlink_status looks at the entry itself, so a link is neither followed nor removed, and a
    // status error leaves the entry in place.
    if (!fs::is_regular_file(entry.symlink_status(kind))) return false;
    return fs::remove(entry.path(), kind);
}

std::size_t sweep(const fs::path& folder, std::optional<std::string_view> base) {
    std::size_t removed = 0;
    std::error_code error;
    fs::directory_iterator entry(folder, error), end;
    // An error opening or advancing ends the listing quietly; files already removed are still
    // counted.
    for (; !error && entry != end; entry.increment(error))
        if (removeIfLeftover(*entry, base)) ++removed;
    return removed;
}

}  // namespace

std::size_t removeLeftovers(const fs::path& folder) { return sweep(folder, std::nullopt); }

std::size_t removeLeftoversOf(const fs::path& file) {
    // A path ending in a separator names no file, so nothing can match.
    if (!file.has_filename()) return 0;
    const std::string base = besideBase(file);
    return sweep(folderOf(file), base);
}

void removeLeftoversOfDeadRuns() {
    std::error_code error;
    const fs::path temporary = fs::temp_directory_path(error);
    // Without a temporary folder, only the support folder is swept.
    if (!error) removeLeftovers(temporary);
    // The support folder's files and each folder in it, listed once. A link
    // is never followed: a folder it names is not ours to sweep.
    fs::directory_iterator entry(AppFolders::support(), error), end;
    for (; !error && entry != end; entry.increment(error)) {
        std::error_code kind;
        if (fs::is_directory(entry->symlink_status(kind)))
            removeLeftovers(entry->path());
        else
            removeIfLeftover(*entry);
    }
}

}  // namespace OwnedFiles

OwnedFile::OwnedFile(const fs::path& folder, std::string_view base, std::string_view suffix, unsigned mode) {
    // Up to nine names are tried. A clash (EEXIST) draws a new random word; any other error, or a
    // ninth clash, throws.
    for (int attempt = 0;; ++attempt) {
        path_ = folder / OwnedFiles::name(base, suffix);
        // O_EXCL with O_CREAT fails rather than open an existing file, and O_NOFOLLOW refuses a
        // link at that name.
        descriptor_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (descriptor_ >= 0) return;
        const int error = errno;
        if (error != EEXIST || attempt >= 8) {
            path_.clear();
            throwErrno(error, "cannot create a file in " + folder.string());
        }
    }
}

OwnedFile OwnedFile::beside(const fs::path& target, unsigned mode) {
    return OwnedFile(folderOf(target), besideBase(target), ".part", mode);
}

OwnedFile OwnedFile::workingFor(const fs::path& finished) {
    // stem and extension split at the last dot: "a-proxy.mov" gives the base "a-proxy" and the
    // suffix ".part.mov".
    return OwnedFile(folderOf(finished), finished.stem().string(), ".part" + finished.extension().string());
}

OwnedFile OwnedFile::temporary(std::string_view prefix, std::string_view suffix) {
    std::string base(prefix);
    // The UUID in the base keeps the names of separate jobs with the same prefix apart.
    base += Uuid::make().text();
    return OwnedFile(fs::temp_directory_path(), base, suffix, 0600);
}

OwnedFile::OwnedFile(OwnedFile&& other) noexcept
    : path_(std::move(other.path_)), descriptor_(std::exchange(other.descriptor_, -1)), placed_(other.placed_) {
    other.path_.clear();
}

OwnedFile::~OwnedFile() {
    if (descriptor_ >= 0) ::close(descriptor_);
    // placed_ stops the destructor from unlinking the old path once a rename has moved the file
    // away.
    if (!placed_ && !path_.empty()) ::unlink(path_.c_str());
}

void OwnedFile::append(std::span<const std::byte> bytes) {
    const std::byte* at = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        // write may take fewer bytes than asked. The loop advances by what was written until
        // nothing is left, and an interrupted call (EINTR) is retried.
        const ssize_t written = ::write(descriptor_, at, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            throwErrno(errno, "write");
        }
        at += written;
        left -= static_cast<std::size_t>(written);
    }
}

void OwnedFile::append(std::string_view bytes) { append(std::as_bytes(std::span<const char>(bytes.data(), bytes.size()))); }

void OwnedFile::sync() {
    if (::fsync(descriptor_) != 0) throwErrno(errno, "fsync");
}

void OwnedFile::moveOver(const fs::path& target) {
    if (descriptor_ >= 0) {
        // The descriptor is set to -1 before close, so it is never closed twice. EINTR from close
        // does not stop the rename.
        const int closed = ::close(std::exchange(descriptor_, -1));
        if (closed != 0 && errno != EINTR) throwErrno(errno, "close");
    }
    if (::rename(path_.c_str(), target.c_str()) != 0) throwErrno(errno, "rename");
    placed_ = true;
}

}  // namespace orv

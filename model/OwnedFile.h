#pragma once
// Files written aside before they are complete: the temporary that a whole
// file is written to before it replaces its target, the working file of an
// export or of a proxy or reversed copy, the sound files of jobs in the
// temporary folder. Every such name carries its owner, the id of the process
// that writes it and its machine's host id, in one form placed before the
// name's suffix:
//
//   .Film.orvanel.tavo-orvanel-4242-1a2b3c4d-9e8f7a6b.part           a save
//   .0123456789abcdef.f32.tavo-orvanel-4242-1a2b3c4d-9e8f7a6b.part   a decoded sound
//   <id>-proxy.tavo-orvanel-4242-1a2b3c4d-9e8f7a6b.part.mov          a proxy
//   tavo-orvanel-mix-<UUID>.tavo-orvanel-4242-1a2b3c4d-9e8f7a6b.caf  an export's mix
//
// so that a later run can remove what a killed process left behind and never
// touch a file whose process still runs, here or on another machine sharing
// the folder. Only "no such process" counts as gone: a process we may not
// signal is alive, and so is this one. Thread: any.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace orv {

namespace OwnedFiles {

// Who writes a file: a process id on a machine.
struct Owner {
    std::int64_t pid = 0;
    std::string host;  // 8 lower-case hexadecimal digits (hostID)
    friend bool operator==(const Owner&, const Owner&) = default;
};

// This machine's id: 8 lower-case hexadecimal digits from its host name, the
// same for every run on it.
const std::string& hostID();
// This process on this machine.
Owner self();

// "<pid>-<host>", the owner as names carry it.
std::string text(const Owner& owner);
// text() read back: decimal digits without a leading zero naming a pid above
// 0 that fits a pid_t, "-", 8 lower-case hexadecimal digits; none otherwise.
std::optional<Owner> parse(std::string_view text);

// What kill(pid, 0) answers: 0 when the process may be signalled, else the
// errno (ESRCH, EPERM, ...). Tests pass their own; empty is the real call.
using SignalProbe = std::function<int(std::int64_t pid)>;

// True only when `pid` is above 0, is not this process, and the probe says
// "no such process" (ESRCH); any other answer counts as alive.
bool processIsGone(std::int64_t pid, const SignalProbe& probe = {});
// True when the owner ran on this machine and its process is gone.
bool isGone(const Owner& owner);

// `base` + ".tavo-orvanel-" + text(self()) + "-" + 8 random hexadecimal
// digits + `suffix`. The base is shortened on a UTF-8 character boundary so
// the whole name keeps within 255 bytes.
std::string name(std::string_view base, std::string_view suffix);
// The owner in a name of that form whose suffix is one or two extensions of
// lower-case letters and digits (".part", ".part.mov", ".caf") after a base of
// at least one byte; none for every other name.
std::optional<Owner> ownerOf(std::string_view name);

// Removes the regular files in `folder` whose name's owner is gone (never a
// link or a folder); failures are passed over. Gives how many were removed.
std::size_t removeLeftovers(const std::filesystem::path& folder);
// The same in the temporary folder (TMPDIR, else /tmp), in the support folder
// and in each of its subfolders, never in one a link leads to: for the
// editor's launch, off the main thread.
void removeLeftoversOfDeadRuns();
// Only `file`'s working files, those OwnedFile::beside named for it in its
// folder ("." + its name + the owner + a suffix), by the rule of
// removeLeftovers: what killed saves of that file left. Another file's
// working files are kept. Gives how many were removed.
std::size_t removeLeftoversOf(const std::filesystem::path& file);

}  // namespace OwnedFiles

// One file written aside, created exclusively (O_EXCL, never through a link)
// and open for writing; removed when dropped unless it was moved into place.
// Owned by one thread at a time.
class OwnedFile {
public:
    // folder / OwnedFiles::name(base, suffix), empty, with `mode` less the
    // umask. Throws std::system_error with the system's reason.
    OwnedFile(const std::filesystem::path& folder, std::string_view base, std::string_view suffix,
              unsigned mode = 0666);
    // The temporary of a file that will replace `target`: hidden in the
    // target's folder, "." + its name + the owner + ".part".
    static OwnedFile beside(const std::filesystem::path& target, unsigned mode = 0666);
    // The working file of `finished` in its folder: its name without the
    // extension + the owner + ".part" + its extension ("<id>-proxy.….part.mov").
    static OwnedFile workingFor(const std::filesystem::path& finished);
    // A job's file in the temporary folder, for this user only: `prefix` + a
    // new UUID + the owner + `suffix` ("tavo-orvanel-mix-<UUID>.….caf").
    static OwnedFile temporary(std::string_view prefix, std::string_view suffix);

    OwnedFile(OwnedFile&& other) noexcept;
    OwnedFile& operator=(OwnedFile&&) = delete;
    OwnedFile(const OwnedFile&) = delete;
    OwnedFile& operator=(const OwnedFile&) = delete;
    ~OwnedFile();

    const std::filesystem::path& path() const { return path_; }
    // Open for writing from creation until moveOver; -1 after.
    int descriptor() const { return descriptor_; }

    // Appends through the descriptor; flushes it to the disk. Throw std::system_error.
    void append(std::span<const std::byte> bytes);
    void append(std::string_view bytes);
    void sync();

    // Closes the file and renames it over `target`. Throws std::system_error;
    // the file is then still this object's, removed when it is dropped.
    void moveOver(const std::filesystem::path& target);

private:
    std::filesystem::path path_;
    int descriptor_ = -1;
    bool placed_ = false;
};

}  // namespace orv

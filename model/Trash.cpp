/*
 * Moves a file into the user's home Trash. It finds the Trash folder from XDG_DATA_HOME or HOME,
 * creates Trash, files and info as needed, then tries candidate names in turn. Each name is
 * reserved by exclusively creating its .trashinfo file, which records the escaped original path
 * and the deletion time. The file is then renamed into files, or copied and removed when it sits
 * on another file system. The info file is unlinked whenever the move of a reserved name does not
 * happen.
 */
#include "model/Trash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <system_error>

namespace orv::Trash {

namespace fs = std::filesystem;

namespace {

std::optional<fs::path> homeTrash() {
    // Relative values of XDG_DATA_HOME are invalid and ignored.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') return fs::path(xdg) / "Trash";
    // HOME is used only when XDG_DATA_HOME is unset, empty or relative; with neither absolute
    // there is no Trash.
    if (const char* home = std::getenv("HOME"); home && *home == '/') return fs::path(home) / ".local/share/Trash";
    return std::nullopt;
}

bool makeFolder(const fs::path& folder) {
    // An existing path counts only when it is a directory, so a plain file named Trash, files or
    // info makes the move fail.
    if (::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST) return fs::is_directory(folder);
    return false;
}

// The "Path=" value: the absolute path with every byte outside the URI
// unreserved set (and "/") percent-escaped.
std::string escapedPath(const std::string& path) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '_' || c == '.' || c == '~' || c == '/';
        if (plain) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            // Each escaped byte becomes its two hex digits, so a space (0x20) is written as "%20".
            out.push_back(digits[c >> 4]);
            out.push_back(digits[c & 0xF]);
        }
    }
    return out;
}

std::string deletionDate() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32];
    // Local time with no zone suffix; the 19 characters fit the 32-byte buffer.
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

bool writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // write may accept fewer bytes than asked, so the loop resumes at the first unwritten
        // byte; only EINTR is retried.
        const ssize_t count = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (count < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(count);
    }
    return true;
}

// A file on another file system cannot be renamed into the home Trash; copy it
// (regular files only) and remove the original.
bool copyAcross(const fs::path& source, const fs::path& destination) {
    std::error_code error;
    // symlink_status keeps a symlink or directory from being copied through; only a real regular
    // file is moved this way.
    if (!fs::is_regular_file(fs::symlink_status(source, error))) return false;
    if (!fs::copy_file(source, destination, fs::copy_options::none, error)) return false;
    // If the original cannot be removed, the copy is deleted so the file is not left in both
    // places.
    if (!fs::remove(source, error)) {
        fs::remove(destination, error);
        return false;
    }
    return true;
}

}  // namespace

bool moveToTrash(const fs::path& file) {
    std::error_code error;
    const fs::path source = fs::absolute(file, error);
    // symlink_status lets a dangling symlink still count as present and be trashed itself.
    if (error || !fs::exists(fs::symlink_status(source, error))) return false;
    const auto trash = homeTrash();
    if (!trash) return false;
    // Its error is ignored; makeFolder below decides whether the folders are usable.
    fs::create_directories(trash->parent_path(), error);
    const fs::path files = *trash / "files";
    const fs::path info = *trash / "info";
    if (!makeFolder(*trash) || !makeFolder(files) || !makeFolder(info)) return false;

    const std::string name = source.filename().string();
    const std::string stem = source.stem().string();
    const std::string extension = source.extension().string();
    const std::string contents =
        "[Trash Info]\nPath=" + escapedPath(source.string()) + "\nDeletionDate=" + deletionDate() + "\n";
    for (int attempt = 1; attempt < 10000; ++attempt) {
        // For "clip.mov" the names tried are "clip.mov", "clip.2.mov", "clip.3.mov" and so on, up
        // to 9999.
        const std::string candidate = attempt == 1 ? name : stem + "." + std::to_string(attempt) + extension;
        const fs::path infoFile = info / (candidate + ".trashinfo");
        const fs::path trashed = files / candidate;
        // The info file, made exclusively, reserves the name.
        const int fd = ::open(infoFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return false;
        }
        const bool written = writeAll(fd, contents);
        ::close(fd);
        if (!written) {
            ::unlink(infoFile.c_str());
            return false;
        }
        // A file already under files with this name but no info file blocks the name, so the
        // reservation is dropped and the next name is tried.
        if (fs::exists(fs::symlink_status(trashed, error))) {
            ::unlink(infoFile.c_str());
            continue;
        }
        if (::rename(source.c_str(), trashed.c_str()) == 0) return true;
        // EXDEV means source and Trash are on different file systems, where rename cannot work.
        if (errno == EXDEV && copyAcross(source, trashed)) return true;
        ::unlink(infoFile.c_str());
        return false;
    }
    return false;
}

}  // namespace orv::Trash

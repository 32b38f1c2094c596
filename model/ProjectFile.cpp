/*
 * Saves and loads project files and rewrites media paths relative to the project file's folder.
 * save fills in relativePath for each media item on a copy, hands that copy to the JSON encoder
 * through an atomic write, and returns it. load reads the whole file into one mapped buffer,
 * decodes it and checks the format tag. For media whose stored path is gone, load then tries the
 * project folder plus relativePath. Path handling is textual: components and joined standardise
 * paths without touching the file system, and only existsAt asks it anything.
 */
#include "model/ProjectFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <system_error>
#include <utility>
#include <vector>

#include "model/AtomicFile.h"
#include "model/ProjectJson.h"

namespace orv::ProjectFile {

namespace fs = std::filesystem;
using Code = ProjectFileError::Code;

namespace {

// Tags are compared only by this prefix; whatever follows it is not checked, on save or on load.
constexpr std::string_view acceptedTagPrefix = "tavo-orvanel-";

// Only the last component of the path goes into messages, between curly quotes.
std::string inQuotes(const fs::path& file) { return "“" + file.filename().string() + "”"; }

// Components of a standardised path; an absolute path starts with "/".
std::vector<std::string> components(std::string_view path) {
    std::vector<std::string> out;
    // The root is kept as its own "/" component, so joined can restore it and relative sees
    // absolute and relative paths differ from their first component on.
    const bool absolute = !path.empty() && path.front() == '/';
    if (absolute) out.emplace_back("/");
    // first marks where real names begin, so a ".." can never pop the root marker.
    const std::size_t first = out.size();
    std::size_t at = 0;
    while (at <= path.size()) {
        // Each pass takes the text up to the next "/" or the end and steps past that separator;
        // doubled, leading and trailing slashes give empty parts, which are skipped.
        std::size_t end = path.find('/', at);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view part = path.substr(at, end - at);
        at = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            // A ".." cancels the name before it; a ".." with nothing before it, or after another
            // "..", is kept, so "a/../../b" gives ["..", "b"].
            if (out.size() > first && out.back() != "..") {
                out.pop_back();
                continue;
            }
            // In an absolute path a ".." above the root is dropped, so "/../a" gives ["/", "a"].
            if (absolute) continue;  // nothing above the root
        }
        out.emplace_back(part);
    }
    return out;
}

std::string joined(const std::vector<std::string>& parts, std::size_t from = 0) {
    std::string out;
    for (std::size_t i = from; i < parts.size(); ++i) {
        // A "/" part restarts the text, so the result begins with a single "/" and the separator
        // check below never doubles it.
        if (parts[i] == "/") {
            out = "/";
            continue;
        }
        if (!out.empty() && out.back() != '/') out.push_back('/');
        out += parts[i];
    }
    return out;
}

// File system errors, such as a refused permission, read as "does not exist" because the
// error_code overload does not throw; an empty path is never looked up.
bool existsAt(const std::string& path) {
    if (path.empty()) return false;
    std::error_code error;
    return fs::exists(fs::path(path), error);
}

// The bytes of a file in one buffer. A project file can be tens of
// megabytes: the buffer is mapped with its pages populated in one go rather
// than faulted in page by page, and never zero-filled by hand.
class FileBytes {
public:
    // A constructed FileBytes owns one mapping of capacity_ bytes, of which the first size_ are
    // filled; allocate throws std::bad_alloc when the mapping fails.
    explicit FileBytes(std::size_t capacity) { allocate(capacity); }
    ~FileBytes() { release(); }
    // The moved-from object keeps its capacity but loses its pointer, so its destructor unmaps
    // nothing; this lets readAll return the buffer by value.
    FileBytes(FileBytes&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)), capacity_(other.capacity_), size_(other.size_) {}
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;
    FileBytes& operator=(FileBytes&&) = delete;

    char* end() { return data_ + size_; }
    std::size_t room() const { return capacity_ - size_; }
    // Doubles the mapping and copies the filled bytes across; after the swaps the temporary holds
    // the old mapping with its old capacity, so its destructor unmaps exactly that.
    void grow() {
        FileBytes larger(capacity_ * 2);
        std::memcpy(larger.data_, data_, size_);
        std::swap(data_, larger.data_);
        std::swap(capacity_, larger.capacity_);
    }
    void added(std::size_t count) { size_ += count; }
    std::string_view view() const { return {data_, size_}; }

private:
    void allocate(std::size_t capacity) {
        capacity_ = capacity;
        // An anonymous private mapping starts zeroed, and MAP_POPULATE asks the kernel to fault
        // its pages in at once; mmap refuses a length of 0, which readAll's extra byte avoids.
        void* mapped = ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        if (mapped == MAP_FAILED) throw std::bad_alloc();
        data_ = static_cast<char*>(mapped);
    }
    void release() {
        if (data_) ::munmap(data_, capacity_);
    }

    char* data_ = nullptr;
    std::size_t capacity_ = 0;
    std::size_t size_ = 0;
};

FileBytes readAll(const fs::path& file) {
    // ENOENT and ENOTDIR get the missing-file wording; any other errno is described with strerror.
    auto fail = [&](int error) -> ProjectFileError {
        if (error == ENOENT || error == ENOTDIR)
            return {Code::fileRead, "The file " + inQuotes(file) + " couldn’t be opened because there is no such file."};
        return {Code::fileRead, "The file " + inQuotes(file) + " couldn’t be opened: " + std::strerror(error) + "."};
    };
    // Non-blocking open so a FIFO at the path cannot hang the caller; it is refused below.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) throw fail(errno);
    struct stat info {};
    // A failed fstat leaves info zeroed, so it is reported as "isn't a regular file"; a folder
    // gets the EISDIR message, and FIFOs, sockets and devices the regular-file one.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const bool folder = S_ISDIR(info.st_mode);
        ::close(fd);
        if (folder) throw fail(EISDIR);
        throw ProjectFileError(Code::fileRead,
                               "The file " + inQuotes(file) + " couldn’t be opened because it isn’t a regular file.");
    }
    // The size is only a hint: the file may grow while it is read.
    FileBytes bytes(static_cast<std::size_t>(info.st_size) + 1);
    for (;;) {
        if (bytes.room() == 0) bytes.grow();
        const ssize_t count = ::read(fd, bytes.end(), bytes.room());
        if (count < 0) {
            // Interrupted or would-block reads are retried; bytes already read stay in the buffer.
            if (errno == EINTR || errno == EAGAIN) continue;
            const int error = errno;
            ::close(fd);
            throw fail(error);
        }
        // A read of 0 bytes marks the end of the file.
        if (count == 0) break;
        bytes.added(static_cast<std::size_t>(count));
    }
    ::close(fd);
    return bytes;
}

}  // namespace

// Example: "a//b/" gives components ["a", "b"] and then "a/b"; "../x/.." gives [".."] and then
// "..".
std::string standardized(std::string_view path) { return joined(components(path)); }

std::optional<std::string> relative(std::string_view path, std::string_view base) {
    const auto pathParts = components(path);
    const auto baseParts = components(base);
    if (pathParts.empty()) return std::nullopt;
    std::size_t shared = 0;
    while (shared < pathParts.size() && shared < baseParts.size() && pathParts[shared] == baseParts[shared]) ++shared;
    // Fewer than two shared components means at most the root is common, and the result is absent.
    // Example: "/home/u/media/x.mov" against "/home/u/proj" shares ["/", "home", "u"], adds one
    // ".." for "proj" and gives "../media/x.mov".
    if (shared < 2) return std::nullopt;
    std::vector<std::string> parts;
    for (std::size_t i = shared; i < baseParts.size(); ++i) parts.emplace_back("..");
    for (std::size_t i = shared; i < pathParts.size(); ++i) parts.push_back(pathParts[i]);
    return joined(parts);
}

Project withRelativePaths(const Project& project, const fs::path& file) {
    Project copy = project;
    // The folder is made absolute against the current directory and standardised, the same form
    // relative reduces both paths to.
    const std::string base = standardized(fs::absolute(file).parent_path().string());
    for (std::size_t i = 0; i < copy.media.size(); ++i) {
        auto relativePath = relative(copy.media[i].path, base);
        // mut is called only for items whose relativePath changes, including a change to absent
        // when the paths share only the root.
        if (copy.media[i].relativePath != relativePath) copy.media.mut(i).relativePath = std::move(relativePath);
    }
    return copy;
}

Project save(const Project& project, const fs::path& file) {
    // The copy, not the argument, is encoded and returned, so the caller holds the relativePath
    // values that are in the file.
    Project copy = withRelativePaths(project, file);
    auto encodingError = [&](const std::string& problem) {
        return ProjectFileError(Code::encoding, "The project couldn’t be saved as " + inQuotes(file) +
                                                    " because a value can’t be written (" + problem + ").");
    };
    // load refuses a foreign tag after decoding; the encoder checks the rest.
    if (!copy.format.starts_with(acceptedTagPrefix))
        throw encodingError("format: must begin with \"" + std::string(acceptedTagPrefix) + "\"");
    // The text goes to the temporary file as it is made. The encoder checks the
    // whole value before its first bytes, and the temporary file is created at
    // the first bytes, so an encoding failure writes nothing.
    try {
        AtomicFile::write(file, [&](const auto& append) { json::encodeText(copy, true, append); });
    } catch (const ProjectFileError& error) {
        // Encoder errors keep their text but are reported under the encoding code with the file
        // name; a std::system_error is taken as a failure to write the file.
        throw encodingError(error.what());
    } catch (const std::system_error& error) {
        throw ProjectFileError(Code::fileWrite, "The file " + inQuotes(file) + " couldn’t be saved: " +
                                                    error.code().message() + ".");
    }
    return copy;
}

Project load(const fs::path& file) {
    const FileBytes bytes = readAll(file);
    Project project;
    try {
        // A decoding failure of any code is reported as decoding, with the file name in front of
        // the decoder's message.
        project = json::decodeText<Project>(bytes.view());
    } catch (const ProjectFileError& error) {
        throw ProjectFileError(Code::decoding, "The file " + inQuotes(file) +
                                                   " couldn’t be read: " + error.what());
    }
    // The tag is checked only after a full decode, so a malformed file is a decoding error and
    // only a well-formed foreign project is corruptFile.
    if (!project.format.starts_with(acceptedTagPrefix))
        throw ProjectFileError(Code::corruptFile,
                               "The file " + inQuotes(file) + " couldn’t be opened because it isn’t in the correct format.");

    // Standardised the same way as the base in withRelativePaths, so joining undoes it:
    // "/home/u/proj" plus "../media/x.mov" gives "/home/u/media/x.mov".
    const std::string folder = standardized(fs::absolute(file).parent_path().string());
    for (std::size_t i = 0; i < project.media.size(); ++i) {
        const MediaItem& item = project.media[i];
        // Items whose stored path still exists, or that carry no relativePath, are left as read.
        if (existsAt(item.path) || !item.relativePath) continue;
        std::string candidate = standardized(folder + "/" + *item.relativePath);
        // The candidate replaces path only if it exists; otherwise the stale path stays, and
        // relativePath is never changed here.
        if (existsAt(candidate)) project.media.mut(i).path = std::move(candidate);
    }
    return project;
}

}  // namespace orv::ProjectFile

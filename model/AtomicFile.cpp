#include "model/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "model/OwnedFile.h"

namespace orv::AtomicFile {

namespace {

using Produce = std::function<void(const std::function<void(std::string_view)>&)>;

void writeProduced(const std::filesystem::path& file, const Produce& produce) {
    const auto target = std::filesystem::absolute(file);
    const auto folder = target.parent_path();
    // Created at the first bytes, so a producer that fails before writing
    // anything (a value that cannot be encoded) leaves no trace at all.
    std::optional<OwnedFile> temporary;
    auto open = [&] {
        if (temporary) return;
        OwnedFiles::removeLeftovers(folder);
        temporary.emplace(OwnedFile::beside(target));
        struct stat existing {};
        if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
            ::fchmod(temporary->descriptor(), existing.st_mode & 07777);
    };
    produce([&](std::string_view bytes) {
        open();
        temporary->append(bytes);
    });
    open();
    temporary->sync();
    temporary->moveOver(target);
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

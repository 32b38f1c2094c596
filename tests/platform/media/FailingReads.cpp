/*
 * Replaces read(2) for the whole test program with a version that can fail one chosen file. The
 * constructor records that file's device, inode and byte limit in shared atomics and then sets the
 * armed flag. While the flag is set, each read() call runs fstat on its descriptor; for the chosen
 * file only, it shortens the read at the limit or fails it with EIO and counts the failure. Every
 * other read goes on to the next read() the dynamic linker finds.
 */
#include "tests/platform/media/FailingReads.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <stdexcept>

namespace {

std::atomic<bool> armed = false;
std::atomic<dev_t> armedDevice = 0;
std::atomic<ino_t> armedInode = 0;
std::atomic<std::int64_t> failFrom = 0;
std::atomic<std::int64_t> failed = 0;

using ReadFunction = ssize_t (*)(int, void*, size_t);

ReadFunction realRead() {
    // RTLD_NEXT finds the read() that comes after this one in symbol lookup order; the static
    // resolves it once and reuses it.
    static const auto function = reinterpret_cast<ReadFunction>(dlsym(RTLD_NEXT, "read"));
    return function;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) ssize_t read(int fd, void* buffer, size_t count) {
    if (armed.load(std::memory_order_acquire)) {
        struct stat status {};
        if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_dev == armedDevice.load() &&
            status.st_ino == armedInode.load()) {
            const off_t offset = lseek(fd, 0, SEEK_CUR);
            const std::int64_t limit = failFrom.load();
            // Example with limit 100: at offset 90 with count 20 the read is cut to 10 bytes; a
            // later read at offset 100 fails with EIO.
            if (offset >= 0 && offset + static_cast<std::int64_t>(count) > limit) {
                if (offset >= limit) {
                    ++failed;
                    errno = EIO;
                    return -1;
                }
                count = static_cast<size_t>(limit - offset);  // what the disk still gave
            }
        }
    }
    return realRead()(fd, buffer, count);
}

FailingReads::FailingReads(const std::string& path, std::int64_t fromByte) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) throw std::runtime_error("no file " + path);
    if (!realRead()) throw std::runtime_error("read() cannot be replaced in this program");
    armedDevice = status.st_dev;
    armedInode = status.st_ino;
    failFrom = fromByte;
    failed = 0;
    // Stored last and with release, so a read() that sees armed as true through its acquire load
    // also sees the device, inode and limit set above.
    armed.store(true, std::memory_order_release);
}

FailingReads::~FailingReads() { armed.store(false, std::memory_order_release); }

std::int64_t FailingReads::failures() const { return failed.load(); }

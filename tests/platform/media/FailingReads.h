#pragma once
// Makes one file fail as a dying or unplugged disk does: while armed, every
// read(2) of that file (told by its device and inode, whoever opened it)
// that reaches a byte offset returns what lies before the offset and then
// -1 with EIO. Reads of every other file pass through untouched. Works by
// defining read() in the test program, ahead of the C library's.
// One armed file per process; arm it from the test's own thread.
#include <cstdint>
#include <string>

class FailingReads {
public:
    FailingReads(const std::string& path, std::int64_t fromByte);
    ~FailingReads();
    FailingReads(const FailingReads&) = delete;
    FailingReads& operator=(const FailingReads&) = delete;
    // Reads that failed since arming.
    std::int64_t failures() const;
};

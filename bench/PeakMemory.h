#pragma once
// This process's peak resident set, for benchmarks that measure memory in a
// child process of their own. VmHWM, not getrusage's ru_maxrss, which a
// spawned child inherits from the parent it was spawned from.
#include <cstdlib>
#include <fstream>
#include <string>

namespace orv::benchsupport {

// Kilobytes; 0 when /proc cannot be read.
inline long peakKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmHWM:")) return std::atol(line.c_str() + 6);
    return 0;
}

// Starts the peak over from the present resident set.
inline void resetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

}  // namespace orv::benchsupport

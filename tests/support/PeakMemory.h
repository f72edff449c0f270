#pragma once
// The process's peak resident memory, as the kernel counts it
// (/proc/self/status), for benchmarks that report what a task takes at most.
#include <charconv>
#include <cstring>
#include <fstream>
#include <string>

namespace kv::test {

// Megabytes of the peak (VmHWM) since the process started or the peak was
// last reset.
inline double peakMegabytes()
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("VmHWM:", 0) != 0) continue;
        const char* p = line.c_str() + std::strlen("VmHWM:");
        while (*p == ' ' || *p == '\t') ++p;
        long kb = 0;
        std::from_chars(p, line.c_str() + line.size(), kb);
        return kb / 1024.0;
    }
    return 0;
}

// Sets the peak to the memory resident now.
inline void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

}  // namespace kv::test

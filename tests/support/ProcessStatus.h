#pragma once
// A figure of the process's own status (/proc/self/status), for the
// benchmarks' memory counters.
#include <charconv>
#include <cstring>
#include <fstream>
#include <string>

namespace kv::test {

// Kilobytes of the status line starting with key ("VmRSS:", "VmHWM:"); 0 when none.
inline long statusKb(const char* key)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(key, 0) != 0) continue;
        const char* p = line.c_str() + std::strlen(key);
        while (*p == ' ' || *p == '\t') ++p;
        long kb = 0;
        std::from_chars(p, line.c_str() + line.size(), kb);
        return kb;
    }
    return 0;
}

}  // namespace kv::test

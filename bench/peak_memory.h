#pragma once

#include <cstdlib>
#include <fstream>
#include <string>

// The process's peak resident memory so far, in KiB (0 where the system
// does not tell).
inline long PeakResidentKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return 0;
}

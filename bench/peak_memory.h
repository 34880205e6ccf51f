#pragma once

#include <malloc.h>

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

// Gives freed memory back to the system and starts the peak afresh from
// what is resident now, so the next reading is the peak of what follows.
inline void RestartPeakResident() {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

#pragma once

// What a run of the field package benches took: the process's resident memory
// (Linux's /proc/self/status) and its processor time.

#include <ctime>
#include <fstream>
#include <malloc.h>
#include <string>
#include <string_view>

namespace orra::bench {

// A field of /proc/self/status in kB: "VmHWM:" the peak resident memory since
// the last resetPeak, "VmRSS:" what is resident now; -1 when absent.
inline long statusKilobytes(std::string_view field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with(field)) return std::stol(line.substr(field.size()));
    return -1;
}

// Freed memory back to the system, and the peak set to what is held now.
inline void resetPeak() {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

inline double processorSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

} // namespace orra::bench

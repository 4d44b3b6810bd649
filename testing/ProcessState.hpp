#pragma once

// What a test sees of another process through /proc.

#include <fstream>
#include <string>
#include <sys/types.h>

namespace orra::testing {

// True once the process is gone, or is a zombie nobody has reaped yet (the
// orphan of a killed parent may stay one where PID 1 does not reap).
inline bool processEnded(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    const std::size_t close = line.rfind(')');
    return close == std::string::npos || line.substr(close + 2, 1) == "Z";
}

} // namespace orra::testing

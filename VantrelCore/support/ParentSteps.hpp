#pragma once

// A path's ".." read as the system reads it: a ".." goes up from where the
// file system's links lead ("s/J/../x" with s/J a link to "real/inner" is
// "s/real/x"), never by taking away the name before it. The part of the path
// up to its last ".." is walked by the kernel (O_PATH, its real path read back
// from /proc/self/fd); the rest keeps its spelling. A path whose part up to
// the last ".." the system refuses (a link loop, a missing or unsearchable
// folder, a path too long) names no place: the system's error number is the
// answer then, so no caller reads it by its spelling and names another file.
// Header only, for the launcher that links no engine.

#include "VantrelCore/support/Descriptor.hpp"

#include <cerrno>
#include <climits>
#include <filesystem>
#include <string>
#include <system_error>
#include <variant>

#include <fcntl.h>

namespace vantrel::ParentSteps {

// Where the kernel's walk of `folder` (a path ending in "..") leads, or the
// system's error number where it refuses it.
inline std::variant<std::filesystem::path, int> followedBySystem(const std::filesystem::path& folder) {
    if (folder.native().size() >= PATH_MAX) return ENAMETOOLONG;
    const Descriptor opened(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (opened.get() < 0) return errno;
    std::error_code error;
    std::filesystem::path reached = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(opened.get()), error);
    if (error) reached = std::filesystem::canonical(folder, error); // no /proc: the library's own walk
    if (error) return error.value();
    return reached;
}

// `absolute` (an absolute path) with its ".." steps taken as the system takes
// them and in its normal form; or the system's error number when the part up
// to its last ".." cannot be followed.
inline std::variant<std::filesystem::path, int> resolved(const std::filesystem::path& absolute) {
    std::filesystem::path climbed, rest;
    for (const auto& part : absolute) {
        if (part == "..") {
            climbed /= rest;
            climbed /= part;
            rest.clear();
        } else {
            rest /= part;
        }
    }
    if (climbed.empty()) return absolute.lexically_normal();
    std::variant<std::filesystem::path, int> followed = followedBySystem(climbed);
    if (const int* refused = std::get_if<int>(&followed)) return *refused;
    return (std::get<std::filesystem::path>(followed) / rest).lexically_normal();
}

} // namespace vantrel::ParentSteps

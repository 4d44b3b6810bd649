#pragma once

// The browser-hosted workspace's recent projects: "recent-projects.json" in
// the web shell's data folder, a compact JSON array of paths, newest first,
// without duplicates, at most five. Separate from the native workspace's list.

#include <filesystem>
#include <string>
#include <vector>

namespace orra::RecentProjects {

std::filesystem::path location();

// The stored list; a missing or unreadable file, or one that is not an array
// of strings, reads as empty.
std::vector<std::string> load();

// Puts the path in front, drops its older entry and keeps five; written
// atomically, so a failed write leaves the old list. Throws on failure.
void add(const std::string& path);

} // namespace orra::RecentProjects

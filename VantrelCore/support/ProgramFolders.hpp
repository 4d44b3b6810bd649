#pragma once

// Where a program of ours finds what was installed with it, by one relative
// rule from its own file (the kernel's link to it, never PATH, the working
// folder or a path compiled in): helper programs beside it, resources in
// "../share/orra-studio" from its folder. An installed copy has them at
// <prefix>/bin and <prefix>/share/orra-studio; the build tree lays out the
// same (<build>/<folder>/<program>, <build>/share/orra-studio). So a copy
// never runs what a moved or removed tree left, or what another account put
// where that tree once was.

#include <filesystem>
#include <optional>

namespace vantrel::ProgramFolders {

// The folder of the running program's file; nothing when the kernel does
// not say.
std::optional<std::filesystem::path> programFolder();

// "<program folder>/../share/orra-studio", whether it exists or not.
std::optional<std::filesystem::path> resourcesFolder();

} // namespace vantrel::ProgramFolders

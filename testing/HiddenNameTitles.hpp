#pragma once

// Titles and names that begin with what would hide a file ("." first) or
// show it blank-looking, each behind a blank or an invisible character too:
// every road that proposes a file name is run with each of them.

#include <string>
#include <vector>

namespace orra::testing {

inline const std::vector<std::string> kHiddenNameTitles = {
    ".NET developer survey", "..", ".", "...", ". . .", " .hidden", "\t.tab", "\u200F.x", "\uFEFF.bashrc",
    "\u202E.exe", "\u200B. .", ".\u00E9t\u00E9", ".csv",
};

} // namespace orra::testing

#pragma once

// Helpers the bridge services share. So far: staging CSV text as a file the
// web application can import.

#include <filesystem>
#include <string>
#include <string_view>

namespace orra::OrraBridgeSupport {

// Writes the text atomically as "vantrel_<prefix>_<milliseconds>.csv" in the
// bridge's private temporary folder and returns its path. The prefix is
// lower-cased and keeps only letters, numbers and "_", at most 72 of them.
std::filesystem::path writeTempCSV(std::string_view prefix, std::string_view contents);

// The name part made of the prefix by the rule above.
std::string cleanedPrefix(std::string_view prefix);

} // namespace orra::OrraBridgeSupport

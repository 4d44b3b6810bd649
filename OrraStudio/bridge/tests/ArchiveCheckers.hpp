#pragma once

// Standard ZIP tools' view of an archive: `unzip -t` and Python's zipfile.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace orra::testing {

// The output of a shell command, or "exit <n>" appended on failure.
inline std::string commandOutput(const std::string& command) {
    std::string output;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return "popen failed";
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    const int status = ::pclose(pipe);
    if (status != 0) output += "exit " + std::to_string(status);
    return output;
}

// "name:size:crc-ok" lines from Python's zipfile after testzip().
inline std::string pythonZipListing(const std::filesystem::path& archive) {
    return commandOutput("/usr/bin/python3 -c \"import sys, zipfile\n"
                         "z = zipfile.ZipFile(sys.argv[1])\n"
                         "assert z.testzip() is None\n"
                         "for i in z.infolist(): print(i.filename + ':' + str(len(z.read(i))) + ':' + str(i.flag_bits))\" '" +
                         archive.string() + "'");
}

inline bool unzipTestPasses(const std::filesystem::path& archive) {
    return commandOutput("unzip -tq '" + archive.string() + "'").find("No errors detected") != std::string::npos;
}

} // namespace orra::testing

// Any bytes through the field package bridge's reading (the engine's
// directory, every member read), then a rewrite of what it read by the
// bridge's writer: members read back must be the members written. The
// archive reader's and the shell's errors are correct answers; a crash, a
// sanitizer report or any other exception is a finding.
#include "OrraStudio/bridge/core/OrraStoredZip.hpp"
#include "OrraStudio/bridge/core/OrraV6ShellError.hpp"

#include "VantrelCore/import/ZipArchiveReader.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using vantrel::ZipArchiveReader;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        ZipArchiveReader::Directory directory(bytes);
        std::vector<std::pair<std::string, std::string>> members;
        for (const auto& entry : directory.entries()) members.emplace_back(entry.name, directory.data(entry));
        if (members.empty() || std::any_of(members.begin(), members.end(), [](const auto& m) { return m.first.empty(); }))
            return 0;
        std::vector<orra::OrraStoredZip::Member> again;
        for (const auto& [name, content] : members) again.push_back({name, content});
        const std::string archive = orra::OrraStoredZip::archive(again);
        ZipArchiveReader::Directory back(archive);
        if (back.entries().size() != members.size()) __builtin_trap();
        for (std::size_t i = 0; i < members.size(); ++i)
            if (back.entries()[i].name != members[i].first || back.data(back.entries()[i]) != members[i].second)
                __builtin_trap();
    } catch (const ZipArchiveReader::ZipError&) {
    } catch (const orra::OrraV6ShellError&) {
    }
    return 0;
}

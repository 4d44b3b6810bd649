// Any bytes through the field package bridge's stored-ZIP reader, then a
// rewrite of what it read: members read back must be the members written.
// The shell's error is a correct answer; a crash, a sanitizer report or any
// other exception is a finding.
#include "OrraStudio/bridge/core/OrraStoredZip.hpp"
#include "OrraStudio/bridge/core/OrraV6ShellError.hpp"

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        const auto members = orra::OrraStoredZip::entries(bytes);
        std::vector<orra::OrraStoredZip::Member> again;
        for (const auto& member : members) {
            if (member.bytes.data() < bytes.data() || member.bytes.data() + member.bytes.size() > bytes.data() + size)
                __builtin_trap();
            again.push_back({member.name, member.bytes});
        }
        if (again.empty() || std::any_of(again.begin(), again.end(), [](const auto& m) { return m.name.empty(); }))
            return 0;
        const std::string archive = orra::OrraStoredZip::archive(again);
        const auto back = orra::OrraStoredZip::entries(archive);
        if (back.size() != members.size()) __builtin_trap();
        for (std::size_t i = 0; i < back.size(); ++i)
            if (back[i].name != members[i].name || back[i].bytes != members[i].bytes) __builtin_trap();
    } catch (const orra::OrraV6ShellError&) {
    }
    return 0;
}

// Any bytes through both ZIP readers: the strict central-directory walk with
// every entry's data, name sanitising, and the lenient local-header scan. A
// ZipError is a correct answer; a crash, a sanitizer report, any other
// exception or runaway memory is a finding.
#include "VantrelCore/import/ZipArchiveReader.hpp"
#include "VantrelCore/import/ZipStore.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string firstName = "manifest.json";
    try {
        const auto entries = vantrel::ZipArchiveReader::centralDirectoryEntries(bytes);
        if (!entries.empty()) firstName = entries.front().name;
        for (const auto& entry : entries) {
            if (auto path = vantrel::ZipArchiveReader::sanitizedPath(entry.name)) {
                if (path->empty() || path->front() == '/' || path->find('\0') != std::string::npos) __builtin_trap();
            }
            try {
                const std::string out = vantrel::ZipArchiveReader::entryData(entry, bytes);
                if (entry.method == 8 && entry.uncompressedSize != 0 &&
                    static_cast<std::int64_t>(out.size()) != entry.uncompressedSize)
                    __builtin_trap();
            } catch (const vantrel::ZipArchiveReader::ZipError&) {
            }
        }
    } catch (const vantrel::ZipArchiveReader::ZipError&) {
    }
    (void)vantrel::ZipStore::extract(bytes, firstName);
    (void)vantrel::ZipStore::extract(bytes, "manifest.json");
    return 0;
}

// Any bytes through the ZIP reader: the central-directory walk with every
// entry's data and name sanitising, and the lookup by name of the directory
// read once. A ZipError is a correct answer; a crash, a sanitizer report, any
// other exception or runaway memory is a finding.
#include "VantrelCore/import/ZipArchiveReader.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        const auto entries = vantrel::ZipArchiveReader::centralDirectoryEntries(bytes);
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
        vantrel::ZipArchiveReader::Directory directory(bytes);
        for (const auto& entry : directory.entries())
            if (directory.find(entry.name) == nullptr || directory.find(entry.name)->name != entry.name) __builtin_trap();
        if (const auto* manifest = directory.find("manifest.json")) (void)directory.data(*manifest);
    } catch (const vantrel::ZipArchiveReader::ZipError&) {
    }
    return 0;
}

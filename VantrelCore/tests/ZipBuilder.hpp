#pragma once

// Small ZIP archives written in memory for tests: stored entries with their
// CRC-32, and the lies hostile archives tell (a declared size, a checksum, a
// directory record that reuses another entry's bytes, Unix file modes).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::testing {

struct ZipEntry {
    std::string name;
    std::string data;                           // stored as it is (method 0 unless `method` says otherwise)
    std::uint16_t method = 0;
    std::optional<std::uint32_t> declaredSize;  // the uncompressed size written, else the data's size
    std::optional<std::uint32_t> crc;           // the checksum written, else the data's
    std::optional<std::size_t> sameBytesAs;     // a directory record for the bytes of that earlier entry
    std::uint32_t unixMode = 0100644;
};

inline std::uint32_t crc32Of(const std::string& data) {
    std::uint32_t crc = 0xFFFFFFFF;
    for (unsigned char byte : data) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline std::string zipArchive(const std::vector<ZipEntry>& entries) {
    auto put = [](std::string& out, std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    std::string body, directory;
    std::vector<std::uint32_t> offsets;
    for (const ZipEntry& e : entries) {
        const std::uint32_t crc = e.crc.value_or(crc32Of(e.data));
        const auto compressed = static_cast<std::uint32_t>(e.data.size());
        const std::uint32_t size = e.declaredSize.value_or(compressed);
        const auto nameLength = static_cast<std::uint32_t>(e.name.size());
        std::uint32_t offset;
        if (e.sameBytesAs) {
            offset = offsets.at(*e.sameBytesAs);
        } else {
            offset = static_cast<std::uint32_t>(body.size());
            put(body, 0x04034B50, 4);
            put(body, 20, 2);
            put(body, 0, 2);
            put(body, e.method, 2);
            put(body, 0, 4);
            put(body, crc, 4);
            put(body, compressed, 4);
            put(body, size, 4);
            put(body, nameLength, 2);
            put(body, 0, 2);
            body += e.name + e.data;
        }
        offsets.push_back(offset);
        put(directory, 0x02014B50, 4);
        put(directory, 0x031E, 2); // made by Unix
        put(directory, 20, 2);
        put(directory, 0, 2);
        put(directory, e.method, 2);
        put(directory, 0, 4);
        put(directory, crc, 4);
        put(directory, compressed, 4);
        put(directory, size, 4);
        put(directory, nameLength, 2);
        put(directory, 0, 2);
        put(directory, 0, 2);
        put(directory, 0, 2);
        put(directory, 0, 2);
        put(directory, e.unixMode << 16, 4);
        put(directory, offset, 4);
        directory += e.name;
    }
    std::string end;
    put(end, 0x06054B50, 4);
    put(end, 0, 4);
    put(end, static_cast<std::uint32_t>(entries.size()), 2);
    put(end, static_cast<std::uint32_t>(entries.size()), 2);
    put(end, static_cast<std::uint32_t>(directory.size()), 4);
    put(end, static_cast<std::uint32_t>(body.size()), 4);
    put(end, 0, 2);
    return body + directory + end;
}

} // namespace vantrel::testing

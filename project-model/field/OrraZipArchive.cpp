#include "project-model/field/OrraZipArchive.hpp"

#include "project-model/field/StoredZipWriter.hpp"

#include <zlib.h>

#include <algorithm>

namespace orra::OrraZipArchive {

std::uint32_t crc32(std::string_view data, std::uint32_t before) {
    uLong crc = before;
    while (!data.empty()) {
        const auto piece = static_cast<uInt>(std::min<std::size_t>(data.size(), 1u << 30));
        crc = ::crc32(crc, reinterpret_cast<const Bytef*>(data.data()), piece);
        data.remove_prefix(piece);
    }
    return static_cast<std::uint32_t>(crc);
}

std::optional<std::string> packStored(const std::vector<Entry>& entries, std::uint16_t flags) {
    // Nothing is read when the whole cannot fit.
    if (!fitsStored(entries)) return std::nullopt;
    StoredZipString out;
    StoredZipWriter writer(out, flags);
    for (const Entry& entry : entries) {
        if (!writer.add(entry)) return std::nullopt;
    }
    if (!writer.finish()) return std::nullopt;
    return std::move(out.bytes);
}

} // namespace orra::OrraZipArchive

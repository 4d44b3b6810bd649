// Any bytes through the text decoder and the whole delimited-text import. A
// user-facing error is a correct answer; a crash, a sanitizer report or any
// other exception is a finding. The text is also parsed in small chunks on the
// thread pool, which must give exactly the one-thread parse (or its error).
#include "VantrelCore/import/CSVImporter.hpp"
#include "VantrelCore/import/CSVParser.hpp"
#include "VantrelCore/support/TextEncoding.hpp"
#include "VantrelCore/support/UserFacingError.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace {

// The parse of `text`, or the message of the error it gives.
template <typename Parse> std::pair<std::optional<vantrel::CSVParseResult>, std::string> outcome(Parse parse) {
    try {
        return {parse(), {}};
    } catch (const vantrel::UserFacingError& error) {
        return {std::nullopt, error.what()};
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    std::optional<std::string> text = vantrel::TextEncoding::decodeToUTF8(std::move(bytes));
    if (!text) return 0;
    const std::size_t chunkBytes = 1 + (size == 0 ? 0 : data[0] % 48);
    auto chunked = outcome([&] { return vantrel::CSVParser::parse(*text, chunkBytes); });
    auto single = outcome([&] { return vantrel::CSVParser::parseOnOneThread(*text); });
    if (chunked != single) __builtin_trap();
    try {
        vantrel::ImportedDataset dataset = vantrel::CSVImporter::importCSV("fuzz.csv", std::move(*text));
        for (vantrel::RowView row : dataset.rows)
            if (row.size() != dataset.headers.size()) __builtin_trap();
    } catch (const vantrel::UserFacingError&) {
    }
    return 0;
}

// Any bytes through the text decoder and the delimited-text parse, cut into
// record-aligned chunks, which must give exactly the one-pass parse (or its
// error). A user-facing error is a correct answer; a crash, a sanitizer report,
// any other exception or a difference between the two parses is a finding.
//
// The input's first two bytes choose the chunk size (little-endian, taken
// modulo the text's length, so that every text longer than a byte is cut);
// the rest is the file. Each input costs two parses and nothing else, so the
// fuzzer runs fast enough to grow long inputs with many chunk boundaries.
#include "VantrelCore/import/CSVParser.hpp"
#include "VantrelCore/support/TextEncoding.hpp"
#include "VantrelCore/support/ThreadPool.hpp"
#include "VantrelCore/support/UserFacingError.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace {

// The parse, or the message of the error it gives.
template <typename Parse> std::pair<std::optional<vantrel::CSVParseResult>, std::string> outcome(Parse parse) {
    try {
        return {parse(), {}};
    } catch (const vantrel::UserFacingError& error) {
        return {std::nullopt, error.what()};
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const std::size_t chunkChoice = data[0] | std::size_t{data[1]} << 8;
    std::optional<std::string> text =
        vantrel::TextEncoding::decodeToUTF8(std::string(reinterpret_cast<const char*>(data) + 2, size - 2));
    if (!text || text->empty()) return 0;
    const std::size_t chunkBytes = 1 + chunkChoice % std::max<std::size_t>(text->size() - 1, 1);

    // The chunks' work is the same on one thread; the pool's threads would
    // only add wake-ups and make coverage vary from run to run.
    vantrel::ThreadPool::ScopedSequential sequential;
    auto chunked = outcome([&] { return vantrel::CSVParser::parse(*text, chunkBytes); });
    auto whole = outcome([&] { return vantrel::CSVParser::parseOnOneThread(std::move(*text)); });
    if (chunked != whole) __builtin_trap();
    if (whole.first)
        for (vantrel::RowView row : whole.first->rows)
            if (row.size() != whole.first->headers.size()) __builtin_trap();
    return 0;
}

// Any bytes as request lines through pellix's request loop and every
// operation: each non-empty line must get exactly one reply line that reads
// back as a reply. A crash, a sanitizer report or an escaped exception is a
// finding.
#include "pellix/loop/RequestLoop.hpp"
#include "pellix/media/LinkedMediaServices.hpp"
#include "pellix/media/LinkedPdfTextService.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static pellix::Operations operations(
        [] { return std::unique_ptr<pellix::PdfTextService>(std::make_unique<pellix::LinkedPdfTextService>()); },
        [] { return std::unique_ptr<pellix::MediaServices>(std::make_unique<pellix::LinkedMediaServices>()); });
    static pellix::RequestLoop loop(operations);
    std::string_view input(reinterpret_cast<const char*>(data), size);
    while (!input.empty()) {
        const std::size_t lineFeed = input.find('\n');
        std::string_view line = input.substr(0, lineFeed);
        input.remove_prefix(lineFeed == std::string_view::npos ? input.size() : lineFeed + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::optional<std::string> reply = loop.answer(line);
        if (line.empty()) {
            if (reply) __builtin_trap();
            continue;
        }
        if (!reply || reply->find('\n') != reply->size() - 1) __builtin_trap();
        if (!pellix::decodeResponse(std::string_view(*reply).substr(0, reply->size() - 1))) __builtin_trap();
    }
    return 0;
}

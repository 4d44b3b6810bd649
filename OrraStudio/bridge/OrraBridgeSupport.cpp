#include "OrraStudio/bridge/OrraBridgeSupport.hpp"

#include "OrraStudio/bridge/BridgeTempFolder.hpp"

#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/Text.hpp"

#include <chrono>

namespace orra::OrraBridgeSupport {

std::string cleanedPrefix(std::string_view prefix) {
    const std::string lower = vantrel::text::lowercased(prefix);
    std::string cleaned;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < lower.size() && kept < 72;) {
        const char32_t c = vantrel::text::decodeUTF8(lower, i);
        if (c == U'_' || vantrel::text::isLetter(c) || vantrel::text::isNumber(c)) {
            vantrel::text::appendUTF8(cleaned, c);
            ++kept;
        }
    }
    return cleaned;
}

std::filesystem::path writeTempCSV(std::string_view prefix, std::string_view contents) {
    using namespace std::chrono;
    const auto milliseconds = duration_cast<std::chrono::milliseconds>(system_clock::now().time_since_epoch()).count();
    const std::filesystem::path file =
        BridgeTempFolder::path() / ("vantrel_" + cleanedPrefix(prefix) + "_" + std::to_string(milliseconds) + ".csv");
    vantrel::Files::writeAtomically(file, contents);
    return file;
}

} // namespace orra::OrraBridgeSupport

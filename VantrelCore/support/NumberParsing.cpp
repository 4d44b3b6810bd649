#include "VantrelCore/support/NumberParsing.hpp"

#include "VantrelCore/support/Text.hpp"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>

namespace vantrel {
namespace {

locale_t cLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return locale;
}

} // namespace

std::optional<double> parseNumber(std::string_view text) {
    std::string_view t = text::trimmedView(text);
    if (t.empty()) return std::nullopt;
    // Every text strtod accepts starts with a sign, a digit, a point or the
    // first letter of "inf"/"nan"; most words are refused here without a copy.
    switch (t.front()) {
    case '+': case '-': case '.': case 'i': case 'I': case 'n': case 'N':
    case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8': case '9':
        break;
    default:
        return std::nullopt;
    }
    // strtod needs a terminated string; cells are short, so use the stack when we can.
    char stackBuffer[64];
    std::string heapBuffer;
    const char* begin;
    if (t.size() < sizeof stackBuffer) {
        std::memcpy(stackBuffer, t.data(), t.size());
        stackBuffer[t.size()] = '\0';
        begin = stackBuffer;
    } else {
        heapBuffer.assign(t);
        begin = heapBuffer.c_str();
    }
    char* end = nullptr;
    double value = strtod_l(begin, &end, cLocale());
    if (end != begin + t.size() || std::isnan(value)) return std::nullopt;
    return value;
}

} // namespace vantrel

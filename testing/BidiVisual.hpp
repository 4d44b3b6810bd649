#pragma once

// A line of text as a reader sees it: the Unicode bidi algorithm's visual
// order (ICU's) under the first-strong paragraph rule a text editor applies,
// with the direction controls removed. Tests check with it that a label never
// reorders the figures beside it.

#include <unicode/ubidi.h>
#include <unicode/unistr.h>

#include <string>
#include <vector>

namespace orra::testing {

inline std::string bidiVisual(const std::string& line) {
    const icu::UnicodeString logical = icu::UnicodeString::fromUTF8(line);
    UErrorCode status = U_ZERO_ERROR;
    UBiDi* bidi = ubidi_openSized(logical.length(), 0, &status);
    ubidi_setPara(bidi, logical.getBuffer(), logical.length(), UBIDI_DEFAULT_LTR, nullptr, &status);
    std::vector<UChar> out(static_cast<std::size_t>(logical.length()) * 2 + 8);
    const int32_t length = ubidi_writeReordered(bidi, out.data(), static_cast<int32_t>(out.size()),
                                                UBIDI_DO_MIRRORING | UBIDI_REMOVE_BIDI_CONTROLS, &status);
    ubidi_close(bidi);
    if (U_FAILURE(status)) return "<bidi failed: " + std::string(u_errorName(status)) + ">";
    std::string utf8;
    icu::UnicodeString(out.data(), length).toUTF8String(utf8);
    return utf8;
}

} // namespace orra::testing

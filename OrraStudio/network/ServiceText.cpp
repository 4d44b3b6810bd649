#include "OrraStudio/network/ServiceText.hpp"

#include "VantrelCore/support/Text.hpp"

namespace orra::ServiceText {

namespace {

enum class Breaks { blank, kept };

bool isLineBreak(char32_t c) { return c == U'\n' || c == U'\r' || c == U'\u2028' || c == U'\u2029'; }

std::string cleaned(std::string_view text, Breaks breaks, const NetworkFailure::Secrets& secrets) {
    // Escape sequences go whole, every other control but line breaks and tabs too.
    const std::string plain = vantrel::text::withoutControls(text, {.lineBreaksAndTabs = true});
    std::string out;
    out.reserve(plain.size());
    bool afterBreak = false; // one line: a line break seen, its blank not yet written
    for (std::size_t at = 0; at < plain.size();) {
        const char32_t c = vantrel::text::decodeUTF8(plain, at);
        if (vantrel::text::isInvisible(c)) continue;
        if (isLineBreak(c)) {
            if (breaks == Breaks::kept) {
                if (!(c == U'\r' && at < plain.size() && plain[at] == '\n')) out += '\n';
            } else {
                while (!out.empty() && out.back() == ' ') out.pop_back();
                afterBreak = true;
            }
            continue;
        }
        if (c == U'\t' || c == U' ') {
            if (!afterBreak) out += ' ';
            continue;
        }
        if (afterBreak && !out.empty()) out += ' ';
        afterBreak = false;
        vantrel::text::appendUTF8(out, c);
    }
    return NetworkFailure::withoutSecrets(out, secrets, kSecretRun);
}

} // namespace

std::string line(std::string_view text, const NetworkFailure::Secrets& secrets) {
    return cleaned(text, Breaks::blank, secrets);
}

std::string paragraphs(std::string_view text, const NetworkFailure::Secrets& secrets) {
    return cleaned(text, Breaks::kept, secrets);
}

} // namespace orra::ServiceText

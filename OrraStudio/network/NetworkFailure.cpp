/*
 * Builds the user-facing sentences for failed requests to a service, and removes secrets from any
 * reply text they quote. withoutSecrets looks for each secret in several encodings (raw,
 * percent-encoded, JSON-escaped) and replaces each matched run with kHidden. quotedReply picks a
 * message out of a JSON error body, and quotedText cleans, masks and cuts it to a length. The
 * sentence builders start from subject, which is the service name with the URL's host and port.
 */
#include "OrraStudio/network/NetworkFailure.hpp"
#include "OrraStudio/network/ServiceText.hpp"

#include "VantrelCore/support/Text.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>

namespace orra::NetworkFailure {

namespace {

// Code points of a quoted reply that are kept.
constexpr std::size_t kQuotedCharacters = 400;

bool isUnreserved(unsigned char c) { return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~'; }

// Every byte outside the unreserved set becomes %XX, so "a b/" gives "a%20b%2F" with upper digits
// and "a%20b%2f" with lower.
std::string percentEncoded(std::string_view secret, const char* digits) {
    std::string out;
    for (const char byte : secret) {
        const auto c = static_cast<unsigned char>(byte);
        if (isUnreserved(c)) {
            out += byte;
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

// As a JSON string's content: the usual escapes (with "/" escaped or not),
// or every character that is not a letter or digit as \u escapes.
std::string jsonEscaped(std::string_view secret, bool slash, const char* digits, bool everything) {
    std::string out;
    auto unicode = [&](char32_t unit) {
        out += "\\u";
        for (int shift = 12; shift >= 0; shift -= 4) out += digits[(unit >> shift) & 15];
    };
    for (std::size_t at = 0; at < secret.size();) {
        const std::size_t start = at;
        const char32_t c = vantrel::text::decodeUTF8(secret, at);
        if (everything && !(c < 0x80 && std::isalnum(static_cast<unsigned char>(c)))) {
            if (c >= 0x10000) {
                unicode(0xD800 + ((c - 0x10000) >> 10));
                unicode(0xDC00 + ((c - 0x10000) & 0x3FF));
            } else {
                unicode(c);
            }
        } else if (c == '"' || c == '\\' || (slash && c == '/')) {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            unicode(c);
        } else {
            // Any other code point is copied as its original UTF-8 bytes.
            out.append(secret, start, at - start);
        }
    }
    return out;
}

// Every form in which a reply may quote the secret.
std::vector<std::string> formsOf(std::string_view secret) {
    // Duplicates are dropped: an all-alphanumeric secret such as "abc123" is the same in all seven
    // forms and is searched once.
    std::vector<std::string> forms = {std::string(secret),
                                      percentEncoded(secret, "0123456789ABCDEF"),
                                      percentEncoded(secret, "0123456789abcdef"),
                                      jsonEscaped(secret, true, "0123456789abcdef", false),
                                      jsonEscaped(secret, false, "0123456789abcdef", false),
                                      jsonEscaped(secret, false, "0123456789abcdef", true),
                                      jsonEscaped(secret, false, "0123456789ABCDEF", true)};
    std::sort(forms.begin(), forms.end());
    forms.erase(std::unique(forms.begin(), forms.end()), forms.end());
    return forms;
}

// Marks in `hidden` every byte of `text` inside a run of at least `least`
// bytes that is also a run of `form` (the longest common runs, by the table
// of common suffixes, one row at a time).
void markRuns(std::string_view text, std::string_view form, std::size_t least, std::vector<bool>& hidden) {
    // current[j] is the length of the common run ending at text[i-1] and form[j-1]; keeping only
    // two rows takes memory of the form's length, and time of text length times form length.
    std::vector<std::size_t> previous(form.size() + 1, 0), current(form.size() + 1, 0);
    for (std::size_t i = 1; i <= text.size(); ++i) {
        std::size_t longest = 0;
        for (std::size_t j = 1; j <= form.size(); ++j) {
            current[j] = text[i - 1] == form[j - 1] ? previous[j - 1] + 1 : 0;
            longest = std::max(longest, current[j]);
        }
        // Any run of at least `least` bytes ending at i lies inside the longest one, so marking
        // that one is enough.
        if (longest >= least)
            for (std::size_t k = i - longest; k < i; ++k) hidden[k] = true;
        std::swap(previous, current);
    }
}

// The margin quotedText adds before its cut.
std::size_t longestForm(const Secrets& secrets) {
    std::size_t longest = 0;
    for (const std::string& secret : secrets)
        for (const std::string& form : formsOf(secret)) longest = std::max(longest, form.size());
    return longest;
}

} // namespace

std::string withoutSecrets(std::string_view text, const Secrets& secrets, std::size_t run) {
    std::vector<bool> hidden(text.size(), false);
    bool any = false;
    for (const std::string& secret : secrets) {
        if (secret.empty()) continue;
        // A secret of at most `run` code points is short and is hidden only where it appears
        // whole.
        const bool isShort = vantrel::text::firstCodePoints(secret, run).size() == secret.size();
        for (const std::string& form : formsOf(secret)) {
            // A short secret counts only whole; a longer one by any run of `run` characters of it.
            const std::size_t least = isShort ? form.size() : vantrel::text::firstCodePoints(form, run).size();
            markRuns(text, form, least, hidden);
        }
    }
    for (const bool mark : hidden) any = any || mark;
    // With nothing marked, the text comes back unchanged.
    if (!any) return std::string(text);
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        if (!hidden[at]) {
            out += text[at++];
            continue;
        }
        // The whole run, widened to whole characters.
        const auto continues = [&](std::size_t i) { return (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80; };
        std::size_t start = at;
        while (start > 0 && continues(start)) --start;
        // Bytes of the same character already copied are taken back, so a partly matched character
        // is hidden whole.
        out.resize(out.size() - (at - start));
        std::size_t end = at;
        while (end < text.size() && (hidden[end] || continues(end))) ++end;
        out += kHidden;
        at = end;
    }
    return out;
}

std::string address(const QUrl& url) {
    QString host = url.host();
    if (host.contains(QLatin1Char(':'))) host = QLatin1Char('[') + host + QLatin1Char(']'); // IPv6
    if (url.port() != -1) host += QLatin1Char(':') + QString::number(url.port());
    return host.toStdString();
}

std::string subject(std::string_view service, const QUrl& url) {
    return "The " + std::string(service) + " at " + address(url);
}

std::string transportSentence(std::string_view service, const QUrl& url, QNetworkReply::NetworkError error,
                              const QString& reason, int timeoutMilliseconds, const Secrets& secrets) {
    const std::string who = subject(service, url);
    // Trailing dots and spaces are removed so the sentence can add its own full stop.
    std::string text = withoutSecrets(ServiceText::line(reason.toStdString()), secrets);
    while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.pop_back();
    switch (error) {
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::TimeoutError:
        // Seconds are rounded up: 1500 ms reads as 2 s. An abort also reads as no answer in time.
        return who + " did not answer within " + std::to_string((timeoutMilliseconds + 999) / 1000) + " s.";
    case QNetworkReply::ConnectionRefusedError:
        return who + " refused the connection: nothing is listening there, or it is not running.";
    case QNetworkReply::RemoteHostClosedError:
        return who + " closed the connection before it answered.";
    case QNetworkReply::HostNotFoundError:
        return who + " could not be found. Check the address and the network connection.";
    case QNetworkReply::ProtocolFailure:
        return notHTTPSentence(service, url);
    case QNetworkReply::SslHandshakeFailedError:
        return who + " could not be reached securely" + (text.empty() ? std::string() : ": " + text) + ".";
    default:
        break;
    }
    return who + " could not be reached" + (text.empty() ? std::string() : ": " + text) + ".";
}

std::string quotedReply(std::string_view body, const Secrets& secrets) {
    // Invalid UTF-8, or a body that does not parse as a JSON object (parsing reports failure
    // without throwing), gives an empty quote.
    if (!vantrel::text::isValidUTF8(body)) return {};
    const nlohmann::json reply = nlohmann::json::parse(body, nullptr, false);
    if (!reply.is_object()) return {};
    auto text = [](const nlohmann::json& object, const char* key) -> const std::string* {
        const auto found = object.find(key);
        return found != object.end() && found->is_string() ? &found->get_ref<const std::string&>() : nullptr;
    };
    const std::string* message = nullptr;
    // Order of choice: error.message, then a string "error", "message" or "detail"; {"detail":"y"}
    // gives "y".
    if (const auto error = reply.find("error"); error != reply.end() && error->is_object()) message = text(*error, "message");
    for (const char* key : {"error", "message", "detail"})
        if (!message) message = text(reply, key);
    return message ? quotedText(*message, secrets) : std::string();
}

std::string quotedText(std::string_view text, const Secrets& secrets) {
    if (!vantrel::text::isValidUTF8(text)) return {};
    const std::string clean = vantrel::text::trimmed(ServiceText::line(text));
    // Hidden before the cut, over enough of the text that a secret the cut
    // would split is still seen whole.
    const std::string masked =
        withoutSecrets(vantrel::text::firstCodePoints(clean, kQuotedCharacters + longestForm(secrets)), secrets);
    std::string_view cut = vantrel::text::firstCodePoints(masked, kQuotedCharacters);
    // A cut inside the mark leaves none of it.
    if (const std::size_t at = masked.rfind(kHidden, cut.size());
        at != std::string::npos && at < cut.size() && at + kHidden.size() > cut.size())
        cut = cut.substr(0, at);
    // Trimmed again so a cut or a removed mark leaves no trailing space.
    return vantrel::text::trimmed(cut);
}

std::string statusSentence(std::string_view service, const QUrl& url, int status, std::string_view said) {
    const std::string code = "(HTTP " + std::to_string(status) + ")";
    // Redirects are never followed out of their origin, so one can end a request.
    std::string sentence = subject(service, url) + (status >= 300 && status <= 399
                                                         ? " answered with a redirect " + code + ", which is not followed."
                                                         : " answered with an error " + code + ".");
    // An empty quote adds nothing.
    if (!said.empty()) sentence += " It said: " + std::string(said);
    return sentence;
}

std::string notJSONSentence(std::string_view service, const QUrl& url) {
    return subject(service, url) + " answered with something other than JSON.";
}

std::string unusableReplySentence(std::string_view service, const QUrl& url, std::string_view what) {
    return subject(service, url) + " answered, but " + std::string(what);
}

std::string notHTTPSentence(std::string_view service, const QUrl& url) {
    return subject(service, url) + " answered with something that is not an HTTP reply.";
}

std::string tooLargeSentence(std::string_view service, const QUrl& url, long long limitBytes) {
    // The limit is shown in whole MB, rounded down.
    return subject(service, url) + " sent a reply of more than " + std::to_string(limitBytes / (1024 * 1024)) +
           " MB, more than this program reads; it was not read.";
}

} // namespace orra::NetworkFailure

#include "OrraStudio/network/NetworkFailure.hpp"

#include "VantrelCore/support/Text.hpp"

#include <nlohmann/json.hpp>

namespace orra::NetworkFailure {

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
                              const QString& reason, int timeoutMilliseconds) {
    const std::string who = subject(service, url);
    std::string text = reason.toStdString();
    while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.pop_back();
    switch (error) {
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::TimeoutError:
        return who + " did not answer within " + std::to_string((timeoutMilliseconds + 999) / 1000) + " s.";
    case QNetworkReply::ConnectionRefusedError:
        return who + " refused the connection: nothing is listening there, or it is not running.";
    case QNetworkReply::RemoteHostClosedError:
        return who + " closed the connection before it answered.";
    case QNetworkReply::HostNotFoundError:
        return who + " could not be found. Check the address and the network connection.";
    case QNetworkReply::ProtocolFailure:
        return who + " answered with something that is not an HTTP reply.";
    case QNetworkReply::SslHandshakeFailedError:
        return who + " could not be reached securely" + (text.empty() ? std::string() : ": " + text) + ".";
    default:
        break;
    }
    return who + " could not be reached" + (text.empty() ? std::string() : ": " + text) + ".";
}

std::string quotedReply(std::string_view body) {
    if (!vantrel::text::isValidUTF8(body)) return {};
    const nlohmann::json reply = nlohmann::json::parse(body, nullptr, false);
    if (!reply.is_object()) return {};
    auto text = [](const nlohmann::json& object, const char* key) -> const std::string* {
        const auto found = object.find(key);
        return found != object.end() && found->is_string() ? &found->get_ref<const std::string&>() : nullptr;
    };
    const std::string* message = nullptr;
    if (const auto error = reply.find("error"); error != reply.end() && error->is_object()) message = text(*error, "message");
    for (const char* key : {"error", "message", "detail"})
        if (!message) message = text(reply, key);
    return message ? quotedText(*message) : std::string();
}

std::string quotedText(std::string_view text) {
    constexpr std::size_t kQuotedCharacters = 400;
    if (!vantrel::text::isValidUTF8(text)) return {};
    const std::string clean = vantrel::text::trimmed(vantrel::text::withoutControls(text));
    return std::string(vantrel::text::firstCodePoints(clean, kQuotedCharacters));
}

std::string statusSentence(std::string_view service, const QUrl& url, int status, std::string_view said) {
    const std::string code = "(HTTP " + std::to_string(status) + ")";
    // Redirects are never followed out of their origin, so one can end a request.
    std::string sentence = subject(service, url) + (status >= 300 && status <= 399
                                                         ? " answered with a redirect " + code + ", which is not followed."
                                                         : " answered with an error " + code + ".");
    if (!said.empty()) sentence += " It said: " + std::string(said);
    return sentence;
}

std::string notJSONSentence(std::string_view service, const QUrl& url) {
    return subject(service, url) + " answered with something other than JSON.";
}

} // namespace orra::NetworkFailure

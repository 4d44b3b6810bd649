#include "OrraStudio/state/ai/OrraQualAIError.hpp"

#include "OrraStudio/network/NetworkFailure.hpp"
#include "OrraStudio/network/SecureEndpoint.hpp"
#include "VantrelCore/support/NumberText.hpp"
#include "VantrelCore/support/Text.hpp"

#include <utility>

namespace orra {

OrraQualAIError OrraQualAIError::keychainFailed(std::int32_t status) {
    OrraQualAIError error(Case::keychainFailed, "Could not store API key securely.");
    error.keychainStatus_ = status;
    return error;
}

OrraQualAIError OrraQualAIError::httpError(int statusCode, std::string body, const QUrl& address,
                                           const std::vector<std::string>& secrets) {
    OrraQualAIError error(Case::httpError, NetworkFailure::statusSentence("AI service", address, statusCode,
                                                                          NetworkFailure::quotedReply(body, secrets)));
    error.statusCode_ = statusCode;
    error.detail_ = std::move(body);
    return error;
}

OrraQualAIError OrraQualAIError::missingAPIKey() {
    return OrraQualAIError(Case::missingAPIKey, "Add an API key in AI Assist settings to use cloud suggestions.");
}

namespace {
constexpr std::string_view kUnparsed = "AI response could not be parsed. Try again or use local assist.";
}

OrraQualAIError OrraQualAIError::invalidResponse() { return OrraQualAIError(Case::invalidResponse, std::string(kUnparsed)); }

OrraQualAIError OrraQualAIError::invalidResponse(const QUrl& address) {
    return OrraQualAIError(Case::invalidResponse,
                           NetworkFailure::unusableReplySentence("AI service", address, "the " + std::string(kUnparsed)));
}

OrraQualAIError OrraQualAIError::assistDisabled() {
    return OrraQualAIError(Case::assistDisabled, "AI assist is turned off for this project.");
}

OrraQualAIError OrraQualAIError::insecureBaseURL(std::string url) {
    OrraQualAIError error(Case::insecureBaseURL, SecureEndpoint::insecureAIAddressSentence(url));
    error.detail_ = std::move(url);
    return error;
}

OrraQualAIError OrraQualAIError::foreignListener(std::string sentence) {
    return OrraQualAIError(Case::foreignListener, sentence);
}

OrraQualAIError OrraQualAIError::invalidBaseURL(std::string sentence) {
    return OrraQualAIError(Case::invalidBaseURL, sentence);
}

OrraQualAIError OrraQualAIError::replyTooLarge(const QUrl& address, long long limitBytes) {
    return OrraQualAIError(Case::replyTooLarge, NetworkFailure::tooLargeSentence("AI service", address, limitBytes));
}

} // namespace orra

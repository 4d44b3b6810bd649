#pragma once

// The failures of AI code suggestions; what() is the sentence the workspace
// shows in its AI status line.

#include "VantrelCore/support/UserFacingError.hpp"

#include <QUrl>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orra {

class OrraQualAIError : public vantrel::UserFacingError {
public:
    enum class Case {
        keychainFailed,
        httpError,
        missingAPIKey,
        invalidResponse,
        assistDisabled,
        // A base URL that would send the key unencrypted (not HTTPS, not loopback).
        insecureBaseURL,
        // Plain http to a port of this computer where another account listens.
        foreignListener,
        // A base URL that is no web address (empty, no scheme, no host, malformed).
        invalidBaseURL,
        // A reply past the size a suggestion can have, abandoned unread.
        replyTooLarge,
    };

    // "Could not store API key securely." (the status is kept, not shown).
    static OrraQualAIError keychainFailed(std::int32_t status);
    // NetworkFailure::statusSentence of the AI service at `address`, with
    // what the body says (NetworkFailure::quotedReply, without `secrets`).
    static OrraQualAIError httpError(int statusCode, std::string body, const QUrl& address,
                                     const std::vector<std::string>& secrets = {});
    // "Add an API key in AI Assist settings to use cloud suggestions."
    static OrraQualAIError missingAPIKey();
    // "AI response could not be parsed. Try again or use local assist."
    static OrraQualAIError invalidResponse();
    // A reply of the AI service at `address` that succeeded without a
    // suggestion: NetworkFailure::unusableReplySentence with "the AI response
    // could not be parsed. Try again or use local assist."
    static OrraQualAIError invalidResponse(const QUrl& address);
    // "AI assist is turned off for this project."
    static OrraQualAIError assistDisabled();
    // "AI base URL must use HTTPS unless it points to this computer: <url>"
    static OrraQualAIError insecureBaseURL(std::string url);
    // SecureEndpoint::foreignListenerSentence, naming the port.
    static OrraQualAIError foreignListener(std::string sentence);
    // Why the base URL is no web address, naming it: "AI base URL is empty…",
    // "AI base URL must start with https://…: <url>", "AI base URL names no
    // host: <url>", "AI base URL has a blank at its start or end: …", "AI
    // base URL is not a valid web address: <url>".
    static OrraQualAIError invalidBaseURL(std::string sentence);
    // NetworkFailure::tooLargeSentence of the AI service at `address`.
    static OrraQualAIError replyTooLarge(const QUrl& address, long long limitBytes);

    Case errorCase() const { return case_; }
    // The keychain status of keychainFailed.
    std::optional<std::int32_t> keychainStatus() const { return keychainStatus_; }
    // The HTTP status code of httpError.
    std::optional<int> statusCode() const { return statusCode_; }
    // The reply body text of httpError; the refused address of insecureBaseURL.
    const std::optional<std::string>& detail() const { return detail_; }

    bool operator==(const OrraQualAIError& other) const {
        return case_ == other.case_ && std::string_view(what()) == other.what();
    }

private:
    OrraQualAIError(Case errorCase, const std::string& message) : UserFacingError(message), case_(errorCase) {}

    Case case_;
    std::optional<std::int32_t> keychainStatus_;
    std::optional<int> statusCode_;
    std::optional<std::string> detail_;
};

} // namespace orra

#pragma once

// The sentences a failed request gives the user, the same for every service
// the application talks to: what happened, and the address it happened at
// ("The AI service at 127.0.0.1:8080 did not answer within 60 s."), never the
// network library's bare reason ("Operation canceled").

#include <QNetworkReply>
#include <QString>
#include <QUrl>

#include <string>
#include <string_view>
#include <vector>

namespace orra::NetworkFailure {

// The secrets a request carried (its key, bearer token, device code). No
// sentence that quotes a reply, an address or the network library shows one.
using Secrets = std::vector<std::string>;

// What a secret becomes in a sentence.
inline constexpr std::string_view kHidden = "[hidden]";

// The text with every piece of a secret a reader could use replaced by
// kHidden: the secret whole, or any run of at least `run` (four) of its
// characters (what a cut left of it, a service's own "sk-…wxyz"), as it
// stands, URL-encoded or JSON-escaped. A secret shorter than `run` characters
// is hidden only where it stands whole.
std::string withoutSecrets(std::string_view text, const Secrets& secrets, std::size_t run = 4);

// The host of an address, with its port when the address names one.
std::string address(const QUrl& url);

// "The <service> at <address>": the subject of every sentence below.
std::string subject(std::string_view service, const QUrl& url);

// A request that ended before any HTTP status: a time-out (the transfer
// time-out ends a request as cancelled), a refused or closed connection, a
// host not found, a failed secure handshake, or another reason, which is
// quoted after the subject.
std::string transportSentence(std::string_view service, const QUrl& url, QNetworkReply::NetworkError error,
                              const QString& reason, int timeoutMilliseconds, const Secrets& secrets = {});

// What a failed reply's body may add to a sentence: the text of a JSON error
// message ({"error": {"message": …}}, {"error": …}, {"message": …} or
// {"detail": …}), without control characters and at most 400 characters;
// nothing for any other body (HTML, a traceback, plain text, bytes that are
// not UTF-8). A server's own page never reaches the user raw, nor a secret
// the request carried (withoutSecrets, before the text is cut).
std::string quotedReply(std::string_view body, const Secrets& secrets = {});
// A text a server sent, as a sentence may quote it: one line
// (ServiceText::line), trimmed, without the secrets, at most 400 characters.
std::string quotedText(std::string_view text, const Secrets& secrets = {});

// An HTTP status outside 200-299 (a redirect not followed among them), with
// what the reply said when it said anything (`said`: a quotedReply).
std::string statusSentence(std::string_view service, const QUrl& url, int status, std::string_view said = {});

// A reply that is no JSON where JSON was expected (an empty body included).
std::string notJSONSentence(std::string_view service, const QUrl& url);

// A reply with a status of success that holds nothing to use: "The <service>
// at <address> answered, but " and what is missing ("the OpenAI response did
// not include text.").
std::string unusableReplySentence(std::string_view service, const QUrl& url, std::string_view what);

// An answer that is no HTTP reply.
std::string notHTTPSentence(std::string_view service, const QUrl& url);

// A reply abandoned at `limitBytes` (a whole number of MB): "The <service>
// at <address> sent a reply of more than 16 MB, more than this program
// reads; it was not read."
std::string tooLargeSentence(std::string_view service, const QUrl& url, long long limitBytes);

} // namespace orra::NetworkFailure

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

namespace orra::NetworkFailure {

// The host of an address, with its port when the address names one.
std::string address(const QUrl& url);

// "The <service> at <address>": the subject of every sentence below.
std::string subject(std::string_view service, const QUrl& url);

// A request that ended before any HTTP status: a time-out (the transfer
// time-out ends a request as cancelled), a refused or closed connection, a
// host not found, a failed secure handshake, or another reason, which is
// quoted after the subject.
std::string transportSentence(std::string_view service, const QUrl& url, QNetworkReply::NetworkError error,
                              const QString& reason, int timeoutMilliseconds);

// What a failed reply's body may add to a sentence: the text of a JSON error
// message ({"error": {"message": …}}, {"error": …}, {"message": …} or
// {"detail": …}), without control characters and at most 400 characters;
// nothing for any other body (HTML, a traceback, plain text, bytes that are
// not UTF-8). A server's own page never reaches the user raw.
std::string quotedReply(std::string_view body);
// A text a server sent, as a sentence may quote it: without control
// characters, trimmed, at most 400 characters.
std::string quotedText(std::string_view text);

// An HTTP status outside 200-299 (a redirect not followed among them), with
// what the reply said when it said anything (`said`: a quotedReply).
std::string statusSentence(std::string_view service, const QUrl& url, int status, std::string_view said = {});

// A reply that is no JSON where JSON was expected (an empty body included).
std::string notJSONSentence(std::string_view service, const QUrl& url);

} // namespace orra::NetworkFailure

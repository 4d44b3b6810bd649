#pragma once

// The bridge between the workspace page and the application: the script the
// page gets, the request it posts, the answer it is sent and the events it
// hears. Answers travel as JSON text over the web channel; event payloads go
// into a script as JSON literals, so any text (quotes, backslashes, line
// breaks, U+2028) reaches the page as it was and nothing crafted can run.

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace orra::BridgeProtocol {

// The name the page posts its requests under.
inline constexpr std::string_view handlerName = "orraDesktopBridge";
// Requests larger than this are not run: they are answered with
// oversizedRequestMessage, by the page's bridge when the text it would post
// has more characters than this, else here.
inline constexpr std::size_t maximumRequestBytes = 64u * 1024u * 1024u;
inline constexpr std::string_view oversizedRequestMessage = "Request is larger than 64 MB.";
// A failure's message is a sentence, perhaps naming a file and a place in it:
// never longer than this, whatever it quotes.
inline constexpr std::size_t maximumMessageBytes = 1000;

// JavaScript source of a value: its JSON text, compact, non-ASCII escaped
// (invalid UTF-8 replaced); a discarded or absent value is "null".
std::string jsLiteral(const nlohmann::json& value);

// The page-side bridge for documents of the given origin
// ("http://127.0.0.1:8123"), posting with the run's token. channelLibrary is
// the web channel's client script, run inside the bridge's own scope.
std::string bridgeScript(std::string_view origin, std::string_view token, std::string_view channelLibrary);

// The answer to request id, as the page's bridge reads it from the channel:
// {"id", "ok": true, "value"} or {"id", "ok": false, "message"} (invalid
// UTF-8 replaced; a message over maximumMessageBytes cut there and marked
// "…"). Where the page's resolve throws, the request is rejected with what it
// threw.
std::string answerMessage(const std::string& id, bool ok, const nlohmann::json& value, const std::string& message);
// Answers larger than this travel outside the channel: escaping 25 MB into
// the channel's JSON and parsing it again in the page costs seconds, while
// the page reads the same bytes from its own server in a fraction of that.
inline constexpr std::size_t fetchedAnswerBytes = 1u << 20;
// The answer to request id whose value the page fetches from `path` on its
// own server: {"id", "ok": true, "fetch": path, "json": parse}; the page
// resolves with the text, or with the value it parses from it.
std::string fetchedAnswerMessage(const std::string& id, const std::string& path, bool parse);
// Requests of this many characters or more travel outside the channel, as
// large answers do: the channel's own reading of a request is done on the
// window's thread (52 MB held it for seconds, a burst of requests just under
// 1 MB for a quarter of a second). The page first announces the request over
// the channel, {"id", "command", "token", "announce": name}, so that it is
// counted from its first byte (a quit asks about a save whose text is still
// on its way); then it posts the request's text to its own server at
// "/__orra_desktop_request/<name>" and sends over the channel only
// {"id", "command", "token", "upload": name} ("oversized": true where the
// server refused it as too large). Where the server does not take the text,
// or the document goes before it has, the channel carries the text itself
// after the announcement; while the document goes (pagehide), requests are
// sent over the channel whatever their size, as a fetch may not outlive it.
// A command that writes a file the user chose (the router's writesUserFile)
// is announced as it is called, before the page builds its text, whatever
// its size; one the page then does not send (its text could not be built,
// or is over the limit) is withdrawn, {"id", "command", "token",
// "withdrawn": true}.
inline constexpr std::size_t uploadedRequestCharacters = 1u << 16;
// The failure of a request whose text the page left with its server but
// that could not be read back, or is not the request the channel named.
inline constexpr std::string_view unreadableUploadMessage = "The request's text could not be read back.";
// Calls the page's listeners of the event with the payload.
std::string emitScript(std::string_view event, const std::string& payload);
// Run once the engine has closed the page (its close handlers have run to
// their end): has the page's bridge post the close's end,
// {"id": "", "command": "", "token", "closed": mark}, after everything the
// page posted as it went. Its value is true where the document has the
// bridge, so that the mark will come.
std::string closedMarkScript(const std::string& mark);

struct Request {
    std::string id;
    std::string command;
    nlohmann::json args; // always an object
    // Set for a request that is not run but answered with this failure.
    std::optional<std::string> refusal;
    // The name under which the page left the request's whole text with its
    // server (args then empty): the request run is the one read from there
    // (takenUpload).
    std::optional<std::string> upload;
    // Set for an announcement (args then empty): the request's text follows
    // in a later message with the same id, the handle of its upload under
    // this name or the text itself.
    std::optional<std::string> announced;
    // An announced request the page will not send after all.
    bool withdrawn = false;
    // The close's end the page's bridge sent (closedMarkScript), with its mark.
    std::optional<std::string> closed;
};

// A posted message: a JSON object carrying the run's token, a string id and a
// string command. Anything else is dropped (no answer). Arguments that are
// not an object count as none. An escaped surrogate that is not half of a
// pair is read as U+FFFD. A message that is no JSON text but names its id,
// command and token comes back with a refusal saying so, as does one over
// maximumRequestBytes (read only for those three).
std::optional<Request> parseRequest(std::string_view message, std::string_view token);

// The id and command a message begins with, read from its first characters
// only (the page's bridge writes them first): how a request is known, and a
// save counted, as it arrives, before it is read. None when the text does not
// begin so. Never a reason to run anything.
struct Heading {
    std::string id;
    std::string command;
};
std::optional<Heading> heading(std::string_view start);

// The request a handle named, from the text the page left (none: it was not
// found): the text's own request when it is one with the handle's id and
// command, else the handle's request refused with unreadableUploadMessage
// (or with the text's own refusal).
Request takenUpload(const Request& handle, const std::optional<std::string>& text, std::string_view token);

} // namespace orra::BridgeProtocol

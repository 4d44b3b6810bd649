#include "OrraStudio/bridge/BridgeProtocol.hpp"

#include "OrraStudio/bridge/OrraDesktopBridgeRouter.hpp"
#include "OrraStudio/bridge/core/BridgeJSON.hpp"

namespace orra::BridgeProtocol {

using nlohmann::json;

std::string jsLiteral(const json& value) {
    if (value.is_discarded()) return "null";
    // ensure_ascii keeps U+2028 and U+2029 out of the literal for older engines.
    return value.dump(-1, ' ', true, json::error_handler_t::replace);
}

namespace {

// The page side. Installs once per document, only in documents of the
// server's origin. The top document talks to the application over the web
// channel (requests wait until it is connected); a same-origin subframe hands
// its requests to the top document's bridge, where the answers arrive.
constexpr std::string_view kScriptBody = R"JS(
  if (window.location.origin !== ORIGIN) return;
  if (window.__orraV6BridgeInstalled) return;
  window.__orraV6BridgeInstalled = true;
  var pending = window.__orraDesktopBridgePending = window.__orraDesktopBridgePending || {};
  var listeners = window.__orraDesktopBridgeListeners = window.__orraDesktopBridgeListeners || {};
  window.__orraDesktopEmit = function (name, payload) {
    var handlers = (listeners[name] || []).slice();
    for (var i = 0; i < handlers.length; i++) {
      try { handlers[i]({ payload: payload }); } catch (e) {}
    }
  };
  // The page's own scripts may replace fetch later.
  var pageFetch = window.fetch && window.fetch.bind(window);
  function deliver(id, value) {
    try { window.__orraDesktopBridgeResolve(id, value); }
    catch (e) { window.__orraDesktopBridgeReject(id, String((e && e.message) || e || 'Desktop bridge failed')); }
  }
  // Decoded as the channel would deliver the text: a leading byte-order
  // mark is part of it (Response.text() would drop it).
  var utf8 = new TextDecoder('utf-8', { ignoreBOM: true });
  function fetched(m) {
    pageFetch(m.fetch, { credentials: 'same-origin', cache: 'no-store' })
      .then(function (r) { if (!r.ok) throw new Error('Desktop bridge failed'); return r.arrayBuffer(); })
      .then(function (b) { var t = utf8.decode(b); deliver(m.id, m.json ? JSON.parse(t) : t); })
      .catch(function (e) { window.__orraDesktopBridgeReject(m.id, String((e && e.message) || e || 'Desktop bridge failed')); });
  }
  var isTop = false;
  try { isTop = window.top === window; } catch (e) {}
  var host = null, queue = [];
  function send(text) {
    if (host) host.postMessage(text); else queue.push(text);
  }
  // A large request is announced at once over the channel, so the
  // application counts it from its first byte, and its text goes to the
  // page's own server; the channel then carries its handle. A command that
  // writes a file the user chose is announced earlier still: as it is called,
  // before its text is built (a large project's text takes the page a second
  // or more). Where the server does not take the text, the channel carries
  // the text after all; so it does for the uploads still under way when the
  // document goes (pagehide: a fetch may not outlive its document), and for
  // every request posted from then on. Each request's first message leaves
  // in the order posted.
  var uploads = {}, closing = false, writes = WRITES;
  function uploadName() {
    var bytes = new Uint8Array(16), name = '';
    crypto.getRandomValues(bytes);
    for (var i = 0; i < bytes.length; i++) name += (bytes[i] < 16 ? '0' : '') + bytes[i].toString(16);
    return name;
  }
  function heading(request, extra) {
    var message = { id: request.id, command: request.command, token: TOKEN };
    for (var key in extra) message[key] = extra[key];
    return JSON.stringify(message);
  }
  // The request's text, after its announcement (`announced`, its name) where
  // it was announced as it was called.
  function dispatch(request, text, announced) {
    if (text.length < UPLOAD || !pageFetch || closing) { send(text); return; }
    var name = announced || uploadName();
    if (!announced) send(heading(request, { announce: name }));
    var upload = uploads[request.id] = { text: text };
    // A Blob, not the text: a text body's bytes pass through the browser side
    // on the window's thread (0.4 s for 52 MB), a Blob's do not.
    pageFetch('/__orra_desktop_request/' + name, {
      method: 'POST', body: new Blob([text]), credentials: 'same-origin', cache: 'no-store',
      headers: { 'Content-Type': 'text/plain;charset=UTF-8' }
    }).then(function (r) { return r.status; }, function () { return 0; }).then(function (status) {
      if (uploads[request.id] !== upload) return; // its text went over the channel as the document went
      delete uploads[request.id];
      if (status >= 200 && status < 300) send(heading(request, { upload: name }));
      else if (status === 413) send(heading(request, { upload: name, oversized: true }));
      else send(upload.text);
      upload.text = null;
    });
  }
  if (isTop) {
    // Listening before any of the page's own scripts: what they post as the
    // document goes takes the channel.
    window.addEventListener('pagehide', function () {
      closing = true;
      var going = uploads;
      uploads = {};
      for (var id in going) send(going[id].text);
    });
    window.addEventListener('pageshow', function (e) { if (e.persisted) closing = false; });
  }
  function connect() {
    if (typeof qt === 'undefined' || !qt.webChannelTransport) { setTimeout(connect, 5); return; }
    new QWebChannel(qt.webChannelTransport, function (channel) {
      host = channel.objects[HANDLER];
      // Answers come over the channel, where a value costs a JSON parse
      // rather than the compilation of a script that holds it; a large one
      // is fetched from the page's own server instead.
      host.answer.connect(function (text) {
        var m;
        try { m = JSON.parse(text); } catch (e) { return; }
        if (!m || typeof m.id !== 'string') return;
        if (!m.ok) { window.__orraDesktopBridgeReject(m.id, m.message); return; }
        if (typeof m.fetch === 'string') { fetched(m); return; }
        deliver(m.id, m.value);
      });
      var waiting = queue; queue = [];
      for (var i = 0; i < waiting.length; i++) send(waiting[i]);
    });
  }
  function newId() {
    if (window.crypto && crypto.randomUUID) return crypto.randomUUID();
    return String(Date.now()) + String(Math.random());
  }
  var post;
  if (isTop) {
    connect();
    post = function (name, args) {
      return new Promise(function (resolve, reject) {
        var id = newId();
        var request = { id: id, command: name, args: args || {}, token: TOKEN };
        var announced = '';
        if (typeof name === 'string' && Object.prototype.hasOwnProperty.call(writes, name)) {
          announced = uploadName();
          send(heading(request, { announce: announced }));
        }
        // An announced request that will not be sent is withdrawn: the
        // page has its failure already.
        var withdraw = function (failure) {
          if (announced) send(heading(request, { withdrawn: true }));
          reject(failure);
        };
        var text;
        try { text = JSON.stringify(request); } catch (e) { withdraw(e); return; }
        // Each character takes at least one byte of the limit.
        if (text.length > LIMIT) { withdraw(new Error(OVERSIZED)); return; }
        pending[id] = { resolve: resolve, reject: reject };
        dispatch(request, text, announced);
      });
    };
    Object.defineProperty(window, '__orraDesktopBridgePost', { value: post });
    // Called by the application once the engine has closed the page: the
    // close's end, sent after everything the page posted as it went (the
    // page's own close handlers have run to their end before this runs).
    Object.defineProperty(window, '__orraDesktopBridgeClosed', {
      value: function (mark) { send(heading({ id: '', command: '' }, { closed: String(mark) })); return true; }
    });
  } else {
    post = function (name, args) {
      try { return window.top.__orraDesktopBridgePost(name, args || {}); }
      catch (e) { return new Promise(function () {}); }
    };
  }
  var tauri = window.__TAURI__ = window.__TAURI__ || {};
  tauri.core = { invoke: post };
  tauri.event = {
    listen: function (name, handler) {
      (listeners[name] = listeners[name] || []).push(handler);
      return Promise.resolve(function () {
        var current = listeners[name] || [];
        var at = current.indexOf(handler);
        if (at >= 0) current.splice(at, 1);
      });
    }
  };
  tauri.opener = { openUrl: function (url) { window.open(url, '_blank'); return Promise.resolve(); } };
  tauri.dialog = {
    open: function (options) { return post('dialog_open', options || {}); },
    save: function (options) { return post('dialog_save', options || {}); }
  };
  window.__orraDesktopBridgeResolve = function (id, value) {
    var entry = pending[id];
    if (!entry) return;
    delete pending[id];
    entry.resolve(value);
  };
  window.__orraDesktopBridgeReject = function (id, message) {
    var entry = pending[id];
    if (!entry) return;
    delete pending[id];
    entry.reject(new Error(message || 'Desktop bridge failed'));
  };
)JS";

// A failure's message as the page shows it: at most maximumMessageBytes, cut
// where a character starts, the cut marked.
std::string boundedMessage(const std::string& message) {
    if (message.size() <= maximumMessageBytes) return message;
    std::size_t end = maximumMessageBytes;
    while (end > 0 && (static_cast<unsigned char>(message[end]) & 0xC0) == 0x80) --end;
    return message.substr(0, end) + "\u2026";
}

std::string replaced(std::string text, std::string_view name, const std::string& value) {
    for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + value.size()))
        text.replace(at, name.size(), value);
    return text;
}

} // namespace

std::string bridgeScript(std::string_view origin, std::string_view token, std::string_view channelLibrary) {
    std::string body(kScriptBody);
    body = replaced(std::move(body), "ORIGIN", jsLiteral(std::string(origin)));
    body = replaced(std::move(body), "TOKEN", jsLiteral(std::string(token)));
    body = replaced(std::move(body), "HANDLER", jsLiteral(std::string(handlerName)));
    body = replaced(std::move(body), "OVERSIZED", jsLiteral(std::string(oversizedRequestMessage)));
    body = replaced(std::move(body), "LIMIT", std::to_string(maximumRequestBytes));
    body = replaced(std::move(body), "UPLOAD", std::to_string(uploadedRequestCharacters));
    json writing = json::object();
    for (const std::string_view command : OrraDesktopBridgeRouter::commandNames())
        if (OrraDesktopBridgeRouter::writesUserFile(command)) writing[std::string(command)] = true;
    body = replaced(std::move(body), "WRITES", jsLiteral(writing));
    return "(function () {\n" + std::string(channelLibrary) + "\n" + body + "})();\n";
}

std::string answerMessage(const std::string& id, bool ok, const json& value, const std::string& message) {
    json answer = ok ? json{{"id", id}, {"ok", true}, {"value", value.is_discarded() ? json() : value}}
                     : json{{"id", id}, {"ok", false}, {"message", boundedMessage(message)}};
    return answer.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string fetchedAnswerMessage(const std::string& id, const std::string& path, bool parse) {
    return json{{"id", id}, {"ok", true}, {"fetch", path}, {"json", parse}}.dump(-1, ' ', false,
                                                                              json::error_handler_t::replace);
}

std::string emitScript(std::string_view event, const std::string& payload) {
    return "window.__orraDesktopEmit && window.__orraDesktopEmit(" + jsLiteral(std::string(event)) + ", " +
           jsLiteral(payload) + ");";
}

std::string closedMarkScript(const std::string& mark) {
    return "window.__orraDesktopBridgeClosed ? window.__orraDesktopBridgeClosed(" + jsLiteral(mark) + ") : false;";
}

namespace {

// Reads a message's top-level "id", "command" and "token" strings, keeping
// nothing else: enough to answer a request too large to be run, or to know a
// request from its first characters. What lies between them is skipped at the
// speed of a byte loop (a JSON parse of 64 MB takes seconds), not checked:
// nothing of it is run.
class RequestHeading {
public:
    explicit RequestHeading(std::string_view text) : text_(text) {}

    std::optional<std::string> id, command, token;

    // False unless the text is an object whose members could be walked.
    // With `leading`, only the members at its start whose values are strings
    // are read, until the id and the command are both known: true then.
    bool read(bool leading = false) {
        skipSpace();
        if (!take('{')) return false;
        skipSpace();
        if (take('}')) return !leading;
        for (;;) {
            skipSpace();
            const std::optional<std::string_view> key = stringToken();
            if (!key) return false;
            skipSpace();
            if (!take(':')) return false;
            skipSpace();
            const std::string name = key->size() <= 64 ? decoded(*key).value_or("") : std::string();
            std::optional<std::string>* slot = name == "id"        ? &id
                                               : name == "command" ? &command
                                               : name == "token"   ? &token
                                                                   : nullptr;
            if (slot) *slot = std::nullopt;
            if (at_ < text_.size() && text_[at_] == '"') {
                const std::optional<std::string_view> value = stringToken();
                if (!value) return false;
                // Ours are short.
                if (slot && (value->size() > 4096 || !(*slot = decoded(*value)))) return false;
            } else if (leading || !skipValue()) {
                return false;
            }
            if (leading && id && command) return true;
            skipSpace();
            if (take('}')) return !leading;
            if (!take(',')) return false;
        }
    }

private:
    // A string token's text, decoded by the JSON reader itself.
    static std::optional<std::string> decoded(std::string_view token) {
        const json value = json::parse(token, nullptr, false);
        if (!value.is_string()) return std::nullopt;
        return value.get<std::string>();
    }
    bool take(char c) {
        if (at_ >= text_.size() || text_[at_] != c) return false;
        ++at_;
        return true;
    }
    void skipSpace() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r'))
            ++at_;
    }
    // A string with its quotes, left as written.
    std::optional<std::string_view> stringToken() {
        const std::size_t start = at_;
        if (!take('"')) return std::nullopt;
        for (; at_ < text_.size(); ++at_) {
            if (text_[at_] == '\\') ++at_;
            else if (text_[at_] == '"') return text_.substr(start, ++at_ - start);
        }
        return std::nullopt;
    }
    // Anything up to the ',' or '}' that ends a member, nested brackets and
    // strings included.
    bool skipValue() {
        std::size_t depth = 0;
        while (at_ < text_.size()) {
            const char c = text_[at_];
            if (c == '"') {
                if (!stringToken()) return false;
                continue;
            }
            if (c == '[' || c == '{') {
                ++depth;
            } else if (c == ']' || c == '}') {
                if (depth == 0) return true;
                --depth;
            } else if (c == ',' && depth == 0) {
                return true;
            }
            ++at_;
        }
        return false;
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

// A message too large to be run, from the run's page: its refusal.
std::optional<Request> refusedRequest(std::string_view message, std::string_view token) {
    RequestHeading heading(message);
    if (!heading.read()) return std::nullopt;
    if (!heading.token || *heading.token != token || !heading.id || !heading.command) return std::nullopt;
    return Request{std::move(*heading.id), std::move(*heading.command), json::object(),
                   std::string(oversizedRequestMessage)};
}


// The text with every escaped surrogate that is not half of a pair
// ("\ud83d", which a page's JSON.stringify writes for a text cut inside an
// emoji) escaped as U+FFFD, as the answers' invalid text is.
std::string withLoneSurrogatesReplaced(std::string_view text) {
    const auto escapedUnit = [&](std::size_t at) -> std::optional<unsigned> {
        if (at + 6 > text.size() || text[at] != '\\' || (text[at + 1] != 'u' && text[at + 1] != 'U')) return std::nullopt;
        unsigned value = 0;
        for (std::size_t i = at + 2; i < at + 6; ++i) {
            const char c = text[i];
            const int digit = c >= '0' && c <= '9' ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            if (digit < 0) return std::nullopt;
            value = value * 16 + static_cast<unsigned>(digit);
        }
        return value;
    };
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        if (text[at] != '\\') {
            out += text[at++];
            continue;
        }
        const std::optional<unsigned> unit = escapedUnit(at);
        if (!unit || *unit < 0xD800 || *unit > 0xDFFF) { // another escape: copied whole
            out.append(text.substr(at, std::min<std::size_t>(2, text.size() - at)));
            at += 2;
            continue;
        }
        const std::optional<unsigned> next = *unit <= 0xDBFF ? escapedUnit(at + 6) : std::nullopt;
        if (next && *next >= 0xDC00 && *next <= 0xDFFF) {
            out.append(text.substr(at, 12));
            at += 12;
        } else {
            out += "\\ufffd";
            at += 6;
        }
    }
    return out;
}

} // namespace

std::optional<Heading> heading(std::string_view start) {
    RequestHeading read(start);
    if (!read.read(true)) return std::nullopt;
    return Heading{std::move(*read.id), std::move(*read.command)};
}

std::optional<Request> parseRequest(std::string_view message, std::string_view token) {
    if (message.size() > maximumRequestBytes) return refusedRequest(message, token);
    json body;
    try {
        body = BridgeJSON::parse(message);
    } catch (const json::parse_error& failure) {
        // A text cut inside a character still reaches its command, the cut
        // half as U+FFFD; anything else that names its request is refused in
        // a sentence, so that the page is answered.
        try {
            body = BridgeJSON::parse(withLoneSurrogatesReplaced(message));
        } catch (const std::exception&) {
            std::optional<Request> refused = refusedRequest(message, token);
            if (refused) refused->refusal = BridgeJSON::notJSONSentence("The request", failure);
            return refused;
        }
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!body.is_object()) return std::nullopt;
    const auto given = body.find("token");
    if (given == body.end() || !given->is_string() || given->get_ref<const std::string&>() != token)
        return std::nullopt;
    const auto id = body.find("id");
    const auto command = body.find("command");
    if (id == body.end() || !id->is_string() || command == body.end() || !command->is_string()) return std::nullopt;
    Request request{id->get<std::string>(), command->get<std::string>(), json::object()};
    if (const auto closed = body.find("closed"); closed != body.end()) {
        request.closed = closed->is_string() ? closed->get<std::string>() : std::string();
        return request;
    }
    if (const auto withdrawn = body.find("withdrawn"); withdrawn != body.end() && *withdrawn == true) {
        request.withdrawn = true;
        return request;
    }
    if (const auto announce = body.find("announce"); announce != body.end()) {
        request.announced = announce->is_string() ? announce->get<std::string>() : std::string();
        return request;
    }
    if (const auto upload = body.find("upload"); upload != body.end()) {
        request.upload = upload->is_string() ? upload->get<std::string>() : std::string();
        if (const auto oversized = body.find("oversized"); oversized != body.end() && *oversized == true)
            request.refusal = std::string(oversizedRequestMessage);
        return request;
    }
    if (const auto args = body.find("args"); args != body.end() && args->is_object()) request.args = *args;
    return request;
}

Request takenUpload(const Request& handle, const std::optional<std::string>& text, std::string_view token) {
    std::optional<Request> taken = text ? parseRequest(*text, token) : std::nullopt;
    if (taken && taken->id == handle.id && taken->command == handle.command && !taken->upload && !taken->announced &&
        !taken->withdrawn && !taken->closed)
        return std::move(*taken);
    Request refused{handle.id, handle.command, json::object()};
    refused.refusal = taken && taken->refusal && taken->id == handle.id ? *taken->refusal
                                                                        : std::string(unreadableUploadMessage);
    return refused;
}

} // namespace orra::BridgeProtocol

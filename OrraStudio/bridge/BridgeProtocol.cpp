#include "OrraStudio/bridge/BridgeProtocol.hpp"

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
  function fetched(m) {
    pageFetch(m.fetch, { credentials: 'same-origin', cache: 'no-store' })
      .then(function (r) { if (!r.ok) throw new Error('Desktop bridge failed'); return r.text(); })
      .then(function (t) { deliver(m.id, m.json ? JSON.parse(t) : t); })
      .catch(function (e) { window.__orraDesktopBridgeReject(m.id, String((e && e.message) || e || 'Desktop bridge failed')); });
  }
  var isTop = false;
  try { isTop = window.top === window; } catch (e) {}
  var host = null, queue = [];
  function send(message) {
    if (host) host.postMessage(JSON.stringify(message)); else queue.push(message);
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
        pending[id] = { resolve: resolve, reject: reject };
        send({ id: id, command: name, args: args || {}, token: TOKEN });
      });
    };
    Object.defineProperty(window, '__orraDesktopBridgePost', { value: post });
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
    return "(function () {\n" + std::string(channelLibrary) + "\n" + body + "})();\n";
}

std::string answerMessage(const std::string& id, bool ok, const json& value, const std::string& message) {
    json answer = ok ? json{{"id", id}, {"ok", true}, {"value", value.is_discarded() ? json() : value}}
                     : json{{"id", id}, {"ok", false}, {"message", message}};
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

std::optional<Request> parseRequest(std::string_view message, std::string_view token) {
    if (message.size() > maximumRequestBytes) return std::nullopt;
    json body;
    try {
        body = BridgeJSON::parse(message);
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
    if (const auto args = body.find("args"); args != body.end() && args->is_object()) request.args = *args;
    return request;
}

} // namespace orra::BridgeProtocol

#pragma once

// The line protocol spoken to every sidecar process: one JSON object per line
// each way. A request is {"id", "op", "args"}; a reply is
// {"id", "ok": true, "result"} or {"id", "ok": false, "error"}. Header-only,
// so the application's sidecar clients and pellix share one definition.

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

namespace pellix {

struct SidecarRequest {
  nlohmann::json id = -1;
  std::string op;
  nlohmann::json args = nlohmann::json::object();
};

struct SidecarResponse {
  nlohmann::json id;
  bool ok = false;
  nlohmann::json result;
  std::string error;

  static SidecarResponse success(nlohmann::json id, nlohmann::json result) {
    return {std::move(id), true, std::move(result), {}};
  }
  static SidecarResponse failure(nlohmann::json id, std::string error) {
    return {std::move(id), false, nullptr, std::move(error)};
  }
};

// The reply to a line that is not a JSON object.
inline constexpr std::string_view kParseErrorMessage = "could not parse request line";

// Deepest nesting of arrays and objects a line may hold, as with the
// platform's JSON reader; deeper lines are refused like any unreadable one.
inline constexpr std::size_t kMaxNesting = 512;

namespace protocol_detail {

inline void appendReplacement(std::string& out) { out += "\xEF\xBF\xBD"; }

// Length of the valid UTF-8 sequence at text[i], or 0 when it is not one.
inline std::size_t validSequenceLength(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  if (byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  }
  return length;
}

} // namespace protocol_detail

// The text as valid UTF-8: every invalid byte becomes U+FFFD, as a line read
// as UTF-8 text is decoded.
inline std::string repairedUTF8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t length = protocol_detail::validSequenceLength(text, i);
    if (length == 0) {
      protocol_detail::appendReplacement(out);
      ++i;
    } else {
      out.append(text.substr(i, length));
      i += length;
    }
  }
  return out;
}

// The deepest nesting of arrays and objects in JSON text (brackets inside
// strings do not count).
inline std::size_t nestingDepth(std::string_view text) {
  std::size_t depth = 0, deepest = 0;
  bool inString = false, escaped = false;
  for (const char c : text) {
    if (inString) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return deepest;
}

// A JSON object read from one line (without its line end), or none when the
// line is not JSON, nests too deeply or holds another kind of value.
inline std::optional<nlohmann::json> parseObjectLine(std::string_view line) {
  std::string text = repairedUTF8(line);
  if (nestingDepth(text) > kMaxNesting) return std::nullopt;
  nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
  if (!value.is_object()) return std::nullopt;
  return value;
}

// The request in a line: the id as it is (-1 when absent), the op when it is
// a string (else empty), the args when they are an object (else empty).
inline std::optional<SidecarRequest> decodeRequest(std::string_view line) {
  std::optional<nlohmann::json> object = parseObjectLine(line);
  if (!object) return std::nullopt;
  SidecarRequest request;
  if (auto id = object->find("id"); id != object->end()) request.id = std::move(*id);
  if (auto op = object->find("op"); op != object->end() && op->is_string()) request.op = op->get<std::string>();
  if (auto args = object->find("args"); args != object->end() && args->is_object()) request.args = std::move(*args);
  return request;
}

// A reply read from one line, or none when the line is not a reply.
inline std::optional<SidecarResponse> decodeResponse(std::string_view line) {
  std::optional<nlohmann::json> object = parseObjectLine(line);
  if (!object) return std::nullopt;
  auto ok = object->find("ok");
  if (ok == object->end() || !ok->is_boolean()) return std::nullopt;
  SidecarResponse response;
  response.ok = ok->get<bool>();
  if (auto id = object->find("id"); id != object->end()) response.id = std::move(*id);
  if (response.ok) {
    if (auto result = object->find("result"); result != object->end()) response.result = std::move(*result);
  } else if (auto error = object->find("error"); error != object->end() && error->is_string()) {
    response.error = error->get<std::string>();
  }
  return response;
}

// Compact JSON text followed by one line feed; invalid UTF-8 in any string is
// replaced, so the line is always written whole.
inline std::string encodeLine(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + '\n';
}

inline std::string encodeRequestLine(const SidecarRequest& request) {
  return encodeLine({{"id", request.id}, {"op", request.op}, {"args", request.args}});
}

inline std::string encodeResponseLine(const SidecarResponse& response) {
  if (response.ok) return encodeLine({{"id", response.id}, {"ok", true}, {"result", response.result}});
  return encodeLine({{"id", response.id}, {"ok", false}, {"error", response.error}});
}

} // namespace pellix

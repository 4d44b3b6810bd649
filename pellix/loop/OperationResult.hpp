#pragma once

// What an operation's handler answers: its result object, or a failure
// message. The request loop turns it into the one reply line.

#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

namespace pellix {

struct OperationResult {
  std::optional<nlohmann::json> result;
  std::string error;

  static OperationResult success(nlohmann::json result) { return {std::move(result), {}}; }
  static OperationResult failure(std::string message) { return {std::nullopt, std::move(message)}; }
  bool ok() const { return result.has_value(); }
};

} // namespace pellix

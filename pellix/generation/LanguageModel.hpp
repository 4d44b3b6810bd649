#pragma once

// The on-device language model behind "ai.status" and "ai.generate". Linux
// has none: `UnavailableLanguageModel` is what pellix runs with; the
// interface keeps the generation steps whole and testable.

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace pellix {

class LanguageModel {
public:
  virtual ~LanguageModel() = default;

  // None when the model can be used; otherwise the reason, as plain text.
  virtual std::optional<std::string> unavailableReason() const = 0;

  struct Failure {
    std::string description;
  };
  // One fresh session with the instructions and no tools, answering the
  // prompt with at most `maximumResponseTokens` tokens: the response text or
  // the failure's description.
  virtual std::variant<std::string, Failure> respond(std::string_view instructions, std::string_view prompt,
                                                     int maximumResponseTokens) = 0;
};

class UnavailableLanguageModel final : public LanguageModel {
public:
  std::optional<std::string> unavailableReason() const override { return "deviceNotEligible"; }
  std::variant<std::string, Failure> respond(std::string_view, std::string_view, int) override {
    return Failure{"deviceNotEligible"};
  }
};

} // namespace pellix

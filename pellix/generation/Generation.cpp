/*
 * Answers two requests against an injected LanguageModel. appleIntelligenceStatus reports whether
 * the model can be used and, if not, why. appleGenerate checks that same availability before
 * anything else, reads and trims task, prompt and context, then asks the model once for a draft
 * under a token limit taken from "max_tokens". Both results carry the same provider and model
 * labels, and a model failure becomes a failed OperationResult carrying its description.
 */
#include "pellix/generation/Generation.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "pellix/protocol/GenerationPrompt.hpp"
#include "pellix/support/UnicodeText.hpp"

namespace pellix {
namespace {

using nlohmann::json;

constexpr const char* kProvider = "apple";
constexpr const char* kModel = "Apple Intelligence";
constexpr int kDefaultMaxTokens = 700;
constexpr int kFewestTokens = 120;
constexpr int kMostTokens = 2000;

// A missing key and a non-string value both give an empty string, so a numeric prompt fails the
// same way as an absent one.
std::string trimmedString(const json& args, const char* key) {
  const auto value = args.find(key);
  if (value == args.end() || !value->is_string()) return {};
  return text::trimmed(value->get_ref<const std::string&>());
}

// "max_tokens" when it is a whole number (a Boolean is not a number),
// clamped to 120..2000; else 700.
int maxTokens(const json& args) {
  const auto value = args.find("max_tokens");
  if (value == args.end() || !value->is_number()) return kDefaultMaxTokens;
  double number = 0;
  // Unsigned is tested first because a non-negative JSON integer also answers true to
  // is_number_integer; huge values are capped at 2000 while still integers.
  if (value->is_number_unsigned()) {
    number = static_cast<double>(std::min<std::uint64_t>(value->get<std::uint64_t>(), kMostTokens));
  } else if (value->is_number_integer()) {
    // Only negative integers reach here, and all of them become -1, which the final clamp lifts to
    // 120.
    number = static_cast<double>(std::clamp<std::int64_t>(value->get<std::int64_t>(), -1, kMostTokens));
  } else {
    // A float must be whole: 300.0 gives 300, 5.0 gives 120, and 300.5 or NaN give the default
    // 700.
    number = value->get<double>();
    if (!std::isfinite(number) || number != std::floor(number)) return kDefaultMaxTokens;
  }
  return static_cast<int>(std::clamp(number, static_cast<double>(kFewestTokens), static_cast<double>(kMostTokens)));
}

} // namespace

OperationResult appleIntelligenceStatus(const LanguageModel& model) {
  const std::optional<std::string> reason = model.unavailableReason();
  return OperationResult::success({{"available", !reason.has_value()},
                                   {"provider", kProvider},
                                   {"model", kModel},
                                   {"reason", reason ? json(*reason) : json(nullptr)}});
}

OperationResult appleGenerate(const nlohmann::json& args, LanguageModel& model) {
  if (const std::optional<std::string> reason = model.unavailableReason()) {
    return OperationResult::failure("Apple Intelligence unavailable: " + *reason);
  }
  std::string task = trimmedString(args, "task");
  const std::string prompt = trimmedString(args, "prompt");
  const std::string context = trimmedString(args, "context");
  if (prompt.empty()) return OperationResult::failure("ai.generate needs prompt");
  if (task.empty()) task = kDefaultGenerationTask;

  auto response = model.respond(kGenerationInstructions, generationPrompt(task, prompt, context), maxTokens(args));
  if (auto* failure = std::get_if<LanguageModel::Failure>(&response)) {
    return OperationResult::failure("Apple Intelligence generation failed: " + failure->description);
  }
  return OperationResult::success(
      {{"provider", kProvider}, {"model", kModel}, {"text", std::move(std::get<std::string>(response))}});
}

} // namespace pellix

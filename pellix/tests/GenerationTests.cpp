// "ai.status" and "ai.generate": Linux's unavailable model, and the
// generation steps behind the model interface with a recording double.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "pellix/generation/Generation.hpp"
#include "pellix/protocol/GenerationPrompt.hpp"

namespace pellix {
namespace generation_tests {

namespace {

using nlohmann::json;

// The model reports an unavailable reason. Status echoes that reason, and generate gives the same
// error for an empty object, a valid prompt and a numeric prompt, so the availability check runs
// before any argument is read.
TEST(Generation, WithoutAModelStatusSaysWhyAndGenerateRefusesBeforeReadingArguments) {
  UnavailableLanguageModel model;
  EXPECT_EQ(*appleIntelligenceStatus(model).result,
            json({{"available", false}, {"provider", "apple"}, {"model", "Apple Intelligence"},
                  {"reason", "deviceNotEligible"}}));
  // Each of the three argument objects must get the identical error; dumping the arguments shows
  // which one failed.
  for (const json& args : {json::object(), json({{"prompt", "Summarise the themes."}}), json({{"prompt", 5}})}) {
    EXPECT_EQ(appleGenerate(args, model).error, "Apple Intelligence unavailable: deviceNotEligible") << args.dump();
  }
}

// An available model that records what it was asked.
class RecordingModel final : public LanguageModel {
public:
  // When set, respond still records its inputs first and then returns this message as a Failure,
  // so arguments can be checked on a failed generation too.
  std::optional<std::string> failure;
  std::string instructions, prompt;
  int maximumTokens = 0;

  // Returning no reason makes the model count as available, which gives status available true and
  // reason null.
  std::optional<std::string> unavailableReason() const override { return std::nullopt; }
  std::variant<std::string, Failure> respond(std::string_view givenInstructions, std::string_view givenPrompt,
                                             int maximumResponseTokens) override {
    instructions = givenInstructions;
    prompt = givenPrompt;
    maximumTokens = maximumResponseTokens;
    if (failure) return Failure{*failure};
    // The leading spaces and trailing line feed show that generate passes the model's text through
    // without trimming it.
    return std::string("  Draft text, unchanged.\n");
  }
};

TEST(Generation, BuildsThePromptFromTrimmedPartsAndReturnsTheTextUnchanged) {
  RecordingModel model;
  EXPECT_EQ(*appleIntelligenceStatus(model).result,
            json({{"available", true}, {"provider", "apple"}, {"model", "Apple Intelligence"}, {"reason", nullptr}}));
  // Each part has whitespace at both ends, including a tab, line feeds and U+2028, to show that
  // every part is trimmed before the prompt is built.
  const OperationResult result = appleGenerate(
      {{"task", " Summarise \n"}, {"prompt", "\tWhat do staff say?\u2028"}, {"context", "\n 40 answers \n"}}, model);
  ASSERT_TRUE(result.ok()) << result.error;
  EXPECT_EQ(*result.result, json({{"provider", "apple"}, {"model", "Apple Intelligence"}, {"text", "  Draft text, unchanged.\n"}}));
  // The sections Task, User request and Vantrel workspace context come in that order, each a
  // heading line then its trimmed text, with a blank line between sections.
  EXPECT_EQ(model.prompt, "Task:\nSummarise\n\nUser request:\nWhat do staff say?\n\nVantrel workspace context:\n40 answers");
  EXPECT_EQ(model.instructions, kGenerationInstructions);
  // Counting line feeds pins the shape of the instructions at five line feeds without restating
  // their text.
  EXPECT_EQ(std::count(model.instructions.begin(), model.instructions.end(), '\n'), 5);
  // With no max_tokens argument the model is asked for 700 tokens.
  EXPECT_EQ(model.maximumTokens, 700);

  // A blank task takes the default; a blank context is left out.
  appleGenerate({{"task", "   "}, {"prompt", "Go"}, {"context", " \n "}}, model);
  // The context section is dropped entirely rather than kept with an empty body.
  EXPECT_EQ(model.prompt, "Task:\nDraft cautious mixed methods support text.\n\nUser request:\nGo");
}

TEST(Generation, ClampsWholeTokenCountsAndIgnoresOthers) {
  RecordingModel model;
  // Each pair is a max_tokens value and the limit the model receives. Whole numbers clamp to 120
  // through 2000 (50 gives 120, -7 gives 120, 5000 gives 2000), and 300.0 counts as whole. A
  // string, 250.5, a boolean or null fall back to 700, while 1e300 and 2^64 − 1 clamp to 2000.
  const std::vector<std::pair<json, int>> cases = {
      {50, 120},    {5000, 2000},  {300, 300},   {300.0, 300}, {"300", 700},  {250.5, 700},
      {-7, 120},    {true, 700},   {nullptr, 700}, {1e300, 2000}, {18446744073709551615u, 2000}};
  for (const auto& [maxTokens, used] : cases) {
    appleGenerate({{"prompt", "Go"}, {"max_tokens", maxTokens}}, model);
    EXPECT_EQ(model.maximumTokens, used) << maxTokens.dump();
  }
}

TEST(Generation, ABlankPromptAndAFailedResponseAreFailures) {
  RecordingModel model;
  // A missing prompt, one of only whitespace including ideographic space U+3000, and a numeric
  // prompt all give the same error.
  for (const json& args : {json::object(), json({{"prompt", " \t\n\u3000"}}), json({{"prompt", 7}})}) {
    EXPECT_EQ(appleGenerate(args, model).error, "ai.generate needs prompt") << args.dump();
  }
  // Setting failure makes respond return a Failure, whose message the error carries after a fixed
  // prefix.
  model.failure = "the context window was exceeded";
  EXPECT_EQ(appleGenerate({{"prompt", "Go"}}, model).error,
            "Apple Intelligence generation failed: the context window was exceeded");
}

} // namespace
}  // namespace generation_tests
} // namespace pellix

#pragma once

// Suggests existing codes for one open-ended response without any network:
// codes rank by the share of their own vocabulary (name and definition) that
// the response uses. Stateless apart from a fixed stopword set; any thread may
// call it.

#include "project-model/ai/OrraQualAISuggestion.hpp"
#include "project-model/qual/OrraQualWorkspace.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orra::OrraQualLocalSuggestEngine {

// A draft with source local and no proposed names, naming at most
// maxSuggestions codes (best first); absent when the response has no usable
// words, the codebook is empty, no code shares a word with the response or
// maxSuggestions is 0 or less.
std::optional<OrraQualAISuggestionDraft> suggest(std::string_view responseText, const std::vector<OrraQualCode>& codes,
                                                 int maxSuggestions);

// Why suggest gave nothing for a maxSuggestions above 0, as the coding screen
// says it: the codebook is empty, the response has no word to match, or no
// code shares a word with it.
std::string whyNoSuggestion(std::string_view responseText, const std::vector<OrraQualCode>& codes);

} // namespace orra::OrraQualLocalSuggestEngine

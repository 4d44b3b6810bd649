/*
 * Suggests codebook codes for an open-ended response by word overlap, with no model. The response
 * and each code's name with its definition are cut into distinct tokens. A code scores the share
 * of its own tokens found in the response, and codes sharing none are dropped. The best-scoring
 * codes become a draft whose rationale lists the shared terms and whose hint names the codes.
 * `whyNoSuggestion` applies the same tokenizer and the same first checks as `suggest` to explain
 * an empty result.
 */
#include "project-model/ai/OrraQualLocalSuggestEngine.hpp"

#include "VantrelCore/support/Text.hpp"

#include <algorithm>
#include <string>
#include <unordered_set>

namespace orra::OrraQualLocalSuggestEngine {

namespace {

// Built once (thread-safe static initialisation) and only read afterwards.
const std::unordered_set<std::string_view>& stopwords() {
    // Entries are lower-case words of at least three letters, since tokens are lower-cased and
    // shorter words are dropped anyway.
    static const std::unordered_set<std::string_view> words{
        "the", "and", "for", "that", "with", "this", "from", "have", "was", "were",
        "are", "but", "not", "you", "your", "they", "their", "about", "into", "than",
    };
    return words;
}

// The distinct tokens of a text in the order they first occur.
struct TokenSet {
    // `tokens` keeps first-occurrence order for output; `members` answers lookups. `add` ignores a
    // token already present.
    std::vector<std::string> tokens;
    std::unordered_set<std::string> members;

    bool empty() const { return tokens.empty(); }
    bool contains(const std::string& token) const { return members.contains(token); }
    void add(std::string token) {
        if (members.insert(token).second) tokens.push_back(std::move(token));
    }
};

// Tokens: maximal runs of letters, marks and numbers of the lower-cased text
// with at least three user-perceived characters, stopwords left out. Tokens
// are kept in NFC so that canonically equal spellings are one token.
TokenSet tokens(std::string_view text) {
    // Lowercasing first makes both stopword and overlap checks case-insensitive: "Rent" and "rent"
    // are one token.
    const std::string lower = vantrel::text::lowercased(text);
    TokenSet set;
    // `begin` and `end` are byte offsets into `lower`.
    auto take = [&](std::size_t begin, std::size_t end) {
        if (begin >= end) return;
        std::string word = vantrel::text::nfc(std::string_view(lower).substr(begin, end - begin));
        // Counting user-perceived characters makes a word with a combining accent count its
        // letters, not its code points or bytes.
        if (vantrel::text::characterCount(word) < 3 || stopwords().contains(word)) return;
        set.add(std::move(word));
    };
    std::size_t wordStart = 0;
    std::size_t i = 0;
    // decodeUTF8 advances `i` past one code point. Each non-alphanumeric one closes the current
    // run, and the next run starts after it. "low-cost pay" gives "low", "cost", "pay"; two
    // separators in a row give an empty run, which `take` skips.
    while (i < lower.size()) {
        const std::size_t start = i;
        const char32_t c = vantrel::text::decodeUTF8(lower, i);
        if (!vantrel::text::isAlphanumeric(c)) {
            take(wordStart, start);
            wordStart = i;
        }
    }
    // The last run has no separator after it.
    take(wordStart, lower.size());
    return set;
}

struct ScoredCode {
    // Points into the caller's `codes`, so it is valid only during `suggest`.
    const OrraQualCode* code;
    double score;
    std::vector<std::string> overlap; // tokens shared with the response
};

constexpr std::string_view kOpenQuote = "\u201C";
constexpr std::string_view kCloseQuote = "\u201D";
constexpr std::size_t kMaximumRationaleTerms = 6;

std::string quoted(const std::string& name) {
    std::string text(kOpenQuote);
    text += name;
    text += kCloseQuote;
    return text;
}

// Collects up to six distinct terms, code by code in ranking order and, within a code, in the
// order of its vocabulary. Every kept code has at least one overlap, so the list is never empty.
std::string rationaleText(const std::vector<ScoredCode>& taken) {
    std::vector<std::string> terms;
    std::unordered_set<std::string> seen;
    for (const ScoredCode& scored : taken) {
        for (const std::string& term : scored.overlap) {
            if (terms.size() == kMaximumRationaleTerms) break;
            if (seen.insert(term).second) terms.push_back(term);
        }
    }
    std::string text = "Local assist matched terms: ";
    for (std::size_t i = 0; i < terms.size(); ++i) {
        if (i > 0) text += ", ";
        text += terms[i];
    }
    text += ".";
    return text;
}

// One code gets a "reflect" sentence; two or more are quoted and joined with " and ".
std::string semanticHintText(const std::vector<ScoredCode>& taken) {
    if (taken.size() == 1)
        return "This response may reflect " + quoted(taken.front().code->name) +
               " based on overlapping language. Confirm before accepting.";
    std::string text = "This response may touch ";
    for (std::size_t i = 0; i < taken.size(); ++i) {
        if (i > 0) text += " and ";
        text += quoted(taken[i].code->name);
    }
    text += ". Review whether both apply.";
    return text;
}

} // namespace

std::optional<OrraQualAISuggestionDraft> suggest(std::string_view responseText, const std::vector<OrraQualCode>& codes,
                                                 int maxSuggestions) {
    // No codes or a non-positive limit give no draft.
    if (codes.empty() || maxSuggestions <= 0) return std::nullopt;
    const TokenSet response = tokens(responseText);
    if (response.empty()) return std::nullopt;

    std::vector<ScoredCode> kept;
    for (const OrraQualCode& code : codes) {
        // The space keeps the last word of the name apart from the first word of the definition.
        const TokenSet vocabulary = tokens(code.name + " " + code.definition);
        if (vocabulary.empty()) continue;
        std::vector<std::string> overlap;
        for (const std::string& token : vocabulary.tokens)
            if (response.contains(token)) overlap.push_back(token);
        if (overlap.empty()) continue;
        // The share of the code's vocabulary that the response contains, whatever the response's
        // length. Vocabulary {cost, price, rent, housing} with "rent" and "cost" in the response
        // scores 2/4 = 0.5.
        const double score = static_cast<double>(overlap.size()) / static_cast<double>(vocabulary.tokens.size());
        kept.push_back(ScoredCode{&code, score, std::move(overlap)});
    }
    if (kept.empty()) return std::nullopt;

    // stable_sort keeps codebook order among equal scores.
    std::stable_sort(kept.begin(), kept.end(), [](const ScoredCode& a, const ScoredCode& b) { return a.score > b.score; });
    if (kept.size() > static_cast<std::size_t>(maxSuggestions)) kept.resize(static_cast<std::size_t>(maxSuggestions));

    const std::size_t k = kept.size();
    OrraQualAISuggestionDraft draft;
    for (const ScoredCode& scored : kept) draft.suggestedCodeIDs.push_back(scored.code->id);
    // The top score gains 0.08 for each further kept code, counting at most three codes, and is
    // capped at 0.95. A top score of 0.5 gives 0.5 with one code and 0.66 with three or more; a
    // top score of 1.0 gives 0.95.
    draft.confidence = std::min(kept.front().score + 0.08 * static_cast<double>(std::min<std::size_t>(k, 3) - 1), 0.95);
    draft.rationale = rationaleText(kept);
    draft.semanticHint = semanticHintText(kept);
    draft.source = OrraAISuggestionSource::local;
    return draft;
}

// Checks the same two conditions as the start of `suggest`, in the same order. Any other case
// falls through to the message that no code shares a word.
std::string whyNoSuggestion(std::string_view responseText, const std::vector<OrraQualCode>& codes) {
    if (codes.empty()) return "The codebook has no codes yet, so local assist has nothing to suggest.";
    if (tokens(responseText).empty())
        return "This answer has no word local assist can match: it matches words of three or more letters, "
               "other than common words such as \u201Cthe\u201D and \u201Cwith\u201D.";
    return "No code in the codebook shares a word with this answer.";
}

} // namespace orra::OrraQualLocalSuggestEngine

/*
 * Checks the local suggestion engine. It ranks codebook codes by the share of each code's tokens
 * (from name and definition) that occur in a response, and returns an optional draft. The table
 * cases in the first test pin down tokenising, ranking, the confidence formula and the hint
 * wording. The second test pins down the rationale's term list, and the third feeds malformed,
 * empty and very large input. Helpers give code i an ID built from i and parse the rationale back
 * into a multiset, so expectations name codes by index and ignore term order.
 */
#include "project-model/ai/OrraQualLocalSuggestEngine.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace orra_qual_local_suggest_engine_tests {
using namespace orra;
using vantrel::UUID;

namespace {

struct CodeText {
    std::string name;
    std::string definition;
};

// Only the last byte varies, set to index + 1, so indices 0 to 254 give distinct IDs; expected ID
// lists are rebuilt from indices with this same function.
UUID codeID(std::size_t index) {
    UUID id;
    id.bytes[15] = static_cast<std::uint8_t>(index + 1);
    return id;
}

// Code i of the result carries codeID(i), which is how the indices in Case::expected map onto
// suggestedCodeIDs.
std::vector<OrraQualCode> codebook(const std::vector<CodeText>& texts) {
    std::vector<OrraQualCode> codes;
    for (std::size_t i = 0; i < texts.size(); ++i)
        codes.push_back(OrraQualCode{.id = codeID(i), .name = texts[i].name, .definition = texts[i].definition});
    return codes;
}

// The matched terms of a rationale; their order is not defined.
std::multiset<std::string> rationaleTerms(const std::string& rationale) {
    const std::string prefix = "Local assist matched terms: ";
    EXPECT_TRUE(rationale.starts_with(prefix)) << rationale;
    EXPECT_TRUE(rationale.ends_with(".")) << rationale;
    std::multiset<std::string> terms;
    // Guards the substr below: a rationale shorter than the prefix plus the final period would
    // make the length wrap around as an unsigned value; the EXPECTs above have already recorded
    // the failure.
    if (rationale.size() < prefix.size() + 1) return terms;
    std::string list = rationale.substr(prefix.size(), rationale.size() - prefix.size() - 1);
    // Splits on ", "; for the last term find returns npos and substr(start, npos - start) takes
    // the rest. Example: "Local assist matched terms: shift, late, hours." gives list "shift,
    // late, hours" and the terms shift, late and hours.
    for (std::size_t start = 0;;) {
        const std::size_t comma = list.find(", ", start);
        terms.insert(list.substr(start, comma - start));
        if (comma == std::string::npos) break;
        start = comma + 2;
    }
    return terms;
}

// Wording for a draft with exactly one suggested code; rows with several codes spell out the "may
// touch" sentence themselves.
std::string oneCodeHint(const std::string& name) {
    return "This response may reflect \u201C" + name + "\u201D based on overlapping language. Confirm before accepting.";
}

// One table row: the response, the codebook texts, the limit passed to suggest, and what the draft
// must hold. Rows expecting no draft fill only the first four fields, and an empty terms set
// leaves the rationale unchecked.
struct Case {
    const char* what;
    std::string response;
    std::vector<CodeText> codes;
    int maxSuggestions;
    std::vector<std::size_t> expected; // code indices in rank order; empty: no draft
    double confidence = 0;
    std::string semanticHint;
    std::multiset<std::string> terms;
};

} // namespace

TEST(OrraQualLocalSuggestEngine, RanksCodesByTheShareOfTheirVocabularyInTheResponse) {
    const std::vector<CodeText> shifts{{"Shift work", "late hours"}, {"Overtime", "late nights"}};
    const std::vector<CodeText> tenWords{{"Broad", "alpha bravo charlie delta echo foxtrot golf hotel india"},
                                         {"Alpha kilo", ""},
                                         {"Bravo lima", ""}};
    // A score is matched tokens over the code's tokens; stopwords and words under three characters
    // are not tokens. Budget pressure with Money worries has budget, pressure, money and worries,
    // three of which are in the response, so 0.75. A second suggested code adds 0.08 (Shift work
    // 3/4 plus Overtime 1/3 gives 0.83; two scores of 1/2 give 0.58), and 0.95 caps the result:
    // Broad at 9/10 with two more codes, or the one-token Wages at 1/1.
    const Case cases[] = {
        {"one code: 3 of its 4 tokens", "Money and budget worries", {{"Budget pressure", "Money worries"}}, 3, {0},
         0.75, oneCodeHint("Budget pressure"), {"budget", "money", "worries"}},
        {"only stopwords and short words", "we are not for it", {{"Not for us", "we are"}, {"Weather", ""}}, 3, {}},
        {"a code of stopwords only never matches", "the and for harvest",
         {{"The", "and for it"}, {"Harvest", "crops"}}, 3, {1}, 0.5, oneCodeHint("Harvest"), {"harvest"}},
        {"no stemming", "Costs are high", {{"Cost", ""}}, 3, {}},
        {"empty codebook", "Money and budget worries with long rich words", {}, 3, {}},
        {"maxSuggestions 0", "Money and budget worries", {{"Budget pressure", "Money worries"}}, 0, {}},
        {"negative maxSuggestions", "Money and budget worries", {{"Budget pressure", "Money worries"}}, -1, {}},
        {"maxSuggestions 1 adds nothing to the top score", "late hours every shift", shifts, 1, {0}, 0.75,
         oneCodeHint("Shift work"), {"shift", "late", "hours"}},
        {"two codes add 0.08", "late hours every shift", shifts, 3, {0, 1}, 0.83,
         "This response may touch \u201CShift work\u201D and \u201COvertime\u201D. Review whether both apply.",
         {"shift", "late", "hours"}},
        {"three codes capped at 0.95", "alpha bravo charlie delta echo foxtrot golf hotel india", tenWords, 3,
         {0, 1, 2}, 0.95,
         "This response may touch \u201CBroad\u201D and \u201CAlpha kilo\u201D and \u201CBravo lima\u201D. "
         "Review whether both apply."},
        {"equal scores keep codebook order", "wages", {{"Zeta", "wages"}, {"Alpha", "wages"}}, 3, {0, 1}, 0.58,
         "This response may touch \u201CZeta\u201D and \u201CAlpha\u201D. Review whether both apply.", {"wages"}},
        {"a later code with a higher score comes first", "wages",
         {{"Zeta", "wages"}, {"Alpha", "wages"}, {"Wages", ""}}, 2, {2, 0}, 0.95,
         "This response may touch \u201CWages\u201D and \u201CZeta\u201D. Review whether both apply.", {"wages"}},
        {"case does not matter", "CAF\u00C9 visits", {{"Caf\u00E9 culture", ""}}, 3, {0}, 0.5,
         oneCodeHint("Caf\u00E9 culture"), {"caf\u00E9"}},
        {"canonically equal spellings are one token", "cafe\u0301 visits", {{"Caf\u00E9 culture", ""}}, 3, {0},
         0.5, oneCodeHint("Caf\u00E9 culture"), {"caf\u00E9"}},
        {"apostrophes split words", "I don't care about my children's school",
         {{"Don't know", ""}, {"Children", "family"}}, 3, {0, 1}, 0.58,
         "This response may touch \u201CDon't know\u201D and \u201CChildren\u201D. Review whether both apply.",
         {"don", "children"}},
        {"hyphens and underscores split, digits belong to words", "COVID-19 lockdown2020 remote_work",
         {{"covid19", ""}, {"Lockdown2020", "remote"}}, 3, {1}, 0.95, oneCodeHint("Lockdown2020"),
         {"lockdown2020", "remote"}},
        // Lengths count characters, not bytes or code points: 東京 (6 bytes) and
        // é́é́ written with combining accents (6 bytes, 4 code points) are two characters.
        {"tokens need three characters", "\u6771\u4EAC\u90FD \u6771\u4EAC e\u0301e\u0301",
         {{"\u6771\u4EAC", ""}, {"e\u0301e\u0301", ""}, {"\u6771\u4EAC\u90FD", ""}}, 3, {2}, 0.95,
         oneCodeHint("\u6771\u4EAC\u90FD"), {"\u6771\u4EAC\u90FD"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The codebook is rebuilt for each row, so IDs restart at codeID(0) every time.
        const auto draft = OrraQualLocalSuggestEngine::suggest(c.response, codebook(c.codes), c.maxSuggestions);
        // Rows with no shared token, an empty codebook or a maxSuggestions of 0 or below must give
        // no draft, and nothing else is checked for them.
        if (c.expected.empty()) {
            EXPECT_FALSE(draft);
            continue;
        }
        // An ASSERT failure here returns from the whole test, so later rows are not run.
        ASSERT_TRUE(draft);
        std::vector<UUID> ids;
        for (std::size_t index : c.expected) ids.push_back(codeID(index));
        EXPECT_EQ(draft->suggestedCodeIDs, ids);
        // The local engine only points at existing codes and proposes no new code names.
        EXPECT_TRUE(draft->proposedCodeNames.empty());
        // EXPECT_DOUBLE_EQ allows a few ULPs, so a sum such as 0.75 + 0.08 compares equal to the
        // literal 0.83.
        EXPECT_DOUBLE_EQ(draft->confidence, c.confidence);
        EXPECT_EQ(draft->semanticHint, c.semanticHint);
        EXPECT_EQ(draft->source, OrraAISuggestionSource::local);
        if (!c.terms.empty()) {
            EXPECT_EQ(rationaleTerms(draft->rationale), c.terms) << draft->rationale;
        }
    }
}

TEST(OrraQualLocalSuggestEngine, RationaleListsAtMostSixTermsEachOnce) {
    // The first code shares nine terms with the response; the others only terms
    // it already gave, except "kilo", which comes too late to be listed.
    const auto codes = codebook({{"Broad", "alpha bravo charlie delta echo foxtrot golf hotel india"},
                                 {"Alpha kilo", "zulu yankee xray whiskey victor"},
                                 {"Bravo", "mike"}});
    // Broad matches 9 of its 10 tokens (0.9), Bravo 1 of 2 (0.5), and Alpha kilo only alpha and
    // kilo of 7 (about 0.29), which gives the order 0, 2, 1 checked next.
    const auto draft = OrraQualLocalSuggestEngine::suggest(
        "alpha bravo charlie delta echo foxtrot golf hotel india kilo", codes, 3);
    ASSERT_TRUE(draft);
    ASSERT_EQ(draft->suggestedCodeIDs, (std::vector<UUID>{codeID(0), codeID(2), codeID(1)}));
    const std::multiset<std::string> terms = rationaleTerms(draft->rationale);
    // Broad alone offers nine overlapping terms, so six is a cap and not the number available;
    // every listed term must come from Broad's overlap, so kilo, reached only through the
    // last-ranked code, is left out.
    EXPECT_EQ(terms.size(), 6u) << draft->rationale;
    const std::set<std::string> firstOverlap{"alpha", "bravo", "charlie", "delta", "echo", "foxtrot", "golf", "hotel", "india"};
    for (const std::string& term : terms) {
        EXPECT_TRUE(firstOverlap.contains(term)) << term;
        EXPECT_EQ(terms.count(term), 1u) << term;
    }

    // Terms shared by two codes are listed once.
    const auto shared = OrraQualLocalSuggestEngine::suggest("wages rise", codebook({{"Wages", ""}, {"Pay", "wages"}}), 3);
    ASSERT_TRUE(shared);
    // Wages scores 1/1 and Pay 1/2, both through wages, and the rationale names that term once.
    EXPECT_EQ(shared->rationale, "Local assist matched terms: wages.");
}

TEST(OrraQualLocalSuggestEngine, HostileTextGivesNoCrash) {
    const auto codes = codebook({{"Budget", "money"}});
    // Invalid UTF-8 separates words like any other non-letter.
    const auto draft = OrraQualLocalSuggestEngine::suggest("\xFF\xFEmoney\xC3(budget\xE2\x82", codes, 3);
    ASSERT_TRUE(draft);
    // money and budget survive as tokens between the invalid bytes and match both of Budget's
    // tokens, so 1.0 is capped at 0.95.
    EXPECT_EQ(draft->confidence, 0.95);
    // The length is given explicitly because a plain literal would end at its first NUL; neither
    // NULs nor the empty string yield a token, so there is no draft.
    EXPECT_FALSE(OrraQualLocalSuggestEngine::suggest(std::string("\0\0\0", 3), codes, 3));
    EXPECT_FALSE(OrraQualLocalSuggestEngine::suggest("", codes, 3));
    // A single 1 MiB token is used both in the response and as the code's name; both of the code's
    // tokens match, giving 1.0, capped at 0.95.
    const std::string huge(1 << 20, 'x');
    const auto long_ = OrraQualLocalSuggestEngine::suggest(huge + " money", codebook({{huge, "money"}}), 3);
    ASSERT_TRUE(long_);
    EXPECT_EQ(long_->confidence, 0.95);
}
}  // namespace orra_qual_local_suggest_engine_tests

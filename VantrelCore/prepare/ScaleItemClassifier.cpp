#include "VantrelCore/prepare/ScaleItemClassifier.hpp"

#include "VantrelCore/support/JSONDOM.hpp"
#include "VantrelCore/support/NumberParsing.hpp"
#include "VantrelCore/support/NumberText.hpp"
#include "VantrelCore/support/Text.hpp"
#include "VantrelCore/support/ThreadPool.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_set>
#include <utility>

namespace vantrel {

using Category = ScaleItemClassification::Category;

nlohmann::ordered_json toJSON(const ScaleItemClassification& c) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object["columnName"] = c.columnName;
    object["category"] = rawValue(c.category);
    object["scaleProbability"] = json::numberToJSON<nlohmann::ordered_json>(c.scaleProbability);
    object["reasons"] = c.reasons;
    object["autoSelectAsScale"] = c.autoSelectAsScale;
    return object;
}

ScaleItemClassification readScaleItemClassification(const json::Value& value) {
    value.requireObject();
    ScaleItemClassification c;
    c.columnName = value.requireString("columnName");
    c.category = value.requireEnum<Category>("category");
    c.scaleProbability = value.requireNumber("scaleProbability");
    c.reasons = value.requireStrings("reasons");
    c.autoSelectAsScale = value.requireBool("autoSelectAsScale");
    return c;
}

namespace ScaleItemClassifier {
namespace {

// In list order: the first hit is the one reported.
constexpr std::array<std::string_view, 46> kScaleKeywords{
    "agree",       "disagree",   "strongly",    "satisfied",   "satisfaction", "confident",  "confidence",
    "comfortable", "believe",    "feel",        "perceive",    "perception",   "likely",     "frequency",
    "often",       "effective",  "effectiveness", "quality",   "useful",       "clear",      "prepared",
    "motivated",   "engaged",    "supported",   "belonging",   "trust",        "impact",     "improvement",
    "difficulty",  "stress",     "anxiety",     "self-efficacy", "efficacy",   "attitude",   "behavior",
    "experience",  "rate",       "rating",      "extent",      "important",    "helpful",    "fair",
    "respect",     "safe",       "valued",      "recommend"};

constexpr std::array<std::string_view, 60> kInformationalKeywords{
    "age",        "gender",     "sex",        "race",       "ethnicity", "ethnic",    "department", "dept",
    "school",     "college",    "university", "program",    "role",      "title",     "job",        "position",
    "grade",      "grade level", "year",      "years",      "experience", "tenure",   "location",   "city",
    "state",      "country",    "zip",        "postal",     "email",     "e-mail",    "name",       "first name",
    "last name",  "respondent", "id",         "identifier", "uuid",      "date",      "time",       "timestamp",
    "created",    "modified",   "consent",    "section",    "group",     "cohort",    "class",      "classroom",
    "site",       "district",   "building",   "employee",   "student",   "participant", "phone",    "address",
    "salary",     "income",     "count",      "number of"};

using WordSet = std::unordered_set<std::string_view>;

// Built once, on the first use from any thread.
const WordSet& idMetadataKeywords() {
    static const WordSet words{"id",    "identifier", "uuid",     "email",    "e-mail",  "name",
                               "first name", "last name", "date", "time",     "timestamp", "created",
                               "modified", "respondent", "phone", "address"};
    return words;
}

const WordSet& missingTokens() {
    static const WordSet words{"", "na", "n/a", "null", ".", "-", "missing"};
    return words;
}

constexpr std::array<std::string_view, 10> kBooleanLikeValues{"yes", "no", "y", "n", "true", "false", "0", "1", "t", "f"};

// Longest text whose lower-case form can be a missing token: full lower-casing
// shrinks a text by at most a factor of three (the Kelvin sign's three bytes become "k").
constexpr std::size_t kLongestMissingCandidate = 3 * 7;

struct LikertRange {
    std::int64_t minimum = 0;
    std::int64_t maximum = 0;
    bool operator==(const LikertRange&) const = default;
};

bool isIntegral(double x) { return x == std::round(x); }

// cleanValues: trimmed cells without the missing tokens, as views into the column.
std::vector<std::string_view> cleanValues(const std::vector<std::string>& column) {
    std::vector<std::string_view> cleaned;
    cleaned.reserve(column.size());
    for (const std::string& cell : column) {
        const std::string_view trimmed = text::trimmedView(cell);
        if (trimmed.size() <= kLongestMissingCandidate && missingTokens().count(text::lowercased(trimmed))) continue;
        cleaned.push_back(trimmed);
    }
    return cleaned;
}

// At least 80 % of the values hold the date pattern at their start. Stops as
// soon as the share is decided either way.
bool looksLikeDates(const std::vector<std::string_view>& values) {
    if (values.empty()) return false;
    static const text::Regex datePattern(R"(^\s*\d{1,4}[-/:.]\d{1,2}([-/:.T ]\d{1,4})*)");
    const auto n = static_cast<double>(values.size());
    std::size_t matches = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (static_cast<double>(matches + (values.size() - i)) / n < 0.8) return false;
        if (static_cast<double>(matches) / n >= 0.8) return true;
        if (datePattern.search(values[i])) ++matches;
    }
    return static_cast<double>(matches) / n >= 0.8;
}

bool looksLikeLongText(const std::vector<std::string_view>& values) {
    if (values.empty()) return false;
    double characters = 0;
    std::size_t wordy = 0; // values with more than three blanks
    for (std::string_view v : values) {
        characters += static_cast<double>(text::characterCount(v));
        if (std::count(v.begin(), v.end(), ' ') > 3) ++wordy;
    }
    const auto n = static_cast<double>(values.size());
    return characters / n > 40 || static_cast<double>(wordy) / n >= 0.5;
}

bool isBooleanLike(const std::unordered_set<std::string>& distinct) {
    return std::all_of(distinct.begin(), distinct.end(), [](const std::string& value) {
        return std::find(kBooleanLikeValues.begin(), kBooleanLikeValues.end(), value) != kBooleanLikeValues.end();
    });
}

// What the values of one column say, gathered in one pass over its cleaned values.
struct ColumnFacts {
    std::size_t n = 0;                 // cleaned values
    std::size_t distinctCount = 0;     // distinct lower-cased values
    bool booleanLike = false;          // 1 or 2 distinct values, all boolean-like
    bool mostlyNumeric = false;
    bool nonInteger = true;            // no numbers, or one that is not integral
    std::optional<double> lowest, highest; // of the numbers, NaN left out
    std::optional<LikertRange> likert;
    bool allContainAt = false;
    bool dates = false;
    bool longText = false;
};

ColumnFacts factsOf(const std::vector<std::string>& column) {
    const std::vector<std::string_view> cleaned = cleanValues(column);
    ColumnFacts f;
    f.n = cleaned.size();

    std::unordered_set<std::string> distinct;
    std::size_t numbers = 0;
    bool allIntegral = true;
    bool allContainAt = true;
    for (std::string_view value : cleaned) {
        distinct.insert(text::lowercased(value));
        if (value.find('@') == std::string_view::npos) allContainAt = false;
        const std::optional<double> number = parseNumberKeepingNaN(value);
        if (!number) continue;
        ++numbers;
        if (!isIntegral(*number)) allIntegral = false;
        if (std::isnan(*number)) continue;
        f.lowest = f.lowest ? std::min(*f.lowest, *number) : *number;
        f.highest = f.highest ? std::max(*f.highest, *number) : *number;
    }
    f.distinctCount = distinct.size();
    f.booleanLike = (f.distinctCount == 1 || f.distinctCount == 2) && isBooleanLike(distinct);
    f.mostlyNumeric = f.n > 0 && static_cast<double>(numbers) / static_cast<double>(f.n) >= 0.85;
    f.nonInteger = numbers == 0 || !allIntegral;

    // likertRange: every value a whole number, within 0..10, at least two of them distinct.
    if (f.n > 0 && numbers == f.n && allIntegral && f.lowest && *f.lowest >= 0 && *f.highest <= 10 &&
        *f.lowest < *f.highest)
        f.likert = LikertRange{static_cast<std::int64_t>(*f.lowest), static_cast<std::int64_t>(*f.highest)};

    f.allContainAt = f.n > 0 && allContainAt;
    if (f.n > 0 && !f.allContainAt) f.dates = looksLikeDates(cleaned);
    f.longText = looksLikeLongText(cleaned);
    return f;
}

// The keywords of the list, in list order, that hit the text: as a substring
// when the keyword holds a blank or a hyphen, else as one of the text's tokens.
std::vector<std::string_view> matchedKeywords(std::span<const std::string_view> keywords, std::string_view text,
                                              const std::unordered_set<std::string>& tokens) {
    std::vector<std::string_view> hits;
    for (std::string_view keyword : keywords) {
        const bool phrase = keyword.find_first_of(" -") != std::string_view::npos;
        if (phrase ? text.find(keyword) != std::string_view::npos : tokens.count(std::string(keyword)) > 0)
            hits.push_back(keyword);
    }
    return hits;
}

std::string quoted(std::string_view keyword) { return "Name contains '" + std::string(keyword) + "'"; }

ScaleItemClassification classifyColumn(const std::string& columnName, const ColumnFacts& f,
                                       std::string_view questionText, bool neighborHasLikert) {
    const std::optional<LikertRange>& likert = f.likert;
    const std::string text = text::lowercased(columnName) + " " + text::lowercased(questionText);
    const std::vector<std::string> tokenList = text::nameTokens(text);
    const std::unordered_set<std::string> tokens(tokenList.begin(), tokenList.end());

    double S = 0.5, I = 0, D = 0;
    std::vector<std::string> reasons;

    // Name signals.
    const auto infoHits = matchedKeywords(kInformationalKeywords, text, tokens);
    const auto scaleHits = matchedKeywords(kScaleKeywords, text, tokens);
    if (!infoHits.empty()) {
        const std::string_view k = infoHits.front();
        S = 0.2;
        if (idMetadataKeywords().count(k)) {
            reasons.push_back(quoted(k) + " (ID / metadata)");
            D = 0.3;
        } else {
            reasons.push_back(quoted(k) + " (demographic)");
            I = 0.3;
        }
    } else if (!scaleHits.empty()) {
        reasons.push_back(quoted(scaleHits.front()));
        S = 0.75;
    }

    // Likert signal.
    if (likert) {
        reasons.push_back("Bounded " + numtext::integer(likert->minimum) + "-" + numtext::integer(likert->maximum) +
                          " Likert range");
        S += 0.32;
        if (neighborHasLikert) {
            reasons.push_back("Shares Likert range with neighbor");
            S += 0.12;
        }
    }

    // Value signals.
    if (f.n > 0) {
        const double ratio = static_cast<double>(f.distinctCount) / static_cast<double>(f.n);
        if (ratio < 0.9 && f.distinctCount >= 2 && f.distinctCount <= 12) S += 0.05;
        if (f.n >= 4 && ratio >= 0.9) {
            reasons.push_back("Mostly unique values (looks like an ID)");
            S -= 0.3;
            D += 0.3;
        }
        if (f.allContainAt) {
            reasons.push_back("Values look like emails");
            S -= 0.35;
            D += 0.35;
        } else if (f.dates) {
            reasons.push_back("Values look like dates / timestamps");
            S -= 0.3;
            D += 0.3;
        }
    }

    if (f.longText) {
        reasons.push_back("Long free-text values");
        S -= 0.3;
        I += 0.3;
    }

    if (!likert && f.mostlyNumeric) {
        const bool outsideScale = f.nonInteger || (f.highest && (*f.highest > 12 || *f.lowest < 0 ||
                                                                 *f.highest - *f.lowest > 10));
        if (outsideScale) {
            reasons.push_back("Numeric range looks demographic / count, not a scale");
            S -= 0.22;
            I += 0.22;
        }
    }

    if (f.booleanLike) {
        reasons.push_back("Boolean / yes-no values");
        S -= 0.18;
        I += 0.18;
    } else if (f.distinctCount < 2) {
        reasons.push_back("Single distinct value");
        S -= 0.2;
        I += 0.2;
    }

    // Verdict, on the unrounded score.
    const Category metadataOrInformational =
        D >= I && D > 0 ? Category::likelyIDMetadata : Category::likelyInformational;
    double probability = 0;
    Category category = metadataOrInformational;
    bool preselect = false;
    if (S < 0) {
        probability = 0;
    } else if (S >= 1) {
        probability = 1;
        category = Category::likelyScale;
        preselect = true;
    } else {
        probability = S;
        if (S >= 0.8) {
            category = Category::likelyScale;
            preselect = true;
        } else if (S >= 0.55) {
            category = Category::unclear;
        }
    }

    if (reasons.empty()) reasons.emplace_back("No strong scale or informational signals");
    if (reasons.size() > 4) reasons.resize(4);
    return {columnName, category, std::round(probability * 100) / 100, std::move(reasons), preselect};
}

} // namespace

std::vector<ScaleItemClassification> classify(const std::vector<std::string>& headers,
                                              const std::vector<std::vector<std::string>>& columns,
                                              const std::map<std::string, std::string>& questionText) {
    // Only the columns with a header, and the one after the last header (a neighbour), matter.
    const std::size_t used = std::min(columns.size(), headers.size() + 1);
    std::vector<ColumnFacts> facts(used);
    ThreadPool::parallelFor(used, [&](std::size_t i) { facts[i] = factsOf(columns[i]); });

    // neighborSharesLikert: the column before, or else the one after, has the same range.
    const auto neighborShares = [&](std::size_t i) {
        const std::optional<LikertRange>& range = facts[i].likert;
        if (!range) return false;
        if (i > 0 && facts[i - 1].likert == range) return true;
        return i + 1 < used && facts[i + 1].likert == range;
    };

    static const ColumnFacts noValues;
    std::vector<ScaleItemClassification> result;
    result.reserve(headers.size());
    for (std::size_t i = 0; i < headers.size(); ++i) {
        const auto question = questionText.find(headers[i]);
        const std::string_view wording = question == questionText.end() ? std::string_view() : question->second;
        if (i < used)
            result.push_back(classifyColumn(headers[i], facts[i], wording, neighborShares(i)));
        else
            result.push_back(classifyColumn(headers[i], noValues, wording, false));
    }
    return result;
}

} // namespace ScaleItemClassifier
} // namespace vantrel

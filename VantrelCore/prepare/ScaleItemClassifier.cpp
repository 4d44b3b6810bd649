#include "VantrelCore/prepare/ScaleItemClassifier.hpp"

#include "VantrelCore/support/Cancellation.hpp"
#include "VantrelCore/support/JSONDOM.hpp"
#include "VantrelCore/support/NumberParsing.hpp"
#include "VantrelCore/support/NumberText.hpp"
#include "VantrelCore/support/Text.hpp"
#include "VantrelCore/support/TextSlot.hpp"
#include "VantrelCore/support/ThreadPool.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_set>
#include <vector>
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

bool isIntegral(double x) { return x == std::round(x); }

// Whether the trimmed text may be a missing token: every token starts with
// "n", "m", "." or "-" (or is empty), and no character outside ASCII
// lower-cases to one of those; other text needs no lower-casing to tell.
bool mayBeMissingToken(std::string_view trimmed) {
    if (trimmed.empty()) return true;
    switch (trimmed.front()) {
    case 'n': case 'N': case 'm': case 'M': case '.': case '-': return trimmed.size() <= kLongestMissingCandidate;
    default: return false;
    }
}

// A column's cells read one after another, until a visit returns false:
// texts handed in, or a column of a table where it lies (a cell past a short
// row's end reads as empty), so a large dataset's columns are not copied.
struct TextColumn {
    const std::vector<std::string>* cells;
    template <typename Visit> void forEach(const Visit& visit) const {
        for (const std::string& cell : *cells)
            if (!visit(std::string_view(cell))) return;
    }
};
struct TableColumn {
    // Work that may be stopped checks for a stop after this many rows.
    static constexpr std::size_t kRowsBetweenStopChecks = std::size_t{1} << 16;

    const Table* rows;
    std::size_t index;
    template <typename Visit> void forEach(const Visit& visit) const {
        for (std::size_t r = 0; r < rows->size(); ++r) {
            if (r % kRowsBetweenStopChecks == kRowsBetweenStopChecks - 1) Cancellation::checkpoint("scale items");
            const RowView row = (*rows)[r];
            if (!visit(index < row.size() ? row[index].view() : std::string_view())) return;
        }
    }
};

// cleanValues, visited in place: visit(value) for every trimmed cell that is
// not a missing token, in order, until a visit returns false.
template <typename Column, typename Visit> void forEachCleanValue(const Column& column, const Visit& visit) {
    column.forEach([&](std::string_view cell) {
        const std::string_view trimmed = text::trimmedView(cell);
        if (mayBeMissingToken(trimmed) && missingTokens().count(text::lowercased(trimmed))) return true;
        return static_cast<bool>(visit(trimmed));
    });
}

bool isASCIIDigit(char c) { return c >= '0' && c <= '9'; }
bool isASCII(char c) { return static_cast<unsigned char>(c) < 0x80; }

// The date pattern below, decided without the regular-expression engine where
// the deciding characters are ASCII. A cleaned value is trimmed, so a match
// starts at its first character: 1 to 4 digits, one of "-/:." and a digit
// (the rest of the pattern may match nothing). Fewer digits than the leading
// run are followed by a digit, never a separator, so only the whole run can
// match. Nothing when a non-ASCII character could be a digit of another
// script: the Regex decides then.
std::optional<bool> asciiDateStart(std::string_view v) {
    std::size_t digits = 0;
    while (digits < v.size() && isASCIIDigit(v[digits])) ++digits;
    if (digits < v.size() && !isASCII(v[digits])) return std::nullopt;
    if (digits == 0 || digits > 4 || digits + 1 >= v.size()) return false;
    if (std::string_view("-/:.").find(v[digits]) == std::string_view::npos) return false;
    const char next = v[digits + 1];
    if (!isASCII(next)) return std::nullopt;
    return isASCIIDigit(next);
}

// looksLikeDates of the n cleaned values: at least 80 % hold the date pattern
// at their start. Stops as soon as the share is decided either way.
template <typename Column> bool looksLikeDates(const Column& column, std::size_t n) {
    if (n == 0) return false;
    static const text::Regex datePattern(R"(^\s*\d{1,4}[-/:.]\d{1,2}([-/:.T ]\d{1,4})*)");
    const auto share = [n](std::size_t count) { return static_cast<double>(count) / static_cast<double>(n); };
    std::size_t seen = 0, matches = 0;
    std::optional<bool> decided;
    forEachCleanValue(column, [&](std::string_view value) {
        if (share(matches + (n - seen)) < 0.8) decided = false;
        else if (share(matches) >= 0.8) decided = true;
        if (decided) return false;
        const std::optional<bool> ascii = asciiDateStart(value);
        if (ascii ? *ascii : datePattern.search(value)) ++matches;
        ++seen;
        return true;
    });
    return decided ? *decided : share(matches) >= 0.8;
}

// A set of texts by open addressing (short texts kept in their slots, longer
// ones as views: those texts must outlive the set).
class TextSet {
public:
    std::size_t size() const { return count_; }

    bool contains(std::string_view key) const { return !slots_.empty() && slots_[find(key, hash(key))].hash != 0; }

    // Adds the text; false when it was there already.
    bool insert(std::string_view key) {
        if ((count_ + 1) * 2 > slots_.size()) grow(); // load factor at most 1/2
        const std::uint64_t h = hash(key);
        Slot& slot = slots_[find(key, h)];
        if (slot.hash != 0) return false;
        slot = Slot::make(h, key);
        ++count_;
        return true;
    }

    template <typename Predicate> bool allOf(const Predicate& predicate) const {
        return std::all_of(slots_.begin(), slots_.end(), [&](const Slot& s) { return s.hash == 0 || predicate(s.key()); });
    }

private:
    using Slot = TextSlot;

    static std::uint64_t hash(std::string_view key) { return std::hash<std::string_view>{}(key) | 1; }

    // The slot holding the key, or the empty slot where it belongs.
    std::size_t find(std::string_view key, std::uint64_t h) const {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = h & mask;; i = (i + 1) & mask) {
            const Slot& slot = slots_[i];
            if (slot.hash == 0 || (slot.hash == h && slot.size == key.size() && slot.key() == key)) return i;
        }
    }

    void grow() {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(std::max<std::size_t>(16, old.size() * 2), Slot{});
        for (const Slot& s : old)
            if (s.hash != 0) slots_[find(s.key(), s.hash)] = s;
    }

    std::vector<Slot> slots_;
    std::size_t count_ = 0;
};

// The distinct lower-cased values of a column. Text that lower-casing leaves
// as it is (ASCII without capitals, most cells) is kept as a view into the
// column; other text is lower-cased once per distinct spelling and its
// lower-case form kept here.
class DistinctLowercased {
public:
    void add(std::string_view value) {
        if (std::none_of(value.begin(), value.end(), [](char c) { return !isASCII(c) || (c >= 'A' && c <= 'Z'); })) {
            lowered_.insert(value);
            return;
        }
        if (!spellings_.insert(value)) return; // this spelling was lower-cased before
        std::string lower = text::lowercased(value);
        if (lowered_.contains(lower)) return;
        owned_.push_back(std::move(lower));
        lowered_.insert(owned_.back());
    }
    const TextSet& values() const { return lowered_; }

private:
    TextSet lowered_;
    TextSet spellings_;             // values that needed lower-casing, as found
    std::deque<std::string> owned_; // stable addresses for the views
};

bool isBooleanLike(const TextSet& distinct) {
    return distinct.allOf([](std::string_view value) {
        return std::find(kBooleanLikeValues.begin(), kBooleanLikeValues.end(), value) != kBooleanLikeValues.end();
    });
}

// One pass over the cleaned values, and a second for the dates when they can matter.
template <typename Column> ColumnFacts factsOf(const Column& column) {
    ColumnFacts f;
    DistinctLowercased distinct;
    std::size_t numbers = 0;
    bool allIntegral = true;
    bool allContainAt = true;
    double characters = 0; // of the values, in user-perceived characters
    std::size_t wordy = 0; // values with more than three blanks
    forEachCleanValue(column, [&](std::string_view value) {
        ++f.n;
        distinct.add(value);
        if (value.find('@') == std::string_view::npos) allContainAt = false;
        characters += static_cast<double>(text::characterCount(value));
        if (std::count(value.begin(), value.end(), ' ') > 3) ++wordy;
        const std::optional<double> number = parseNumberKeepingNaN(value);
        if (!number) return true;
        ++numbers;
        if (!isIntegral(*number)) allIntegral = false;
        if (std::isnan(*number)) return true;
        f.lowest = f.lowest ? std::min(*f.lowest, *number) : *number;
        f.highest = f.highest ? std::max(*f.highest, *number) : *number;
        return true;
    });
    f.distinctCount = distinct.values().size();
    f.booleanLike = (f.distinctCount == 1 || f.distinctCount == 2) && isBooleanLike(distinct.values());
    if (f.n == 0) return f;

    const auto n = static_cast<double>(f.n);
    f.mostlyNumeric = static_cast<double>(numbers) / n >= 0.85;
    f.nonInteger = numbers == 0 || !allIntegral;
    // likertRange: every value a whole number, within 0..10, at least two of them distinct.
    if (numbers == f.n && allIntegral && f.lowest && *f.lowest >= 0 && *f.highest <= 10 && *f.lowest < *f.highest)
        f.likert = LikertRange{static_cast<std::int64_t>(*f.lowest), static_cast<std::int64_t>(*f.highest)};
    f.allContainAt = allContainAt;
    if (!f.allContainAt) f.dates = looksLikeDates(column, f.n);
    // looksLikeLongText: a mean length above 40 characters, or half the values wordy.
    f.longText = characters / n > 40 || static_cast<double>(wordy) / n >= 0.5;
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

std::vector<ScaleItemClassification> classifyFacts(const std::vector<std::string>& headers,
                                                   const std::vector<ColumnFacts>& facts,
                                                   const std::map<std::string, std::string>& questionText) {
    // Only the columns with a header, and the one after the last header (a neighbour), matter.
    const std::size_t used = std::min(facts.size(), headers.size() + 1);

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

template <typename Column>
std::vector<ScaleItemClassification> classifyColumns(const std::vector<std::string>& headers,
                                                     const std::vector<Column>& columns,
                                                     const std::map<std::string, std::string>& questionText) {
    const std::size_t used = std::min(columns.size(), headers.size() + 1);
    std::vector<ColumnFacts> facts(used);
    ThreadPool::parallelFor(used, [&](std::size_t i) { facts[i] = factsOf(columns[i]); });
    return classifyFacts(headers, facts, questionText);
}

} // namespace

ColumnFacts columnFacts(const Table& rows, std::size_t column) { return factsOf(TableColumn{&rows, column}); }

std::vector<ScaleItemClassification> classify(const std::vector<std::string>& headers,
                                              const std::vector<ColumnFacts>& facts,
                                              const std::map<std::string, std::string>& questionText) {
    return classifyFacts(headers, facts, questionText);
}

std::vector<ScaleItemClassification> classify(const std::vector<std::string>& headers,
                                              const std::vector<std::vector<std::string>>& columns,
                                              const std::map<std::string, std::string>& questionText) {
    std::vector<TextColumn> read;
    read.reserve(columns.size());
    for (const auto& column : columns) read.push_back({&column});
    return classifyColumns(headers, read, questionText);
}

std::vector<ScaleItemClassification> classify(const std::vector<std::string>& headers, const Table& rows,
                                              const std::vector<std::size_t>& columns,
                                              const std::map<std::string, std::string>& questionText) {
    std::vector<TableColumn> read;
    read.reserve(columns.size());
    for (std::size_t column : columns) read.push_back({&rows, column});
    return classifyColumns(headers, read, questionText);
}

} // namespace ScaleItemClassifier
} // namespace vantrel

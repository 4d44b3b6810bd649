#include "VantrelCore/import/VariableClassifier.hpp"

#include "VantrelCore/support/Text.hpp"
#include "VantrelCore/support/UUID.hpp"

#include <cmath>
#include <cstdint>
#include <optional>
#include <unordered_set>

namespace vantrel::VariableClassifier {
namespace {

using WordSet = std::unordered_set<std::string_view>;
using Tokens = std::vector<std::string>;

const WordSet& demographicTokens() {
    static const WordSet words{"age", "degree", "education", "ethnicity", "gender", "race", "sex"};
    return words;
}

const WordSet& groupingTokens() {
    static const WordSet words{"arm",    "category", "class",  "cohort",  "condition", "department", "division",
                               "grade",  "group",    "level",  "location", "program",  "region",     "role",
                               "school", "section",  "site",   "status",  "team",      "tenure",     "treatment"};
    return words;
}

const WordSet& outcomeTokens() {
    static const WordSet words{"achievement", "outcome", "performance", "rating",
                               "result",      "satisfaction", "score",   "total"};
    return words;
}

const WordSet& textResponseTokens() {
    static const WordSet words{"comment", "comments", "description", "essay", "feedback",
                               "note",    "notes",    "open",        "response", "text"};
    return words;
}

const WordSet& itemTokens() {
    static const WordSet words{"indicator", "item", "measure", "prompt", "q", "question", "scale", "subscale", "survey"};
    return words;
}

const WordSet& ignoreWords() {
    static const WordSet words{"exclude", "excluded", "ignore", "ignored", "omit", "skip", "unused"};
    return words;
}

const WordSet& administrativeWords() {
    static const WordSet words{"id", "identifier", "uuid", "email", "name", "date", "time", "timestamp", "ip"};
    return words;
}

constexpr std::string_view kExcludeWarning = "Ignored fields are excluded until manually assigned another role.";
constexpr std::string_view kAdministrativeWarning = "Administrative fields are excluded from reliability evidence.";
constexpr std::string_view kTextResponseWarning =
    "Text response fields are excluded from reliability unless recoded as items.";
constexpr std::string_view kDemographicWarning = "Background variables are not psychometric items by default.";
constexpr std::string_view kGroupingWarning =
    "Grouping/status variables are excluded from reliability unless reclassified.";
constexpr std::string_view kLikertWarning =
    "Likert-like numeric range detected; confirm the item belongs to a construct.";
constexpr std::string_view kCategoryCodesWarning =
    "Numeric category codes detected; assign Grouping, Outcome, or Item before analysis.";
constexpr std::string_view kUnnamedNumericWarning =
    "Numeric field was not named as an outcome or item; assign a research role before analysis.";
constexpr std::string_view kFreeFormWarning = "Free-form fields are excluded from reliability unless recoded as items.";

bool meets(const Tokens& tokens, const WordSet& words) {
    for (const auto& token : tokens)
        if (words.count(token)) return true;
    return false;
}

bool isIgnored(const Tokens& tokens, std::string_view lowerName) {
    return meets(tokens, ignoreWords()) || lowerName.starts_with("ignore_") || lowerName.starts_with("exclude_");
}

bool isAdministrative(const Tokens& tokens, std::string_view lowerName) {
    return meets(tokens, administrativeWords()) || lowerName.ends_with("_id") || lowerName.starts_with("id_") ||
           lowerName == "id";
}

bool looksLikeLongText(const ColumnScan& scan) {
    if (scan.nonMissingCount == 0) return false;
    const double meanLength =
        static_cast<double>(scan.totalCharacters) / static_cast<double>(scan.nonMissingCount);
    return meanLength >= 45.0 || scan.longestCharacters >= 90;
}

// The observed range of the numbers, where most cells are numbers: the cells
// written with a decimal comma or thousands marks are none, and a range of
// the few others would not be the column's.
std::optional<ScaleRange> inferredScaleRange(const ColumnScan& scan) {
    if (!DataVariable::mostlyNumbers(scan.numericCount, scan.nonMissingCount) || !scan.numericSummary) return std::nullopt;
    return ScaleRange{scan.numericSummary->minimum, scan.numericSummary->maximum};
}

bool isLikertLike(const ScaleRange& range, std::int64_t uniqueCount) {
    if (!range.minimum || !range.maximum) return false;
    const double lo = std::round(*range.minimum); // halves away from zero
    const double hi = std::round(*range.maximum);
    const bool wholeBounds = *range.minimum == lo && *range.maximum == hi;
    if ((lo == 1 && hi == 5) || (lo == 1 && hi == 7) || (lo == 0 && hi == 10)) return wholeBounds;
    return hi - lo <= 10 && wholeBounds && uniqueCount < 12;
}

bool looksLikeItemName(std::string_view name, const Tokens& tokens) {
    if (meets(tokens, itemTokens())) return true;
    static const text::Regex itemPrefixPattern("^(q|i|item)[_-]?\\d+[a-z]?$");
    static const text::Regex shortWordPattern("^[a-z]{1,6}[_-]?\\d+[a-z]?$");
    const std::string key = text::lowercased(text::trimmedView(name));
    return itemPrefixPattern.search(key) || shortWordPattern.search(key);
}

struct Role {
    VariableKind kind;
    std::string_view warning; // empty: none
};

// Whether the column's cells make it a column of numbers decides between the
// roles that take numbers and those of text, by the one rule every screen
// reads a number column by (DataVariable::mostlyNumbers): a few texts among
// numbers, long ones too, leave it numbers; a few numbers among texts leave it text.
Role chooseRole(std::string_view name, const ColumnScan& scan, const std::optional<ScaleRange>& scaleRange) {
    using enum VariableKind;
    const Tokens tokens = text::nameTokens(name);
    const std::string lowerName = text::lowercased(name);
    const bool numbers = DataVariable::mostlyNumbers(scan.numberLikeCount, scan.nonMissingCount);

    if (isIgnored(tokens, lowerName)) return {exclude, kExcludeWarning};
    if (isAdministrative(tokens, lowerName)) return {administrative, kAdministrativeWarning};
    if (meets(tokens, textResponseTokens()) && !numbers) return {textResponse, kTextResponseWarning};
    if (meets(tokens, demographicTokens())) return {demographicBackground, kDemographicWarning};
    if (numbers && meets(tokens, outcomeTokens())) return {outcome, {}};
    if (meets(tokens, groupingTokens())) return {grouping, kGroupingWarning};
    if (!numbers && looksLikeLongText(scan)) return {textResponse, kTextResponseWarning};

    const std::int64_t threshold = distinctCodeThreshold(scan.nonMissingCount);
    if (numbers) {
        if (scaleRange && isLikertLike(*scaleRange, scan.uniqueCount) && looksLikeItemName(name, tokens))
            return {psychometricItem, kLikertWarning};
        // Codes are whole numbers, each read; a number written with a decimal comma has a fraction.
        const bool wholeCodes = scan.numbersAllWhole && scan.numberLikeCount == scan.numericCount;
        return {status, wholeCodes && scan.uniqueCount <= threshold ? kCategoryCodesWarning : kUnnamedNumericWarning};
    }
    if (scan.uniqueCount > threshold) return {textResponse, kFreeFormWarning};
    return {grouping, {}};
}

} // namespace

namespace {

DataVariable classifyAs(std::string_view name, const ColumnScan& scan, std::optional<Role> given) {
    std::optional<ScaleRange> scaleRange = inferredScaleRange(scan);
    const Role role = given ? *given : chooseRole(name, scan, scaleRange);

    DataVariable::Fields fields;
    fields.id = UUID::random();
    fields.name = std::string(name);
    fields.inferredType = role.kind;
    fields.assignedType = role.kind;
    fields.scaleRange = scaleRange;
    fields.includeInReliability = isReliabilityEligible(role.kind);
    fields.includeInDescriptives = includedInDescriptivesByDefault(role.kind);
    fields.missingCount = scan.missingCount;
    fields.nonMissingCount = scan.nonMissingCount;
    fields.uniqueCount = scan.uniqueCount;
    fields.numericSummary = scan.numericSummary;
    fields.sampleValues = scan.sampleValues;
    fields.numberLikeCount = scan.numberLikeCount;
    fields.decimalCommaCount = scan.decimalCommaCount;
    fields.thousandsMarkCount = scan.thousandsMarkCount;
    fields.numbersUnread = scan.numbersUnread;
    if (!role.warning.empty()) fields.warnings.emplace_back(role.warning);
    return DataVariable::make(std::move(fields));
}

} // namespace

std::int64_t distinctCodeThreshold(std::int64_t n) {
    if (n < 6) return 2;
    if (n <= 59) return n / 3;
    return 20;
}

DataVariable classify(std::string_view name, const ColumnScan& scan) { return classifyAs(name, scan, std::nullopt); }

DataVariable classifyRowNames(std::string_view name, const ColumnScan& scan) {
    DataVariable variable = classifyAs(name, scan, Role{VariableKind::administrative, kAdministrativeWarning});
    // Labels, not measures: whatever they look like, no figure describes them.
    variable.numericSummary.reset();
    variable.scaleRange.reset();
    return variable;
}

DataVariable classify(std::string_view name, const std::vector<std::string>& values) {
    return classify(name, scanCells(values));
}

} // namespace vantrel::VariableClassifier

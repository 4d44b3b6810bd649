#pragma once

// Rates each column of a survey export as a likely item of a rating scale, an
// informational item (demographics, counts, free text), an identifier or
// metadata field, or unclear: signals from the column's name and question
// wording weighed against signals from its values. Independent of the
// variable classifier of an import, with its own word lists and missing tokens.

#include "VantrelCore/dataset/Table.hpp"
#include "VantrelCore/support/Enumeration.hpp"
#include "VantrelCore/support/JSON.hpp"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vantrel {

struct ScaleItemClassification {
    enum class Category { likelyScale, likelyInformational, likelyIDMetadata, unclear };

    std::string columnName; // the header as given
    Category category = Category::unclear;
    double scaleProbability = 0; // 0 to 1, two decimals
    std::vector<std::string> reasons; // one to four, in the order the signals were found
    bool autoSelectAsScale = false;

    bool operator==(const ScaleItemClassification&) const = default;
};

template <> struct EnumTable<ScaleItemClassification::Category> {
    using C = ScaleItemClassification::Category;
    static constexpr EnumCase<C> cases[] = {
        {C::likelyScale, "likelyScale", "Likely Scale Item"},
        {C::likelyInformational, "likelyInformational", "Likely Informational Item"},
        {C::likelyIDMetadata, "likelyIDMetadata", "Likely ID / Metadata"},
        {C::unclear, "unclear", "Unclear / Needs Review"},
    };
};

// JSON form: "columnName", "category" (raw value), "scaleProbability",
// "reasons", "autoSelectAsScale", in this order. Reading requires all five.
nlohmann::ordered_json toJSON(const ScaleItemClassification& classification);
ScaleItemClassification readScaleItemClassification(const json::Value& value);

namespace ScaleItemClassifier {

struct LikertRange {
    std::int64_t minimum = 0;
    std::int64_t maximum = 0;
    bool operator==(const LikertRange&) const = default;
};

// What the values of one column say: all the classifier reads of its cells.
// It depends on the cells alone (not the name, the wording or the
// neighbours), so a caller may keep it for as long as the cells stay.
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
    bool operator==(const ColumnFacts&) const = default;
};

// The facts of the table's column `column`, read where it lies (a cell past a
// short row's end reads as empty; a column past every row's end has no values).
ColumnFacts columnFacts(const Table& rows, std::size_t column);

// One classification per header from facts already read: header i has the
// facts facts[i] (a header past the end is classified without values; a fact
// past the last header is only a neighbour).
std::vector<ScaleItemClassification> classify(const std::vector<std::string>& headers,
                                              const std::vector<ColumnFacts>& facts,
                                              const std::map<std::string, std::string>& questionText);

// One classification per header, in header order; column i belongs to header
// i (a header without a column is classified without values). questionText
// maps a header to its question's wording. Columns are worked on in parallel.
std::vector<ScaleItemClassification> classify(const std::vector<std::string>& headers,
                                              const std::vector<std::vector<std::string>>& columns,
                                              const std::map<std::string, std::string>& questionText);
// The same over columns of a table, read where they lie: column i is the
// table's column columns[i] (a cell past a short row's end reads as empty).
std::vector<ScaleItemClassification> classify(const std::vector<std::string>& headers, const Table& rows,
                                              const std::vector<std::size_t>& columns,
                                              const std::map<std::string, std::string>& questionText);

} // namespace ScaleItemClassifier
} // namespace vantrel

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

#include <map>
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

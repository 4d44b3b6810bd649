#pragma once

#include "VantrelCore/dataset/SharedText.hpp"
#include "VantrelCore/dataset/VariableKind.hpp"
#include "VantrelCore/support/UUID.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vantrel {

struct ScaleRange {
    std::optional<double> minimum;
    std::optional<double> maximum;

    // "Not set", "up to 10", "0+", "1-5", "0.50-4.50".
    std::string displayText() const;
    bool operator==(const ScaleRange&) const = default;
};

struct NumericSummary {
    double minimum = 0;
    double maximum = 0;
    double mean = 0;
    bool operator==(const NumericSummary&) const = default;
};

// One column's metadata. Build through make() so the derived flags hold.
struct DataVariable {
    UUID id;
    std::string name;
    std::optional<std::string> label;
    VariableKind inferredType = VariableKind::status;
    VariableKind assignedType = VariableKind::status;
    std::optional<std::string> assignedConstruct;
    std::optional<ScaleRange> scaleRange;
    bool includeInReliability = false;
    bool includeInDescriptives = true;
    std::int64_t missingCount = 0;
    std::int64_t nonMissingCount = 0;
    std::int64_t uniqueCount = 0;
    std::optional<NumericSummary> numericSummary;
    std::vector<SharedText> sampleValues;
    std::vector<std::string> warnings;

    struct Fields {
        UUID id;
        std::string name;
        std::optional<std::string> label;
        VariableKind inferredType = VariableKind::status;
        std::optional<VariableKind> assignedType;
        std::optional<std::string> assignedConstruct;
        std::optional<ScaleRange> scaleRange;
        std::optional<bool> includeInReliability;
        std::optional<bool> includeInDescriptives;
        std::int64_t missingCount = 0;
        std::int64_t nonMissingCount = 0;
        std::int64_t uniqueCount = 0;
        std::optional<NumericSummary> numericSummary;
        std::vector<SharedText> sampleValues;
        std::vector<std::string> warnings;
    };
    // Absent assignedType takes inferredType; absent includeInDescriptives takes
    // the kind's default; includeInReliability (default true) is forced false for
    // a kind that is not reliability-eligible.
    static DataVariable make(Fields fields);

    // Sets the role and resets both inclusion flags to the role's defaults.
    void assignType(VariableKind kind);

    // The one rule by which a column counts as a number column on every
    // screen (Data Quality's numeric fields, the descriptives, every picker):
    // its cells give numbers (a numeric summary: one cell at least) and its
    // role takes figures. An administrative or ignored column never does, nor
    // a text response, where one answer that parses ("10", "2024", "Inf")
    // makes no number column.
    bool isNumberColumn() const;
    bool isOutcomeSelectionCandidate() const;
    bool isGroupingSelectionCandidate(std::int64_t rowCount) const;
    // 12 below 24 rows, half the rows for 24 to 59, 30 from 60 rows.
    static std::int64_t maximumGroupingLevelCount(std::int64_t rowCount);

    bool operator==(const DataVariable&) const = default;
};

} // namespace vantrel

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
    // Non-missing cells written as numbers (writtenAsNumber: numbers, and
    // numbers written with a decimal comma or thousands marks; none in a
    // column of lists such as "1,3,5"), which tell a column of numbers from a
    // column of text.
    std::int64_t numberLikeCount = 0;
    // Of those, the cells the file's decimal mark leaves unread: written with
    // a decimal comma ("2,5"), or with thousands marks ("1.200" where the
    // comma is the decimal mark, "45,000" where the full stop is).
    std::int64_t decimalCommaCount = 0;
    std::int64_t thousandsMarkCount = 0;
    // Whether no figure may read the column's numbers: it holds numbers
    // written as the file writes them that the number rule cannot read, or
    // most of its numbers are unread (MarkedNumbers::unread), so a figure
    // would describe only the cells that happen to be written one way.
    bool numbersUnread = false;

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
        std::int64_t numberLikeCount = 0;
        std::int64_t decimalCommaCount = 0;
        std::int64_t thousandsMarkCount = 0;
        bool numbersUnread = false;
    };
    // Absent assignedType takes inferredType; absent includeInDescriptives takes
    // the kind's default; includeInReliability (default true) is forced false for
    // a kind that is not reliability-eligible.
    static DataVariable make(Fields fields);

    // Sets the role and resets both inclusion flags to the role's defaults.
    void assignType(VariableKind kind);

    // Whether a column's cells make it a column of numbers, whatever its
    // role: more than half of its present cells are written as numbers. A
    // clear majority reads the column as its writer meant it either way: a
    // few texts among numbers ("refused", "#DIV/0!", "k.A.") leave it a
    // column of numbers, those cells named and left out of every figure; a
    // few numbers among texts (a "2" among genders, a "10" among comments)
    // leave it a column of text. A column of numbers written with decimal
    // commas is a column of numbers, read or not by numbersUnread.
    static bool mostlyNumbers(std::int64_t numberLike, std::int64_t present);
    bool holdsNumbers() const { return mostlyNumbers(numberLikeCount, nonMissingCount); }
    // The one rule by which a column counts as a number column on every
    // screen (Data Quality's numeric fields, the descriptives, every picker,
    // the reliability candidates): its cells make it a column of numbers
    // that figures read (not numbersUnread) and its role takes figures. An
    // identifier or an ignored column never does.
    bool isNumberColumn() const;
    // A column of numbers in a role that takes figures whose numbers no
    // figure reads (numbersUnread): every screen and report section that
    // would show its figures names it instead, and how to re-save the file.
    bool isUnreadNumberColumn() const;
    // A number column with a number at least, in a role that can be an outcome.
    bool isOutcomeSelectionCandidate() const;
    bool isGroupingSelectionCandidate(std::int64_t rowCount) const;
    // 12 below 24 rows, half the rows for 24 to 59, 30 from 60 rows.
    static std::int64_t maximumGroupingLevelCount(std::int64_t rowCount);

    bool operator==(const DataVariable&) const = default;
};

} // namespace vantrel

#pragma once

// How much is missing and where, and Little's MCAR test, over columns of
// optional numbers (columns may differ in length; a row beyond a column's end
// is missing for that column).

#include "VantrelCore/dataset/NotNumbers.hpp"
#include "VantrelCore/stats/AnalysisReadiness.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vantrel {

struct VariableMissingness {
    std::string name;
    std::int64_t missingCount = 0;
    double missingPercent = 0;
    // Its cells that are neither numbers nor missing, named by their first
    // texts (their rows are not kept).
    NotNumbers notNumbers = {};
    // Its ±∞ cells: present, so not missing, but left out of every figure.
    std::int64_t infiniteCount = 0;

    bool operator==(const VariableMissingness&) const = default;
};

struct MissingPattern {
    std::vector<bool> present;
    std::int64_t count = 0;

    bool operator==(const MissingPattern&) const = default;
};

struct MissingDataSummary {
    std::int64_t nRows = 0;
    std::int64_t nVariables = 0;
    std::int64_t totalCells = 0;
    std::int64_t missingCells = 0;
    double missingCellPercent = 0;
    // ±∞ cells: present, so not among the missing, but no estimate takes
    // them in: each analysis leaves them out and names them.
    std::int64_t infiniteCells = 0;
    // Cells that are neither numbers nor missing ("2,5", "refused"): not
    // among the missing either, named apart; a row holding one is no
    // complete case (R's complete.cases over the column read as numbers).
    std::int64_t notNumberCells = 0;
    // Rows with every variable present and finite (R's complete.cases of the
    // values is.finite keeps), and their share of the rows.
    std::int64_t completeCases = 0;
    double completeCasePercent = 0;
    // Rows with every variable present that hold ±∞: complete but for them,
    // so counted apart from the complete cases.
    std::int64_t completeButInfinite = 0;
    std::vector<VariableMissingness> perVariable;
    std::vector<MissingPattern> patterns;
    std::int64_t distinctPatternCount = 0;

    bool operator==(const MissingDataSummary&) const = default;
};

struct LittleMCARResult {
    double statistic = 0;
    std::int64_t degreesOfFreedom = 0;
    double pValue = 0; // NaN when the test does not apply
    std::int64_t patternCount = 0;
    AnalysisReadiness readiness;

    bool operator==(const LittleMCARResult&) const = default;
};

namespace MissingDataAnalysis {

// The largest number of patterns a summary lists.
inline constexpr int patternCap = 50;

using Columns = std::vector<std::vector<std::optional<double>>>;

// `notNumbers`, when given, holds each column's cells that are not numbers
// (NumberColumn), whose entries in `columns` are absent: they are counted
// apart from the missing cells. Patterns and complete cases take them as absent.
MissingDataSummary summary(const Columns& columns, const std::vector<std::string>& variableNames,
                           const std::vector<NotNumbers>& notNumbers = {});

// No result when there are no columns or no rows. The names are not used.
// Rows holding ±∞ are left out of the test and named in its readiness.
std::optional<LittleMCARResult> littleMCAR(const Columns& columns, const std::vector<std::string>& variableNames);

} // namespace MissingDataAnalysis

} // namespace vantrel

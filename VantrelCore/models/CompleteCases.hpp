#pragma once

// Listwise deletion of the models: which rows enter a fit, and the design
// matrix built from them. A value enters only when it is present and finite:
// NaN and infinities count as missing, like an absent value, so the row is
// left out and counted among the dropped rows.

#include "VantrelCore/stats/AnalysisReadiness.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vantrel::CompleteCases {

inline bool usable(double value) { return std::isfinite(value); }
inline bool usable(const std::optional<double>& value) { return value && std::isfinite(*value); }
// Present at all (a plain double always is): the outcome test of the models
// that check an outcome's coding themselves.
inline bool present(double) { return true; }
inline bool present(const std::optional<double>& value) { return value.has_value(); }
inline double valueOf(double value) { return value; }
inline double valueOf(const std::optional<double>& value) { return *value; }

// A value that is present and ±∞: left out of a fit like a missing one, but
// named apart. Outcomes of other kinds (levels, labels) are never infinite.
inline bool infinite(double value) { return std::isinf(value); }
inline bool infinite(const std::optional<double>& value) { return value && std::isinf(*value); }
template <typename Other> bool infinite(const Other&) { return false; }

// Rows 0 ..< length holding ±∞ in any of the columns (each `length` long).
template <typename Column>
std::int64_t infiniteRowCount(std::span<const Column> columns, std::size_t length) {
    std::int64_t count = 0;
    for (std::size_t row = 0; row < length; ++row)
        for (const Column& column : columns)
            if (infinite(column[row])) {
                ++count;
                break;
            }
    return count;
}

// Every value finite: the entries that take complete columns reject anything else.
inline bool allFinite(std::span<const double> values) {
    for (const double v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

// Plain columns (each as long as the first) without the rows that hold ±∞,
// and the count of those rows: what the entries that take complete columns
// leave out and name.
struct FiniteRows {
    std::vector<std::vector<double>> columns;
    std::int64_t infiniteRows = 0;
};
FiniteRows withoutInfiniteRows(std::span<const std::vector<double>> columns);

// At least one predictor, one name per predictor, every column as long as the outcome.
template <typename Column>
bool shapesAgree(std::span<const Column> predictors, std::size_t nameCount, std::size_t outcomeLength) {
    if (predictors.empty() || nameCount != predictors.size()) return false;
    for (const Column& column : predictors)
        if (column.size() != outcomeLength) return false;
    return true;
}

struct Selection {
    std::vector<std::size_t> rows; // kept rows, in input order
    std::vector<double> design;    // rows.size() x columns, row-major
    std::int64_t columns = 0;      // the predictors, plus one with the intercept
    std::int64_t infiniteRows = 0; // rows left out that hold ±∞ (outcome or a predictor)

    std::int64_t count() const { return static_cast<std::int64_t>(rows.size()); }
};

// Rows of the outcome whose outcome passes outcomeUsable(row) and whose
// predictor values are all usable. Each design row is 1 (with the intercept)
// followed by the row's predictor values in column order. Every column must
// hold as many values as the outcome (shapesAgree).
template <typename Column, typename Outcome, typename OutcomeUsable>
Selection select(std::span<const Column> predictors, std::span<const Outcome> outcome, bool intercept,
                 OutcomeUsable&& outcomeUsable) {
    Selection selection;
    const std::size_t length = outcome.size();
    std::vector<char> keep(length, 0);
    std::size_t kept = 0;
    for (std::size_t row = 0; row < length; ++row) {
        bool complete = outcomeUsable(row);
        for (std::size_t j = 0; complete && j < predictors.size(); ++j) complete = usable(predictors[j][row]);
        keep[row] = complete ? 1 : 0;
        kept += complete ? 1 : 0;
        if (complete) continue;
        bool holdsInfinity = infinite(outcome[row]);
        for (std::size_t j = 0; !holdsInfinity && j < predictors.size(); ++j)
            holdsInfinity = infinite(predictors[j][row]);
        selection.infiniteRows += holdsInfinity ? 1 : 0;
    }
    const std::size_t columns = predictors.size() + (intercept ? 1 : 0);
    selection.columns = static_cast<std::int64_t>(columns);
    selection.rows.reserve(kept);
    selection.design.resize(kept * columns);
    double* out = selection.design.data();
    for (std::size_t row = 0; row < length; ++row) {
        if (!keep[row]) continue;
        selection.rows.push_back(row);
        if (intercept) *out++ = 1.0;
        for (const Column& column : predictors) *out++ = valueOf(column[row]);
    }
    return selection;
}

// "<dropped> row(s) were dropped by listwise deletion because the outcome or a
// predictor was missing."
std::string droppedRowsCaution(std::int64_t dropped);

// The cautions of the rows a fit left out: those holding ±∞ named as such
// (AnalysisReadiness::infiniteRowsIssue), the others by `missingSentence`.
void addDroppedRowIssues(std::vector<AnalysisReadinessIssue>& issues, std::int64_t dropped, std::int64_t infinite,
                         std::string (*missingSentence)(std::int64_t) = droppedRowsCaution);

} // namespace vantrel::CompleteCases

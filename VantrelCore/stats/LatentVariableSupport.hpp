#pragma once

// The common front end of the item-based latent-variable analyses (factor
// analysis, McDonald's omega, principal components): listwise-complete,
// standardized item data with its correlation matrix, and the readiness
// record all three report. Callers pass their display name as the method
// text ("Exploratory factor analysis", "McDonald omega", "Principal component
// analysis").

#include "VantrelCore/stats/AnalysisReadiness.hpp"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace vantrel {

struct LatentVariableSupport {
    LatentVariableSupport() = delete;

    struct Prepared {
        std::int64_t itemCount = 0; // p
        std::int64_t casesUsed = 0; // m, the listwise-complete rows
        std::int64_t infiniteRows = 0; // rows left out for a ±∞ entry, named in the readiness
        // m rows of p z-scores, items in column order.
        std::vector<std::vector<double>> standardizedRows;
        // p x p, row-major: exactly 1 on the diagonal, exactly symmetric.
        std::vector<double> correlation;

        bool operator==(const Prepared&) const = default;
    };

    // One column per item, one entry per row; an absent or not-a-number entry
    // is missing and removes its row for every item; so does a ±∞ entry,
    // counted in infiniteRows so that the readiness names it. No result for fewer than
    // two items, empty or ragged columns, fewer than three complete rows, or
    // an item without variance over them (equal values, or values whose
    // variance is not a finite number).
    static std::optional<Prepared> prepare(const std::vector<std::vector<std::optional<double>>>& items);

    // totalRows is the length of the item columns, casesUsed the number of
    // listwise-complete rows, infiniteRows those left out for a ±∞ entry.
    static AnalysisReadiness readiness(std::string_view method, std::int64_t itemCount, std::int64_t totalRows,
                                       std::int64_t casesUsed, std::int64_t infiniteRows);
};

} // namespace vantrel

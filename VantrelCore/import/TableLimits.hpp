#pragma once

#include "VantrelCore/support/UserFacingError.hpp"

#include <cstdint>

namespace vantrel {

// No import builds a table of more cells than this, whatever the file claims.
inline constexpr std::int64_t kMaximumCellCount = 100'000'000;

class TableTooLargeError : public UserFacingError {
public:
    TableTooLargeError(std::int64_t rows, std::int64_t columns);
};

// Throws TableTooLargeError when rows x columns exceeds the limit.
void checkTableSize(std::int64_t rows, std::int64_t columns);

} // namespace vantrel

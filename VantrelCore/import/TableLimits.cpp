#include "VantrelCore/import/TableLimits.hpp"

#include "VantrelCore/support/NumberText.hpp"

namespace vantrel {

TableTooLargeError::TableTooLargeError(std::int64_t rows, std::int64_t columns)
    : UserFacingError("The file is too large to import: " + numtext::integer(rows) + " rows \u00D7 " +
                      numtext::integer(columns) + " columns exceed the limit of " +
                      numtext::integer(kMaximumCellCount) + " cells.") {}

void checkTableSize(std::int64_t rows, std::int64_t columns) {
    if (columns > 0 && rows > kMaximumCellCount / columns) throw TableTooLargeError(rows, columns);
}

} // namespace vantrel

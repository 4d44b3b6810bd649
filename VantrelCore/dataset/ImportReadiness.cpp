#include "VantrelCore/dataset/ImportReadiness.hpp"

#include <algorithm>

namespace vantrel {

ImportRowNormalizationReport ImportRowNormalizationReport::make(std::int64_t sourceRowNumber,
                                                                std::int64_t originalColumnCount,
                                                                std::int64_t normalizedColumnCount) {
    ImportRowNormalizationReport report;
    report.sourceRowNumber = sourceRowNumber;
    report.originalColumnCount = originalColumnCount;
    report.normalizedColumnCount = normalizedColumnCount;
    report.extraFieldCount = std::max<std::int64_t>(originalColumnCount - normalizedColumnCount, 0);
    report.paddedFieldCount = std::max<std::int64_t>(normalizedColumnCount - originalColumnCount, 0);
    return report;
}

} // namespace vantrel

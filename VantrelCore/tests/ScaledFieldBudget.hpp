#pragma once

// The field package reader's budget with its fixed part divided, for the
// scope's length (VorraFieldReader::scaleBudgetForTesting): a package a
// hundredth of a study's size is then decided as that study would be, so a
// test reads a small package in place of a large one.

#include "VantrelCore/import/VorraFieldReader.hpp"

#include <cstdint>

namespace vantrel::testing {

class ScaledFieldBudget {
public:
    explicit ScaledFieldBudget(std::uint64_t divisor) { VorraFieldReader::scaleBudgetForTesting(divisor); }
    ~ScaledFieldBudget() { VorraFieldReader::scaleBudgetForTesting(1); }
    ScaledFieldBudget(const ScaledFieldBudget&) = delete;
    ScaledFieldBudget& operator=(const ScaledFieldBudget&) = delete;
};

} // namespace vantrel::testing

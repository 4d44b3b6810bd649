#pragma once

// The resolved strata and PSUs of a design as dense indices: the stratum
// and PSU of every observation, and the stratum of every PSU. Internal to
// the survey code; built once per call from a design that outlives it.

#include "VantrelCore/survey/SurveyDesign.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace vantrel::survey {

struct DesignLayout {
    std::vector<std::int64_t> stratumOf;    // per observation
    std::vector<std::int64_t> psuOf;        // per observation
    std::vector<std::int64_t> psuStratum;   // per PSU, PSUs numbered in order of first appearance
    std::vector<std::string> stratumLabels; // resolved labels, in order of first appearance
    // Per stratum, its PSUs in order of first appearance.
    std::vector<std::vector<std::int64_t>> stratumPSUs;

    std::int64_t stratumCount() const { return static_cast<std::int64_t>(stratumLabels.size()); }
    std::int64_t psuCount() const { return static_cast<std::int64_t>(psuStratum.size()); }

    // Rows beyond a strata or cluster list shorter than the weights resolve
    // as if that list were absent.
    static DesignLayout of(const SurveyDesign &design);
};

} // namespace vantrel::survey

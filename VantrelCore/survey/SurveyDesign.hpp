#pragma once

// The description of a complex sample that every survey-weighted analysis
// works with: sampling weights, optional strata, clusters (primary sampling
// units, PSUs), finite population correction and replicate weights, and the
// confidence level of intervals. Construction validates nothing;
// structuralErrors() and readinessIssues() say what is wrong with it.
//
// Resolution shared by all survey code: absent strata put every observation
// in the stratum "__all__"; absent clusters make observation i its own PSU
// "__elt_<i>"; a PSU is the pair (stratum, cluster), so one cluster id in two
// strata names two PSUs. Pure values; any thread.

#include "VantrelCore/stats/AnalysisReadiness.hpp"
#include "VantrelCore/support/Enumeration.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

enum class ReplicateType { balancedRepeatedReplication, fayBRR, jackknife };

template <> struct EnumTable<ReplicateType> {
    static constexpr EnumCase<ReplicateType> cases[] = {
        {ReplicateType::balancedRepeatedReplication, "balancedRepeatedReplication", "Balanced repeated replication"},
        {ReplicateType::fayBRR, "fayBRR", "Fay balanced repeated replication"},
        {ReplicateType::jackknife, "jackknife", "Jackknife"},
    };
};

inline std::string_view id(ReplicateType type) { return rawValue(type); }

struct ReplicateWeights {
    std::vector<std::vector<double>> weights; // one vector per replicate, one weight per observation
    ReplicateType type = ReplicateType::balancedRepeatedReplication;
    double fayRho = 0;                                 // used only by fayBRR
    std::optional<std::vector<double>> replicateScale; // per-replicate jackknife multipliers

    std::int64_t replicateCount() const { return static_cast<std::int64_t>(weights.size()); }
    bool operator==(const ReplicateWeights &) const = default;
};

struct SurveyDesign {
    std::vector<double> weights;
    std::optional<std::vector<std::string>> strata;
    std::optional<std::vector<std::string>> clusters;
    std::optional<std::vector<double>> fpc; // population PSU count of the observation's stratum
    std::optional<ReplicateWeights> replicateWeights;
    double confidenceLevel = 0.95;

    SurveyDesign() = default;
    SurveyDesign(std::vector<double> weights, std::optional<std::vector<std::string>> strata,
                 std::optional<std::vector<std::string>> clusters, std::optional<std::vector<double>> fpc,
                 std::optional<ReplicateWeights> replicateWeights, double confidenceLevel);

    // The problems that make the design unusable, in a fixed order; empty
    // for a usable design.
    std::vector<std::string> structuralErrors() const;
    // The structural errors as blocked issues; without any, the cautions
    // about a missing structure and single-PSU strata (none with replicate
    // weights).
    std::vector<AnalysisReadinessIssue> readinessIssues() const;

    std::vector<std::string> resolvedClusters() const;
    // Resolved stratum labels holding exactly one distinct PSU, ascending.
    std::vector<std::string> singlePSUStrata() const;

    // Defined for a design without structural errors. For one whose strata
    // or clusters are shorter than its weights, the rows beyond the short
    // list resolve as if that list were absent, so nothing reads past it.
    std::int64_t observationCount() const { return static_cast<std::int64_t>(weights.size()); }
    std::int64_t stratumCount() const;
    std::int64_t sampledPSUCount() const;
    // PSUs - strata, at least 1; R - 1 (at least 1) for replicate weights
    // without strata or clusters.
    std::int64_t designDegreesOfFreedom() const;

    bool hasStructure() const { return strata.has_value() || clusters.has_value(); }

    bool operator==(const SurveyDesign &) const = default;
};

// A stratum or cluster label a row may enter with: not empty and, trimmed
// and lower-cased, not a missing-value marker.
bool usableDesignLabel(std::string_view label);

} // namespace vantrel

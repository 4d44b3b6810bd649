#include "VantrelCore/survey/SurveyDesign.hpp"

#include "VantrelCore/dataset/MissingValue.hpp"
#include "VantrelCore/support/NumberText.hpp"
#include "VantrelCore/survey/DesignLayout.hpp"

#include <algorithm>
#include <cmath>

namespace vantrel {

namespace {

std::string count(std::size_t value) { return numtext::integer(static_cast<std::int64_t>(value)); }

bool finitePositive(double value) { return std::isfinite(value) && value > 0; }

} // namespace

SurveyDesign::SurveyDesign(std::vector<double> weights, std::optional<std::vector<std::string>> strata,
                           std::optional<std::vector<std::string>> clusters, std::optional<std::vector<double>> fpc,
                           std::optional<ReplicateWeights> replicateWeights, double confidenceLevel)
    : weights(std::move(weights)), strata(std::move(strata)), clusters(std::move(clusters)), fpc(std::move(fpc)),
      replicateWeights(std::move(replicateWeights)), confidenceLevel(confidenceLevel) {}

std::vector<std::string> SurveyDesign::structuralErrors() const {
    std::vector<std::string> errors;
    const std::size_t n = weights.size();
    const std::string N = count(n);
    if (n == 0) errors.emplace_back("No observations were supplied.");
    if (!std::all_of(weights.begin(), weights.end(), finitePositive))
        errors.emplace_back("Sampling weights must all be finite and positive.");
    if (strata && strata->size() != n)
        errors.push_back("Stratum count (" + count(strata->size()) + ") does not match the number of weights (" + N +
                         ").");
    if (clusters && clusters->size() != n)
        errors.push_back("Cluster/PSU count (" + count(clusters->size()) + ") does not match the number of weights (" +
                         N + ").");
    if (fpc) {
        if (fpc->size() != n)
            errors.push_back("Finite population correction count (" + count(fpc->size()) +
                             ") does not match the number of weights (" + N + ").");
        if (!std::all_of(fpc->begin(), fpc->end(), finitePositive))
            errors.emplace_back("Finite population correction values must be finite and positive.");
    }
    if (replicateWeights) {
        const ReplicateWeights &replicates = *replicateWeights;
        if (replicates.weights.empty())
            errors.emplace_back("Replicate weights were supplied but contain no replicates.");
        if (std::any_of(replicates.weights.begin(), replicates.weights.end(),
                        [&](const std::vector<double> &vector) { return vector.size() != n; }))
            errors.push_back("Each replicate weight vector must match the number of observations (" + N + ").");
        if (replicates.type == ReplicateType::fayBRR && !(replicates.fayRho > 0 && replicates.fayRho < 1))
            errors.emplace_back("Fay perturbation factor must be between 0 and 1.");
        if (replicates.replicateScale && replicates.replicateScale->size() != replicates.weights.size())
            errors.emplace_back("Replicate scale count must match the number of replicates.");
    }
    if (!(confidenceLevel > 0 && confidenceLevel < 1)) errors.emplace_back("Confidence level must be between 0 and 1.");
    return errors;
}

std::vector<AnalysisReadinessIssue> SurveyDesign::readinessIssues() const {
    std::vector<AnalysisReadinessIssue> issues;
    for (std::string &error : structuralErrors())
        issues.push_back({AnalysisReadinessStatus::blocked, std::move(error)});
    if (!issues.empty() || replicateWeights) return issues;
    const auto caution = [&](std::string message) {
        issues.push_back({AnalysisReadinessStatus::caution, std::move(message)});
    };
    if (!strata && !clusters)
        caution("No strata or clusters were supplied. Standard errors assume simple random sampling with weights; "
                "supply strata and cluster (PSU) ids for design-based variance.");
    else if (!strata)
        caution("No strata were supplied; the sample is treated as a single stratum.");
    else if (!clusters)
        caution("No clusters (PSUs) were supplied; sampling is treated as element level within strata.");
    if (const std::size_t single = singlePSUStrata().size(); single >= 1)
        caution(count(single) + " stratum/strata contain a single sampled PSU; those strata contribute no "
                                "between-PSU variance and may understate the standard error.");
    return issues;
}

std::vector<std::string> SurveyDesign::resolvedClusters() const {
    if (clusters) return *clusters;
    std::vector<std::string> ids;
    ids.reserve(weights.size());
    for (std::size_t i = 0; i < weights.size(); ++i) ids.push_back("__elt_" + count(i));
    return ids;
}

std::vector<std::string> SurveyDesign::singlePSUStrata() const {
    const survey::DesignLayout layout = survey::DesignLayout::of(*this);
    std::vector<std::string> labels;
    for (std::size_t h = 0; h < layout.stratumPSUs.size(); ++h)
        if (layout.stratumPSUs[h].size() == 1) labels.push_back(layout.stratumLabels[h]);
    std::sort(labels.begin(), labels.end());
    return labels;
}

std::int64_t SurveyDesign::stratumCount() const { return survey::DesignLayout::of(*this).stratumCount(); }

std::int64_t SurveyDesign::sampledPSUCount() const { return survey::DesignLayout::of(*this).psuCount(); }

std::int64_t SurveyDesign::designDegreesOfFreedom() const {
    if (replicateWeights && !hasStructure()) return std::max<std::int64_t>(replicateWeights->replicateCount() - 1, 1);
    const survey::DesignLayout layout = survey::DesignLayout::of(*this);
    return std::max<std::int64_t>(layout.psuCount() - layout.stratumCount(), 1);
}

bool usableDesignLabel(std::string_view label) { return !label.empty() && !MissingValue::isMissing(label); }

} // namespace vantrel

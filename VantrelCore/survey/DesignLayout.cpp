#include "VantrelCore/survey/DesignLayout.hpp"

#include <functional>
#include <string_view>
#include <unordered_map>

namespace vantrel::survey {

namespace {

constexpr std::string_view kWholeSample = "__all__";

struct ClusterKey {
    std::int64_t stratum;
    std::string_view cluster;
    bool operator==(const ClusterKey &) const = default;
};

struct ClusterKeyHash {
    std::size_t operator()(const ClusterKey &key) const noexcept {
        return std::hash<std::string_view>{}(key.cluster) * 31u + static_cast<std::size_t>(key.stratum);
    }
};

} // namespace

DesignLayout DesignLayout::of(const SurveyDesign &design) {
    const std::size_t n = design.weights.size();
    DesignLayout layout;
    layout.stratumOf.assign(n, 0);
    layout.psuOf.assign(n, 0);

    std::unordered_map<std::string_view, std::int64_t> strata;
    const auto stratumIndex = [&](std::string_view label) {
        const auto [it, inserted] = strata.try_emplace(label, static_cast<std::int64_t>(layout.stratumLabels.size()));
        if (inserted) {
            layout.stratumLabels.emplace_back(label);
            layout.stratumPSUs.emplace_back();
        }
        return it->second;
    };
    std::unordered_map<ClusterKey, std::int64_t, ClusterKeyHash> psus;
    const auto newPSU = [&](std::int64_t stratum) {
        const auto psu = static_cast<std::int64_t>(layout.psuStratum.size());
        layout.psuStratum.push_back(stratum);
        layout.stratumPSUs[static_cast<std::size_t>(stratum)].push_back(psu);
        return psu;
    };

    const std::vector<std::string> *strataList = design.strata ? &*design.strata : nullptr;
    const std::vector<std::string> *clusterList = design.clusters ? &*design.clusters : nullptr;
    for (std::size_t i = 0; i < n; ++i) {
        const std::int64_t stratum =
            strataList && i < strataList->size() ? stratumIndex((*strataList)[i]) : stratumIndex(kWholeSample);
        layout.stratumOf[i] = stratum;
        if (clusterList && i < clusterList->size()) {
            const auto [it, inserted] = psus.try_emplace(ClusterKey{stratum, (*clusterList)[i]}, 0);
            if (inserted) it->second = newPSU(stratum);
            layout.psuOf[i] = it->second;
        } else {
            // Each observation is its own PSU: its id "__elt_<i>" is unique.
            layout.psuOf[i] = newPSU(stratum);
        }
    }
    return layout;
}

} // namespace vantrel::survey

#pragma once

// The results the quantitative screens show, each kept with the inputs it was
// computed from. A result is reused while its key is equal; any change of the
// dataset (its version), the chosen variables or the options makes a new key
// and the next call computes afresh. Main thread only, like the state.

#include "OrraStudio/state/OrraStudioState.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <optional>
#include <string>
#include <vector>

namespace orra {

// One kept value with the key it belongs to.
template <typename Key, typename Value> struct KeptResult {
    std::optional<Key> key;
    Value value{};

    const Value* find(const Key& wanted) const { return key && *key == wanted ? &value : nullptr; }
    void keep(Key k, Value v) {
        key = std::move(k);
        value = std::move(v);
    }

    // The kept value when the key matches, else compute() stored under the key.
    template <typename Compute> const Value& get(const Key& wanted, Compute&& compute, std::int64_t& runs) {
        if (!key || !(*key == wanted)) {
            value = compute();
            key = wanted;
            ++runs;
        }
        return value;
    }
};

struct OrraStudioState::QuantCache {
    struct VariableKey {
        std::uint64_t datasetVersion = 0;
        std::vector<std::string> names;
        std::size_t limit = 0;
        bool operator==(const VariableKey&) const = default;
    };
    struct ReliabilityKey {
        std::uint64_t datasetVersion = 0;
        std::vector<std::string> items;
        vantrel::ReliabilityMissingDataRule rule{};
        vantrel::ScaleScoreMethod method{};
        double minimumItemCompletion = 0;
        bool operator==(const ReliabilityKey&) const = default;
    };

    KeptResult<VariableKey, std::optional<DescriptiveFigures>> descriptives;
    KeptResult<VariableKey, std::vector<DescriptiveRow>> grouped;
    KeptResult<VariableKey, std::vector<DescriptiveRow>> table;
    KeptResult<VariableKey, std::optional<vantrel::GroupComparisonAnalysisResult>> groupComparison;
    // Kept without the construct name, which only labels the result.
    KeptResult<ReliabilityKey, std::optional<vantrel::ReliabilityResult>> reliability;
    QuantAnalysisRuns runs;

    // The group comparison running on a worker (one at a time) and the
    // screens waiting for a result. Declared last: destroyed first, the
    // worker is joined while the rest is still there.
    std::vector<std::function<void()>> waiting;
    std::unique_ptr<std::jthread> worker;
};

} // namespace orra

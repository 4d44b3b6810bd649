#pragma once

// The engine's seeded generator: the published SplitMix64 steps over one
// 64-bit state. A seed always reproduces the same stream, so seeded analyses
// (k-means starts, imputation draws) repeat exactly.

#include <cstdint>
#include <limits>

namespace vantrel {

struct SplitMix64 {
    using result_type = std::uint64_t;

    std::uint64_t state = 0;

    constexpr explicit SplitMix64(std::uint64_t seed) noexcept : state(seed) {}

    constexpr std::uint64_t next() noexcept {
        state += 0x9E3779B97F4A7C15ULL;
        std::uint64_t z = state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

    // The top 53 bits of one output scaled into [0, 1).
    constexpr double nextUnitDouble() noexcept {
        return static_cast<double>(next() >> 11) * 0x1.0p-53;
    }

    // Uniform random bit generator interface.
    static constexpr std::uint64_t min() noexcept { return 0; }
    static constexpr std::uint64_t max() noexcept { return std::numeric_limits<std::uint64_t>::max(); }
    constexpr std::uint64_t operator()() noexcept { return next(); }

    bool operator==(const SplitMix64&) const = default;
};

} // namespace vantrel

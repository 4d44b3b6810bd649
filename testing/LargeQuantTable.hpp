#pragma once

// A CSV large enough for the quantitative analyses' workers: a grouping
// column "site" and numeric columns m1, m2, …, the same every time.

#include <cstdint>
#include <filesystem>
#include <fstream>

namespace orra::testing {

// Rows of `groups` groups with `outcomes` numeric columns m1, m2, …; the
// groups differ in their means.
inline void writeLargeQuantCSV(const std::filesystem::path& csv, int rows, int groups, int outcomes) {
    std::ofstream out(csv, std::ios::binary);
    out << "site";
    for (int c = 1; c <= outcomes; ++c) out << ",m" << c;
    out << "\n";
    std::uint64_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<int>((seed >> 33) % 1000);
    };
    for (int r = 0; r < rows; ++r) {
        out << "S" << (r % groups);
        for (int c = 1; c <= outcomes; ++c) out << ',' << (next() + (r % groups) * 20 * c) << '.' << (next() % 10);
        out << "\n";
    }
}

} // namespace orra::testing

#pragma once

// The large project the workspace-state benchmarks share: a survey CSV of
// 50,000 rows x 40 columns written with a fixed seed, and a qualitative
// workspace of 200 codes, 20 themes, 60,000 coded answers (or as many as
// asked) and 500 quotes.

#include "project-model/qual/OrraQualWorkspace.hpp"

#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/ISODate.hpp"
#include "VantrelCore/support/NumberText.hpp"

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>

namespace bench {

inline constexpr int kRows = 50'000;

// 40 columns: an id, 20 Likert items, 8 decimal measures, 6 short texts, two
// open answers, a date, a group and a score; about 5 % missing markers.
inline void writeSurvey(const std::filesystem::path& path, int rows = kRows) {
    std::mt19937_64 random(42);
    auto chance = [&random] { return std::uniform_real_distribution<double>(0, 1)(random); };
    auto pick = [&random](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    const char* markers[] = {"", "NA", "n/a", "-", "missing"};
    const char* shortTexts[] = {"yes", "no", "maybe", "often", "rarely", "Montréal", "Zürich", "São Paulo"};
    const char* words[] = {"the", "sessions", "were", "helpful", "and", "calm", "but", "timing", "was", "hard"};
    auto cell = [&](std::string value) { return chance() < 0.05 ? std::string(markers[pick(0, 4)]) : value; };

    std::string out = "respondent_id";
    for (int i = 1; i <= 20; ++i) out += ",Q" + vantrel::numtext::integer(i);
    for (int i = 1; i <= 8; ++i) out += ",measure_" + vantrel::numtext::integer(i);
    for (int i = 1; i <= 6; ++i) out += ",city_" + vantrel::numtext::integer(i);
    out += ",comment,feedback,start_date,group,total_score\n";
    std::normal_distribution<double> normal(50, 12);
    for (int r = 0; r < rows; ++r) {
        out += "R" + vantrel::numtext::integer(r);
        const int trait = pick(1, 5);
        for (int i = 0; i < 20; ++i) out += "," + cell(vantrel::numtext::integer(std::clamp(trait + pick(-1, 1), 1, 5)));
        for (int i = 0; i < 8; ++i) out += "," + cell(vantrel::numtext::fixed(normal(random), 2));
        for (int i = 0; i < 6; ++i) out += "," + cell(shortTexts[pick(0, 7)]);
        for (int i = 0; i < 2; ++i) {
            std::string answer;
            for (int w = pick(4, 12); w > 0; --w) answer += std::string(words[pick(0, 9)]) + (w > 1 ? " " : "");
            out += "," + cell(answer);
        }
        out += ",2026-0" + vantrel::numtext::integer(pick(1, 9)) + "-1" + vantrel::numtext::integer(pick(0, 9));
        out += std::string(",") + "ABC"[pick(0, 2)];
        out += "," + vantrel::numtext::integer(pick(20, 100)) + "\n";
    }
    vantrel::Files::writeAtomically(path, out);
}

// An id from a seeded generator, so that every run builds the same workspace.
// A long table of continuous measures: `rows` rows x 30 columns measure_1
// ... measure_30, each normal (mean 50, SD 12) with two decimals, seed 101.
// No scale-item classifier pre-selects such a column.
inline void writeMeasures(const std::filesystem::path& path, std::size_t rows) {
    std::mt19937_64 random(101);
    std::normal_distribution<double> normal(50, 12);
    std::string csv;
    for (int c = 1; c <= 30; ++c) csv += (c > 1 ? ",measure_" : "measure_") + vantrel::numtext::integer(c);
    csv += '\n';
    for (std::size_t r = 0; r < rows; ++r) {
        for (int c = 0; c < 30; ++c) csv += (c ? "," : "") + vantrel::numtext::fixed(normal(random), 2);
        csv += '\n';
    }
    vantrel::Files::writeAtomically(path, csv);
}

inline vantrel::UUID seededID(std::mt19937_64& random) {
    vantrel::UUID u;
    for (auto& b : u.bytes) b = static_cast<std::uint8_t>(random());
    return u;
}

// When the records of the large workspaces were made.
inline std::chrono::sys_seconds createdAt() { return *vantrel::ISODate::parse("2026-03-05T14:30:00Z"); }

// A codebook of `codes` codes and `themes` themes of ten codes each.
inline void addCodebook(orra::OrraQualWorkspace& w, std::mt19937_64& random, int codes, int themes) {
    for (int i = 0; i < codes; ++i)
        w.codes.push_back({seededID(random), "Code " + vantrel::numtext::integer(i), "A definition.", createdAt()});
    for (int t = 0; t < themes; ++t) {
        orra::OrraQualTheme theme{seededID(random), "Theme " + vantrel::numtext::integer(t), "A memo about the theme.", {},
                                  createdAt()};
        for (int c = 0; c < 10; ++c) theme.codeIDs.push_back(w.codes[std::size_t(t * 10 + c)].id);
        w.themes.push_back(std::move(theme));
    }
}

// Past 100,000 codings (every answer of both text columns coded once) each
// further round of answers takes the next code, so no coding repeats.
inline orra::OrraQualWorkspace makeQualWorkspace(int codings = 60'000) {
    std::mt19937_64 random(7);
    auto id = [&random] { return seededID(random); };
    const auto t0 = createdAt();
    orra::OrraQualWorkspace w;
    w.selectedVariableName = "comment";
    addCodebook(w, random, 200, 20);
    const char* variables[] = {"comment", "feedback"};
    for (int i = 0; i < codings; ++i)
        w.applications.push_back({id(), {i % kRows, variables[i % 2]}, w.codes[std::size_t((i + i / (2 * kRows)) % 200)].id,
                                  std::nullopt, i % 10 == 0 ? "Checked with the second coder." : "", t0});
    for (int i = 0; i < 500; ++i)
        w.quotes.push_back({id(), {i, "comment"}, "The sessions were helpful, says participant " + vantrel::numtext::integer(i),
                            {w.codes[std::size_t(i % 200)].id}, {w.themes[std::size_t(i % 20)].id}, "", t0});
    return w;
}

} // namespace bench

#pragma once

// Large field studies for benchmarks and measured UI tests: 300 cases x 40
// items, every case answered with follow-ups and notes, and optionally 200 MB
// of media in 400 files; and one of many small media files.

#include "project-model/field/OrraFieldWorkspace.hpp"

#include <chrono>
#include <random>
#include <string>

namespace orra::testing {

inline OrraFieldWorkspace largeFieldStudy(bool withMedia) {
    constexpr int kCases = 300;
    constexpr int kItems = 40;
    constexpr int kMediaFiles = 400;
    constexpr std::size_t kMediaBytes = 200u << 20;
    OrraFieldWorkspace w = OrraFieldWorkspace::makeDefault(std::chrono::system_clock::now());
    w.study.title = "Harbour crews";
    for (int i = 0; i < kItems; ++i)
        w.instrument.push_back({"ITEM-" + std::to_string(i), "How much do you trust item " + std::to_string(i) + "?",
                                i % 3 == 0 ? "numeric" : "likert", i % 4 == 0 ? "Why?" : "", "Explains", {}});
    w.prompts = {{"Q1", "What keeps you here?", "Expands"}, {"Q2", "What would make you leave?", "Expands"}};
    w.cases.clear();
    std::mt19937 random(7);
    for (int c = 0; c < kCases; ++c) {
        OrraFieldCase fieldCase = OrraFieldCase::makeDefault("P" + std::to_string(c + 1));
        fieldCase.group = c % 2 ? "Crew" : "Lead";
        fieldCase.consent = {true, true, "AB", "Rivera"};
        for (int i = 0; i < kItems; ++i)
            fieldCase.ratings["ITEM-" + std::to_string(i)] = {std::to_string(1 + random() % 5), i % 4 == 0 ? "Because of the team." : "", "", std::nullopt};
        fieldCase.openResponses["Q1"] = "The people and the sea.";
        fieldCase.fieldNote = "Met at the harbour before the shift.";
        w.cases.push_back(std::move(fieldCase));
    }
    if (withMedia) {
        const std::size_t each = kMediaBytes / kMediaFiles;
        for (int m = 0; m < kMediaFiles; ++m) {
            const std::string name = "photo-" + std::to_string(m) + ".jpg";
            w.cases[static_cast<std::size_t>(m % kCases)].artifacts.push_back({"A" + std::to_string(m), "Photo", "Image", "", name});
            w.mediaFiles.push_back({name, std::string(each, static_cast<char>('a' + m % 26))});
        }
    }
    return w;
}

// 300 cases of one answered item, with `files` photo artifacts of `bytes`
// bytes each spread over them ("photo-<n>.jpg", each case its share in turn).
inline OrraFieldWorkspace manyMediaFieldStudy(std::size_t files, std::size_t bytes) {
    constexpr std::size_t kCases = 300;
    OrraFieldWorkspace w = OrraFieldWorkspace::makeDefault(std::chrono::system_clock::now());
    w.study.title = "Harbour photos";
    w.instrument = {{"ITEM-0", "How much do you trust the crew?", "likert", "", "Explains", {}}};
    w.cases.clear();
    for (std::size_t c = 0; c < kCases; ++c) {
        w.cases.push_back(OrraFieldCase::makeDefault("P" + std::to_string(c + 1)));
        w.cases.back().ratings["ITEM-0"] = {std::to_string(1 + c % 5), "", "", std::nullopt};
    }
    for (std::size_t m = 0; m < files; ++m) {
        const std::string name = "photo-" + std::to_string(m) + ".jpg";
        w.cases[m % kCases].artifacts.push_back({"A" + std::to_string(m), "Photo", "Image", "", name});
        w.mediaFiles.push_back({name, std::string(bytes, static_cast<char>('a' + m % 26))});
    }
    return w;
}

} // namespace orra::testing

#pragma once

// Panels answered from a script, for the state's and the bridge's tests.

#include "OrraStudio/state/FileDialogs.hpp"

#include <deque>
#include <filesystem>
#include <optional>
#include <vector>

namespace orra::testing {

// Answers each panel with the next scripted location (absent: cancelled) and
// keeps the requests for inspection.
class ScriptedFileDialogs : public FileDialogs {
public:
    std::deque<std::optional<std::filesystem::path>> saveAnswers;
    std::deque<std::optional<std::filesystem::path>> openAnswers;
    std::deque<std::optional<std::vector<std::filesystem::path>>> itemsAnswers;
    std::vector<SavePanelRequest> saveRequests;
    std::vector<OpenPanelRequest> openRequests;

    std::optional<std::filesystem::path> chooseSaveLocation(const SavePanelRequest& request) override {
        saveRequests.push_back(request);
        return next(saveAnswers);
    }
    std::optional<std::filesystem::path> chooseFileToOpen(const OpenPanelRequest& request) override {
        openRequests.push_back(request);
        return next(openAnswers);
    }
    std::optional<std::vector<std::filesystem::path>> chooseItemsToOpen(const OpenPanelRequest& request) override {
        openRequests.push_back(request);
        return next(itemsAnswers);
    }

private:
    template <typename T>
    static std::optional<T> next(std::deque<std::optional<T>>& answers) {
        if (answers.empty()) return std::nullopt;
        auto answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

} // namespace orra::testing

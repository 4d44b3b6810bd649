#pragma once

// Settings held in memory, for tests and for runs that must not touch the
// user's real preferences. Failures can be switched on to exercise callers'
// error paths. Safe to use from several threads.

#include "project-model/settings/ClaimedKeys.hpp"
#include "project-model/settings/SettingsStore.hpp"

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace orra {

class InMemorySettingsStore : public SettingsStore {
public:
    std::optional<std::string> readText(std::string_view key) const override;
    std::optional<std::string> readData(std::string_view key) const override;
    [[nodiscard]] bool writeText(std::string_view key, std::string_view text) override;
    [[nodiscard]] bool writeData(std::string_view key, std::string_view bytes) override;
    [[nodiscard]] bool remove(std::string_view key) override;
    [[nodiscard]] std::unique_ptr<Hold> holdValues(const std::function<void()>& whileWaiting = {}) const override;
    // Claims among the users of this store (the windows of one process).
    [[nodiscard]] std::unique_ptr<Hold> claim(std::string_view key) const override;

    // While set, every write and remove fails and changes nothing.
    void setFailing(bool failing) { failing_ = failing; }

private:
    struct Entry {
        bool isData = false;
        std::string bytes;
    };
    mutable std::mutex mutex_;
    mutable std::mutex held_; // what holdValues holds
    std::map<std::string, Entry, std::less<>> entries_;
    ClaimedKeys claimed_;
    std::atomic<bool> failing_ = false;
};

} // namespace orra

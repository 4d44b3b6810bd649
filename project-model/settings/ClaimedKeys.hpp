#pragma once

// Claims of settings keys among the users of one store in one process
// (SettingsStore::claim where no lock between processes reaches): a key is
// claimed once at a time, and a claim lets it go when it ends. The claims may
// outlive the store that handed them out.

#include "project-model/settings/SettingsStore.hpp"

#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

namespace orra {

class ClaimedKeys {
public:
    // The claim of `key`; absent while another claim of it lives.
    std::unique_ptr<SettingsStore::Hold> claim(std::string_view key) const;

private:
    struct Keys {
        std::mutex mutex;
        std::set<std::string, std::less<>> claimed;
    };
    std::shared_ptr<Keys> keys_ = std::make_shared<Keys>();
};

} // namespace orra

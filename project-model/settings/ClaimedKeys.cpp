/*
 * Hands out exclusive key claims: claim adds the key to a mutex-guarded set and gives null if it
 * is already there; each claim shares the set's pointer, so the set outlives the ClaimedKeys, and
 * erases its key when destroyed.
 */
#include "project-model/settings/ClaimedKeys.hpp"

namespace orra {

std::unique_ptr<SettingsStore::Hold> ClaimedKeys::claim(std::string_view key) const {
    struct Claim : SettingsStore::Hold {
        Claim(std::shared_ptr<Keys> keys, std::string key) : keys(std::move(keys)), key(std::move(key)) {}
        ~Claim() override {
            const std::lock_guard lock(keys->mutex);
            keys->claimed.erase(key);
        }
        std::shared_ptr<Keys> keys;
        std::string key;
    };
    const std::lock_guard lock(keys_->mutex);
    if (!keys_->claimed.emplace(key).second) return nullptr;
    return std::make_unique<Claim>(keys_, std::string(key));
}

} // namespace orra

/*
 * Keeps settings in a map from exact key to an entry marked as text or data, with every map access
 * under mutex_. A read gives nothing when the key holds the other kind. Writes and remove check
 * failing_ first and change nothing when it is set. holdValues locks a separate mutex, held_, so a
 * live hold does not block single reads and writes, and claim passes to ClaimedKeys.
 */
#include "project-model/settings/InMemorySettingsStore.hpp"

namespace orra {

std::optional<std::string> InMemorySettingsStore::readText(std::string_view key) const {
    const std::lock_guard lock(mutex_);
    auto it = entries_.find(key);
    if (it == entries_.end() || it->second.isData) return std::nullopt;
    return it->second.bytes;
}

std::optional<std::string> InMemorySettingsStore::readData(std::string_view key) const {
    const std::lock_guard lock(mutex_);
    auto it = entries_.find(key);
    if (it == entries_.end() || !it->second.isData) return std::nullopt;
    return it->second.bytes;
}

bool InMemorySettingsStore::writeText(std::string_view key, std::string_view text) {
    const std::lock_guard lock(mutex_);
    if (failing_) return false;
    // insert_or_assign replaces an entry of either kind, so data written over a text turns the key
    // into data.
    entries_.insert_or_assign(std::string(key), Entry{false, std::string(text)});
    return true;
}

bool InMemorySettingsStore::writeData(std::string_view key, std::string_view bytes) {
    const std::lock_guard lock(mutex_);
    if (failing_) return false;
    entries_.insert_or_assign(std::string(key), Entry{true, std::string(bytes)});
    return true;
}

bool InMemorySettingsStore::remove(std::string_view key) {
    const std::lock_guard lock(mutex_);
    if (failing_) return false;
    if (auto it = entries_.find(key); it != entries_.end()) entries_.erase(it);
    return true;
}

std::unique_ptr<SettingsStore::Hold> InMemorySettingsStore::holdValues(const std::function<void()>& whileWaiting) const {
    struct Held : Hold {
        explicit Held(std::unique_lock<std::mutex> lock) : lock(std::move(lock)) {}
        std::unique_lock<std::mutex> lock;
    };
    // Tries first so that whileWaiting runs only when another hold is live, then blocks; the lock
    // moves into Held and is released when the hold is destroyed.
    std::unique_lock lock(held_, std::try_to_lock);
    if (!lock.owns_lock()) {
        if (whileWaiting) whileWaiting();
        lock.lock();
    }
    return std::make_unique<Held>(std::move(lock));
}

std::unique_ptr<SettingsStore::Hold> InMemorySettingsStore::claim(std::string_view key) const {
    return claimed_.claim(key);
}

} // namespace orra

#pragma once

// The per-user application preferences: values under exact key strings
// ("vantrel.orra.desktop.fieldStudio.v6"). The application backs this with
// QSettings; tests use InMemorySettingsStore.
//
// A value is either a text or data (bytes); the two kinds stay distinct, so a
// reader that expects data does not take a text stored under its key.

#include <optional>
#include <string>
#include <string_view>

namespace orra {

class SettingsStore {
public:
    virtual ~SettingsStore() = default;

    // The value under the key when one of that kind is stored; absent when the
    // key is missing or holds the other kind.
    virtual std::optional<std::string> readText(std::string_view key) const = 0;
    virtual std::optional<std::string> readData(std::string_view key) const = 0;

    // Replace whatever is stored under the key. False when the value could not
    // be stored; the previous value is then left as it was.
    [[nodiscard]] virtual bool writeText(std::string_view key, std::string_view text) = 0;
    [[nodiscard]] virtual bool writeData(std::string_view key, std::string_view bytes) = 0;

    // Removes the key (a missing key is no failure). False when it could not be removed.
    [[nodiscard]] virtual bool remove(std::string_view key) = 0;
};

} // namespace orra

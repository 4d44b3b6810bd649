#pragma once

// The per-user application preferences: values under exact key strings
// ("vantrel.orra.desktop.fieldStudio.v6"). The application backs this with
// QSettings; tests use InMemorySettingsStore.
//
// A value is either a text or data (bytes); the two kinds stay distinct, so a
// reader that expects data does not take a text stored under its key.

#include <functional>
#include <memory>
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

    // A data value's bytes and what keeps them alive: for large values, which
    // a store may hand out without copying them into memory of their own.
    struct SharedData {
        std::shared_ptr<const void> owner;
        std::string_view bytes;
    };
    virtual std::optional<SharedData> readSharedData(std::string_view key) const {
        std::optional<std::string> bytes = readData(key);
        if (!bytes) return std::nullopt;
        auto held = std::make_shared<const std::string>(std::move(*bytes));
        const std::string_view view = *held;
        return SharedData{std::move(held), view};
    }

    // Replace whatever is stored under the key. False when the value could not
    // be stored; the previous value is then left as it was.
    [[nodiscard]] virtual bool writeText(std::string_view key, std::string_view text) = 0;
    [[nodiscard]] virtual bool writeData(std::string_view key, std::string_view bytes) = 0;
    // The same for data that `write` hands to its sink in pieces, one after
    // the other, as the value is stored: a large value made of parts held or
    // read elsewhere needs no buffer of its own where the store can write the
    // pieces as they come. What `write` itself throws passes on, the previous
    // value left as it was.
    using PieceSink = std::function<void(std::string_view)>;
    [[nodiscard]] virtual bool writeDataFrom(std::string_view key, const std::function<void(const PieceSink&)>& write) {
        std::string bytes;
        write([&](std::string_view piece) { bytes.append(piece); });
        return writeData(key, bytes);
    }

    // Removes the key (a missing key is no failure). False when it could not be removed.
    [[nodiscard]] virtual bool remove(std::string_view key) = 0;

    // Keeps every other writer that holds the values out while it lives:
    // other threads, and other processes on the same settings. For writes of
    // several values that belong together (a draft and the media value it
    // names), and reads that must see them together.
    class Hold {
    public:
        virtual ~Hold() = default;
    };
    // Waits while another writer holds the values, calling `whileWaiting`
    // once first when one does. A store that cannot hold its values against
    // other processes holds them against this process's threads only.
    [[nodiscard]] virtual std::unique_ptr<Hold> holdValues(const std::function<void()>& whileWaiting = {}) const = 0;

    // Claims the value under `key` for one writer alone for as long as the
    // claim lives (the field-study draft, which one window at a time keeps):
    // absent at once, never waiting, while another holds it, in this process
    // or another on the same settings. A holder that ends, killed or not,
    // lets it go.
    [[nodiscard]] virtual std::unique_ptr<Hold> claim(std::string_view key) const = 0;
};

} // namespace orra

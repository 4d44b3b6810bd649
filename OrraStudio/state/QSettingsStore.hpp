#pragma once

// User defaults on QSettings. Texts are stored as strings and data as byte
// arrays, so the two kinds stay apart when read back. The default store is the
// application's own settings; tests pass an INI file of their own.

#include "project-model/settings/SettingsStore.hpp"

#include <QSettings>
#include <QString>
#include <QVariant>

#include <memory>

namespace orra {

class QSettingsStore : public SettingsStore {
public:
    // The application's settings (organization and application name of the process).
    QSettingsStore();
    // An INI file at the given path.
    explicit QSettingsStore(const QString& iniFilePath);
    ~QSettingsStore() override;

    std::optional<std::string> readText(std::string_view key) const override;
    std::optional<std::string> readData(std::string_view key) const override;
    [[nodiscard]] bool writeText(std::string_view key, std::string_view text) override;
    [[nodiscard]] bool writeData(std::string_view key, std::string_view bytes) override;
    [[nodiscard]] bool remove(std::string_view key) override;

private:
    // Sets (or, without a value, removes) the key and writes it through; on
    // failure the previous value is put back and false returned.
    bool replace(const QString& key, const std::optional<QVariant>& value);
    // Writes go to the backing store at once; false when that failed.
    bool flush();

    std::unique_ptr<QSettings> settings_;
};

} // namespace orra

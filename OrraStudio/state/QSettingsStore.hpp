#pragma once

// User defaults on QSettings. Texts are stored in the settings file; data (the
// field-study draft, which carries media) each in a file of its own beside it
// ("<settings file name>.<key>.data", written atomically), so a large value
// never rewrites the whole settings file, and can be mapped rather than read. Data stored in the settings file by
// an earlier version is still read. The two kinds stay apart when read back.
// The default store is the application's own settings; tests pass an INI file
// of their own. Safe to use from several threads, and from several processes
// on the same settings for the data values written under holdValues: each is
// read from its file as it is then. A text is read from this process's copy
// of the settings file, which another process's write may have made old, so
// a value several processes read, merge and write is kept as data.
// Each call reads and writes through a QSettings object of its own thread:
// one object used from several threads would get Qt's update events posted
// to it from each of them and handled on its own thread outside this store's
// lock.

#include "project-model/settings/ClaimedKeys.hpp"
#include "project-model/settings/SettingsStore.hpp"

#include <QSettings>
#include <QString>
#include <QVariant>

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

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
    // A value in a file of its own is mapped, not read: its pages come in as
    // they are used. Every write replaces such a file by a rename, never in
    // place, so a mapping keeps the bytes it was made of.
    std::optional<SharedData> readSharedData(std::string_view key) const override;
    [[nodiscard]] bool writeText(std::string_view key, std::string_view text) override;
    [[nodiscard]] bool writeData(std::string_view key, std::string_view bytes) override;
    [[nodiscard]] bool writeDataFrom(std::string_view key, const std::function<void(const PieceSink&)>& write) override;
    [[nodiscard]] bool remove(std::string_view key) override;
    // A lock on "<settings file name>.values.lock" beside the settings, which
    // the kernel lets go when the holding process ends, also by SIGKILL.
    [[nodiscard]] std::unique_ptr<Hold> holdValues(const std::function<void()>& whileWaiting = {}) const override;
    // A lock on "<settings file name>.<key>.held" beside the settings, which
    // the kernel lets go when the holding process ends, also by SIGKILL.
    // Where that file cannot be made or locked at all, the claim holds among
    // this store's users only.
    [[nodiscard]] std::unique_ptr<Hold> claim(std::string_view key) const override;

private:
    // Sets (or, without a value, removes) the key and writes it through; on
    // failure the previous value is put back and false returned.
    static bool replace(QSettings& settings, const QString& key, const std::optional<QVariant>& value);
    // Writes go to the backing store at once; false when that failed.
    static bool flush(QSettings& settings);
    // A settings object on the calling thread for one call, made and let go
    // under mutex_.
    std::unique_ptr<QSettings> settingsHere() const;
    // The file that holds the data value of a key.
    std::filesystem::path dataFile(std::string_view key) const;
    // "<settings file name><ending>" beside the settings file.
    std::filesystem::path besideSettings(std::string_view ending) const;
    // A file beside the settings opened for an open-file lock, its folder made
    // when missing; -1 when it cannot be.
    int openLockFile(std::string_view ending) const;

    mutable std::mutex mutex_;
    // Held instead where the lock file cannot be made or locked.
    mutable std::mutex heldHere_;
    // The keys claimed where their lock file cannot be made or locked.
    ClaimedKeys claimedHere_;
    // The INI file tests pass; none for the application's own settings.
    std::optional<QString> iniFilePath_;
    // The settings file, named once.
    std::filesystem::path settingsFile_;
};

} // namespace orra

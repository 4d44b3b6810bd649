#include "OrraStudio/state/QSettingsStore.hpp"

#include <QByteArray>
#include <QVariant>

namespace orra {

namespace {

QString keyText(std::string_view key) { return QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())); }

bool isText(const QVariant& value) { return value.typeId() == QMetaType::QString; }
bool isData(const QVariant& value) { return value.typeId() == QMetaType::QByteArray; }

} // namespace

QSettingsStore::QSettingsStore() : settings_(std::make_unique<QSettings>()) {}

QSettingsStore::QSettingsStore(const QString& iniFilePath)
    : settings_(std::make_unique<QSettings>(iniFilePath, QSettings::IniFormat)) {}

QSettingsStore::~QSettingsStore() = default;

std::optional<std::string> QSettingsStore::readText(std::string_view key) const {
    const QVariant value = settings_->value(keyText(key));
    if (!isText(value)) return std::nullopt;
    return value.toString().toStdString();
}

std::optional<std::string> QSettingsStore::readData(std::string_view key) const {
    const QVariant value = settings_->value(keyText(key));
    if (!isData(value)) return std::nullopt;
    const QByteArray bytes = value.toByteArray();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

bool QSettingsStore::writeText(std::string_view key, std::string_view text) {
    return replace(keyText(key), QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

bool QSettingsStore::writeData(std::string_view key, std::string_view bytes) {
    return replace(keyText(key), QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

bool QSettingsStore::remove(std::string_view key) { return replace(keyText(key), std::nullopt); }

bool QSettingsStore::replace(const QString& key, const std::optional<QVariant>& value) {
    if (!settings_->isWritable()) return false;
    const bool hadValue = settings_->contains(key);
    const QVariant previous = settings_->value(key);
    if (value) {
        settings_->setValue(key, *value);
    } else {
        settings_->remove(key);
    }
    if (flush()) return true;
    // Not stored: the reader keeps seeing what was there before.
    if (hadValue) {
        settings_->setValue(key, previous);
    } else {
        settings_->remove(key);
    }
    return false;
}

bool QSettingsStore::flush() {
    settings_->sync();
    return settings_->status() == QSettings::NoError;
}

} // namespace orra

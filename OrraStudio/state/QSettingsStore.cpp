#include "OrraStudio/state/QSettingsStore.hpp"

#include "VantrelCore/support/Descriptor.hpp"
#include "VantrelCore/support/Files.hpp"

#include <QByteArray>
#include <QVariant>

#include <exception>
#include <span>
#include <system_error>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orra {

namespace {

QString keyText(std::string_view key) { return QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())); }

// A key's form in a file name of its own: only characters safe there.
std::string fileNameOf(std::string_view key) {
    std::string name;
    for (const char c : key)
        name.push_back((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-'
                           ? c
                           : '_');
    return name;
}

// Takes an open-file write lock on the whole file (F_OFD_SETLK: at once or
// not; F_OFD_SETLKW: waiting); 0 or the error number. Each open file
// description holds its own, so holders in one process exclude each other as
// holders in two processes do.
int lockWhole(int file, int command) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    int result;
    do {
        result = ::fcntl(file, command, &lock);
    } while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : errno;
}

// What a lock on a file beside the settings holds: the lock goes with its descriptor.
struct LockedFile : SettingsStore::Hold {
    explicit LockedFile(vantrel::Descriptor file) : file(std::move(file)) {}
    vantrel::Descriptor file;
};

bool isText(const QVariant& value) { return value.typeId() == QMetaType::QString; }
bool isData(const QVariant& value) { return value.typeId() == QMetaType::QByteArray; }

} // namespace

QSettingsStore::QSettingsStore() : settingsFile_(settingsHere()->fileName().toStdString()) {}

QSettingsStore::QSettingsStore(const QString& iniFilePath)
    : iniFilePath_(iniFilePath), settingsFile_(settingsHere()->fileName().toStdString()) {}

QSettingsStore::~QSettingsStore() = default;

std::filesystem::path QSettingsStore::dataFile(std::string_view key) const {
    return besideSettings("." + fileNameOf(key) + ".data");
}

std::filesystem::path QSettingsStore::besideSettings(std::string_view ending) const {
    return settingsFile_.parent_path() / (settingsFile_.filename().string() + std::string(ending));
}

std::unique_ptr<QSettings> QSettingsStore::settingsHere() const {
    return iniFilePath_ ? std::make_unique<QSettings>(*iniFilePath_, QSettings::IniFormat) : std::make_unique<QSettings>();
}

int QSettingsStore::openLockFile(std::string_view ending) const {
    const std::filesystem::path lockFile = besideSettings(ending);
    std::error_code error;
    std::filesystem::create_directories(lockFile.parent_path(), error);
    int fd;
    do {
        fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

std::optional<std::string> QSettingsStore::readText(std::string_view key) const {
    const std::lock_guard lock(mutex_);
    const QVariant value = settingsHere()->value(keyText(key));
    if (!isText(value)) return std::nullopt;
    return value.toString().toStdString();
}

std::optional<std::string> QSettingsStore::readData(std::string_view key) const {
    const std::lock_guard lock(mutex_);
    const std::filesystem::path file = dataFile(key);
    std::error_code error;
    if (std::filesystem::exists(file, error)) {
        try {
            return vantrel::Files::readAll(file);
        } catch (const vantrel::FileReadError&) {
            return std::nullopt;
        }
    }
    const QVariant value = settingsHere()->value(keyText(key));
    if (!isData(value)) return std::nullopt;
    const QByteArray bytes = value.toByteArray();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

std::optional<SettingsStore::SharedData> QSettingsStore::readSharedData(std::string_view key) const {
    std::unique_lock lock(mutex_);
    const std::filesystem::path file = dataFile(key);
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        lock.unlock();
        return errno == ENOENT ? SettingsStore::readSharedData(key) : std::nullopt; // kept in the settings file
    }
    const vantrel::Descriptor descriptor(fd);
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    const auto size = static_cast<std::size_t>(status.st_size);
    if (size == 0) return SharedData{};
    void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapped == MAP_FAILED) return std::nullopt;
    std::shared_ptr<const void> owner(mapped, [size](const void* bytes) { ::munmap(const_cast<void*>(bytes), size); });
    return SharedData{std::move(owner), std::string_view(static_cast<const char*>(mapped), size)};
}

bool QSettingsStore::writeText(std::string_view key, std::string_view text) {
    const std::lock_guard lock(mutex_);
    std::error_code error;
    std::filesystem::remove(dataFile(key), error);
    if (error) return false;
    return replace(*settingsHere(), keyText(key), QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

bool QSettingsStore::writeData(std::string_view key, std::string_view bytes) {
    return writeDataFrom(key, [&](const PieceSink& put) { put(bytes); });
}

bool QSettingsStore::writeDataFrom(std::string_view key, const std::function<void(const PieceSink&)>& write) {
    const std::lock_guard lock(mutex_);
    const std::unique_ptr<QSettings> settings = settingsHere();
    if (!settings->isWritable()) return false;
    const std::filesystem::path file = dataFile(key);
    std::exception_ptr fromWrite; // what `write` threw of its own, not this store's write
    try {
        std::filesystem::create_directories(file.parent_path());
        vantrel::Files::writeAtomically(file, [&](int fd) {
            // Small pieces (many small media read one after another) go out
            // together; a large one goes as it is.
            constexpr std::size_t kGathered = std::size_t(1) << 20;
            std::string gathered;
            bool storeFailed = false;
            const auto out = [&](std::string_view bytes) {
                try {
                    vantrel::Files::writeAll(fd, file, std::span(&bytes, 1));
                } catch (...) {
                    storeFailed = true;
                    throw;
                }
            };
            const PieceSink put = [&](std::string_view piece) {
                if (gathered.size() + piece.size() > kGathered && !gathered.empty()) {
                    out(gathered);
                    gathered.clear();
                }
                if (piece.size() >= kGathered) out(piece);
                else gathered.append(piece);
            };
            try {
                write(put);
            } catch (...) {
                if (!storeFailed) fromWrite = std::current_exception();
                throw;
            }
            if (!gathered.empty()) out(gathered);
        });
    } catch (const std::exception&) {
        if (fromWrite) std::rethrow_exception(fromWrite);
        return false; // the previous value stays
    }
    // A text, or data an earlier version kept in the settings file, gives way.
    return !settings->contains(keyText(key)) || replace(*settings, keyText(key), std::nullopt);
}

bool QSettingsStore::remove(std::string_view key) {
    const std::lock_guard lock(mutex_);
    std::error_code error;
    std::filesystem::remove(dataFile(key), error);
    if (error) return false;
    return replace(*settingsHere(), keyText(key), std::nullopt);
}

std::unique_ptr<SettingsStore::Hold> QSettingsStore::holdValues(const std::function<void()>& whileWaiting) const {
    struct HeldHere : Hold {
        explicit HeldHere(std::unique_lock<std::mutex> lock) : lock(std::move(lock)) {}
        std::unique_lock<std::mutex> lock;
    };
    vantrel::Descriptor file(openLockFile(".values.lock"));
    if (file.get() >= 0) {
        int failure = lockWhole(file.get(), F_OFD_SETLK);
        if (failure == EAGAIN || failure == EACCES) {
            if (whileWaiting) whileWaiting();
            failure = lockWhole(file.get(), F_OFD_SETLKW);
        }
        if (failure == 0) return std::make_unique<LockedFile>(std::move(file));
    }
    std::unique_lock lock(heldHere_, std::try_to_lock);
    if (!lock.owns_lock()) {
        if (whileWaiting) whileWaiting();
        lock.lock();
    }
    return std::make_unique<HeldHere>(std::move(lock));
}

std::unique_ptr<SettingsStore::Hold> QSettingsStore::claim(std::string_view key) const {
    vantrel::Descriptor file(openLockFile("." + fileNameOf(key) + ".held"));
    if (file.get() >= 0) {
        const int failure = lockWhole(file.get(), F_OFD_SETLK);
        if (failure == 0) return std::make_unique<LockedFile>(std::move(file));
        if (failure == EAGAIN || failure == EACCES) return nullptr; // another holds it
    }
    // No lock file here (a folder that cannot be written, a file system
    // without locks): held among this store's users.
    return claimedHere_.claim(key);
}

bool QSettingsStore::replace(QSettings& settings, const QString& key, const std::optional<QVariant>& value) {
    if (!settings.isWritable()) return false;
    const bool hadValue = settings.contains(key);
    const QVariant previous = settings.value(key);
    if (value) {
        settings.setValue(key, *value);
    } else {
        settings.remove(key);
    }
    if (flush(settings)) return true;
    // Not stored: the reader keeps seeing what was there before.
    if (hadValue) {
        settings.setValue(key, previous);
    } else {
        settings.remove(key);
    }
    return false;
}

bool QSettingsStore::flush(QSettings& settings) {
    settings.sync();
    return settings.status() == QSettings::NoError;
}

} // namespace orra

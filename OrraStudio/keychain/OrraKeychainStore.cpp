#include "OrraStudio/keychain/OrraKeychainStore.hpp"

#include "OrraStudio/bridge/core/OrraV6ShellError.hpp"

#include "VantrelCore/support/Text.hpp"
#include "VantrelCore/support/WorkerThread.hpp"

// Before any Qt header: GLib names members "signals", a keyword macro of Qt's.
#include <libsecret/secret.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace orra::OrraKeychainStore {

namespace {

// Matches by the two attributes only (see the header).
const SecretSchema* itemSchema() {
    static const SecretSchema schema = [] {
        SecretSchema s{};
        s.name = "com.vantrel.orrastudio.Item";
        s.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
        s.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[2] = {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    }();
    return &schema;
}

struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPointer = std::unique_ptr<GError, ErrorFree>;

struct ValueUnref {
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};
using ValuePointer = std::unique_ptr<SecretValue, ValueUnref>;

struct CancellableUnref {
    void operator()(GCancellable* cancellable) const { g_object_unref(cancellable); }
};

// The calls made off the main thread wait here for their answer, or until a
// quit ends their waits (cancelCallsElsewhere). Never destroyed: a call left
// to end by itself may still answer as the process ends.
struct Elsewhere {
    std::mutex mutex;
    std::condition_variable changed;
    std::uint64_t quits = 0;
};
Elsewhere& elsewhere() {
    static Elsewhere* shared = new Elsewhere;
    return *shared;
}

// Off the main thread no event loop can end a wait that a prompt left open
// would make endless (cancelling the call does not end it): the call runs on
// a thread of its own and its caller waits for the answer or a quit.
template <class Result>
std::optional<Result> awayFromThisThread(std::function<Result(GCancellable*)> call) {
    struct Pending {
        std::optional<Result> result; // under the shared mutex
        std::unique_ptr<GCancellable, CancellableUnref> cancellable{g_cancellable_new()};
    };
    auto pending = std::make_shared<Pending>();
    Elsewhere& shared = elsewhere();
    std::unique_lock lock(shared.mutex);
    const std::uint64_t quits = shared.quits;
    try {
        vantrel::WorkerThread::start([pending, call, &shared] {
            Result result = call(pending->cancellable.get());
            {
                const std::lock_guard answered(shared.mutex);
                pending->result = std::move(result);
            }
            shared.changed.notify_all();
        }).detach();
    } catch (const vantrel::WorkerStartError&) {
        lock.unlock();
        return call(nullptr);
    }
    shared.changed.wait(lock, [&] { return pending->result.has_value() || shared.quits != quits; });
    if (!pending->result) g_cancellable_cancel(pending->cancellable.get());
    return std::move(pending->result);
}

// Runs call(cancellable). On the application's main thread the Secret
// Service can take as long as a prompt of the keyring stays open (a first
// keyring's password, an unlock), so there the call runs on a thread of its
// own while this thread's event loop goes on: the window stays live and a quit
// (SIGTERM, the Quit command) takes effect. When the event loop is asked to
// end before the answer, the call is cancelled and left to end by itself, and
// nothing is returned. Elsewhere the call waits for its answer until a quit
// ends the wait (awayFromThisThread).
template <class Result>
std::optional<Result> awayFromTheEventLoop(std::function<Result(GCancellable*)> call) {
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr) return call(nullptr);
    if (QThread::currentThread() != application->thread()) return awayFromThisThread(std::move(call));

    struct Pending {
        std::mutex mutex;
        std::optional<Result> result;
        QEventLoop* waiter = nullptr; // while the caller waits
        std::unique_ptr<GCancellable, CancellableUnref> cancellable{g_cancellable_new()};
    };
    auto pending = std::make_shared<Pending>();
    QEventLoop loop;
    pending->waiter = &loop;
    // Not the shared thread pool: the application waits for that one as it ends.
    // A thread that cannot start leaves the call to run in place.
    try {
        vantrel::WorkerThread::start([pending, call] {
            Result result = call(pending->cancellable.get());
            const std::lock_guard lock(pending->mutex);
            pending->result = std::move(result);
            if (pending->waiter != nullptr)
                QMetaObject::invokeMethod(pending->waiter, &QEventLoop::quit, Qt::QueuedConnection);
        }).detach();
    } catch (const vantrel::WorkerStartError&) {
        return call(nullptr);
    }
    loop.exec();
    const std::lock_guard lock(pending->mutex);
    pending->waiter = nullptr;
    if (!pending->result) g_cancellable_cancel(pending->cancellable.get());
    return std::move(pending->result);
}

// A finished call: true, or false with the Secret Service's error code.
struct Done {
    bool ok = false;
    int code = 0;
};

std::optional<std::string> lookup(const std::string& service, const std::string& account, GCancellable* cancellable) {
    GError* rawError = nullptr;
    ValuePointer value(secret_password_lookup_binary_sync(itemSchema(), cancellable, &rawError, "service",
                                                          service.c_str(), "account", account.c_str(), nullptr));
    // The message may name the service's state but never the secret; it is not logged either way.
    const ErrorPointer error(rawError);
    if (error || !value) return std::nullopt;
    gsize length = 0;
    const gchar* bytes = secret_value_get(value.get(), &length);
    if (bytes == nullptr) return std::nullopt;
    return std::string(bytes, length);
}

Done store(const std::string& service, const std::string& account, const std::string& data,
           GCancellable* cancellable) {
    ValuePointer value(secret_value_new(data.data(), static_cast<gssize>(data.size()), "application/octet-stream"));
    // Stored without a schema, as secret-tool stores: a schema would add an
    // "xdg:schema" attribute, and the item would no longer replace one that
    // has only the two attributes.
    std::unique_ptr<GHashTable, decltype(&g_hash_table_unref)> attributes(
        g_hash_table_new(g_str_hash, g_str_equal), &g_hash_table_unref);
    g_hash_table_insert(attributes.get(), const_cast<char*>("service"), const_cast<char*>(service.c_str()));
    g_hash_table_insert(attributes.get(), const_cast<char*>("account"), const_cast<char*>(account.c_str()));
    GError* rawError = nullptr;
    // The store replaces the item with the same attributes in the default
    // (login) collection, keeping one item per address.
    const gboolean stored = secret_service_store_sync(nullptr, nullptr, attributes.get(), SECRET_COLLECTION_DEFAULT,
                                                      account.c_str(), value.get(), cancellable, &rawError);
    const ErrorPointer error(rawError);
    if (stored && !error) return {true, 0};
    return {false, error ? error->code : 0};
}

Done clear(const std::string& service, const std::string& account, GCancellable* cancellable) {
    GError* rawError = nullptr;
    // False without an error means there was nothing to delete.
    secret_password_clear_sync(itemSchema(), cancellable, &rawError, "service", service.c_str(), "account",
                               account.c_str(), nullptr);
    const ErrorPointer error(rawError);
    return {!error, error ? error->code : 0};
}

[[noreturn]] void fail(std::string_view what, int code) {
    throw OrraV6ShellError::sidecarFailed(std::string(what) + " (" + std::to_string(code) + ")");
}

} // namespace

std::optional<std::string> get(std::string_view service, std::string_view account) {
    std::optional<std::optional<std::string>> value = awayFromTheEventLoop<std::optional<std::string>>(
        [service = std::string(service), account = std::string(account)](GCancellable* cancellable) {
            return lookup(service, account, cancellable);
        });
    return value ? std::move(*value) : std::nullopt;
}

std::optional<std::string> getText(std::string_view service, std::string_view account) {
    std::optional<std::string> value = get(service, account);
    if (value && !vantrel::text::isValidUTF8(*value)) return std::nullopt;
    return value;
}

void set(std::string_view service, std::string_view account, std::string_view data) {
    const bool existed = get(service, account).has_value();
    const Done done = awayFromTheEventLoop<Done>(
                          [service = std::string(service), account = std::string(account),
                           data = std::string(data)](GCancellable* cancellable) {
                              return store(service, account, data, cancellable);
                          })
                          .value_or(Done{});
    if (!done.ok) fail(existed ? "Keychain update failed" : "Keychain write failed", done.code);
}

void remove(std::string_view service, std::string_view account) {
    const Done done = awayFromTheEventLoop<Done>([service = std::string(service), account = std::string(account)](
                                                     GCancellable* cancellable) { return clear(service, account, cancellable); })
                          .value_or(Done{});
    if (!done.ok) fail("Keychain delete failed", done.code);
}

void cancelCallsElsewhere() {
    Elsewhere& shared = elsewhere();
    {
        const std::lock_guard lock(shared.mutex);
        ++shared.quits;
    }
    shared.changed.notify_all();
}

} // namespace orra::OrraKeychainStore

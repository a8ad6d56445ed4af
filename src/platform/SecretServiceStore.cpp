#include "SecretServiceStore.h"

#include "BuildConfig.h"
#include "GDBusTypes.h"
#include "GLibPointers.h"

#include <chrono>
#include <condition_variable>
#include <initializer_list>
#include <libsecret/secret.h>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace larchwell {
namespace {

using ErrorPtr = GErrorPtr;
using ServicePtr = GObjectPtr<SecretService>;
using TablePtr = GHashTablePtr;
using ValuePtr = std::unique_ptr<SecretValue, GLibRelease<SecretValue, secret_value_unref>>;

// The items a search found, one reference each.
class ItemList {
  public:
    ItemList() = default;
    ItemList(const ItemList&) = delete;
    ItemList& operator=(const ItemList&) = delete;
    ~ItemList() { clear(); }

    void clear() {
        g_list_free_full(list_, g_object_unref);
        list_ = nullptr;
    }
    GList** out() { return &list_; }
    bool empty() const { return list_ == nullptr; }
    SecretItem* first() const { return SECRET_ITEM(list_->data); }
    template <typename F> void each(F&& visit) const {
        for (GList* node = list_; node; node = node->next)
            visit(SECRET_ITEM(node->data));
    }

  private:
    GList* list_ = nullptr;
};

// A schema whose attributes are all strings.
class Schema {
  public:
    Schema(std::string name, SecretSchemaFlags flags, std::initializer_list<const char*> attributes)
        : name_(std::move(name)) {
        schema_.name = name_.c_str();
        schema_.flags = flags;
        int index = 0;
        for (const char* attribute : attributes)
            schema_.attributes[index++] = {attribute, SECRET_SCHEMA_ATTRIBUTE_STRING};
    }
    Schema(const Schema&) = delete;
    Schema& operator=(const Schema&) = delete;
    const SecretSchema* get() const { return &schema_; }

  private:
    std::string name_;
    SecretSchema schema_{};
};

Schema applicationSchema() {
    return {std::string(applicationIdentifier()), SECRET_SCHEMA_NONE, {"service", "account"}};
}

Schema networkSchema() {
    return {
        "org.gnome.keyring.NetworkPassword", SECRET_SCHEMA_DONT_MATCH_NAME, {"server", "protocol"}};
}

OSStatus statusFor(const GError* error) {
    if (error->domain == SECRET_ERROR && error->code == SECRET_ERROR_IS_LOCKED)
        return KeychainStatus::userCanceled;
    // Without a bus, or with a broken connection to it, GDBus reports I/O errors.
    if (error->domain == G_IO_ERROR)
        return error->code == G_IO_ERROR_CANCELLED ? KeychainStatus::userCanceled
                                                   : KeychainStatus::notAvailable;
    if (error->domain == G_DBUS_ERROR) {
        switch (error->code) {
        case G_DBUS_ERROR_SERVICE_UNKNOWN:
        case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
        case G_DBUS_ERROR_NO_SERVER:
        case G_DBUS_ERROR_DISCONNECTED:
        case G_DBUS_ERROR_NO_REPLY:
        case G_DBUS_ERROR_TIMEOUT:
        case G_DBUS_ERROR_TIMED_OUT:
        case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
        case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
        case G_DBUS_ERROR_SPAWN_CHILD_SIGNALED:
        case G_DBUS_ERROR_SPAWN_FAILED:
        case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
            return KeychainStatus::notAvailable;
        default:
            break;
        }
    }
    return KeychainStatus::ioError;
}

// D-Bus strings are UTF-8 without NUL; a C string would also cut at a NUL and
// name another item.
bool carriable(const std::string& value) {
    return g_utf8_validate_len(value.data(), value.size(), nullptr);
}

TablePtr attributes(std::initializer_list<std::pair<const char*, const std::string*>> entries) {
    TablePtr table(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free));
    for (const auto& [name, value] : entries)
        g_hash_table_insert(table.get(), g_strdup(name), g_strdup(value->c_str()));
    return table;
}

TablePtr applicationAttributes(const GenericPasswordKey& key) {
    return attributes({{"service", &key.service}, {"account", &key.account}});
}

bool carriable(const GenericPasswordKey& key) {
    return carriable(key.service) && carriable(key.account);
}

// The limit of one call of the store: its own cancellable, cancelled when the store is, or
// once the keyring has left the call unanswered for the limit (a stopped daemon still owns its
// name, so D-Bus would wait 25 s for each of the several messages a call sends).
class Deadline {
  public:
    Deadline(GCancellable* store, std::chrono::milliseconds limit)
        : call_(g_cancellable_new()), store_(store), limit_(limit),
          due_(std::chrono::steady_clock::now() + limit) {
        storeHandler_ = g_cancellable_connect(store_, G_CALLBACK(cancelCall), call_, nullptr);
        watch_ = std::thread([this] { watch(); });
    }
    ~Deadline() {
        {
            const std::lock_guard lock(mutex_);
            finished_ = true;
        }
        changed_.notify_one();
        watch_.join();
        g_cancellable_disconnect(store_, storeHandler_);
        g_object_unref(call_);
    }
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;

    GCancellable* cancellable() const { return call_; }
    void pause() {
        const std::lock_guard lock(mutex_);
        paused_ = true;
    }
    // The limit starts afresh.
    void resume() {
        {
            const std::lock_guard lock(mutex_);
            paused_ = false;
            due_ = std::chrono::steady_clock::now() + limit_;
        }
        changed_.notify_one();
    }
    bool expired() const {
        const std::lock_guard lock(mutex_);
        return expired_;
    }

  private:
    static void cancelCall(GCancellable*, gpointer call) {
        g_cancellable_cancel(static_cast<GCancellable*>(call));
    }
    void watch() {
        std::unique_lock lock(mutex_);
        while (!finished_) {
            if (paused_) {
                changed_.wait(lock);
            } else if (changed_.wait_until(lock, due_) == std::cv_status::timeout && !paused_ &&
                       !finished_ && std::chrono::steady_clock::now() >= due_) {
                expired_ = true;
                lock.unlock();
                g_cancellable_cancel(call_);
                return;
            }
        }
    }

    GCancellable* call_;
    GCancellable* store_;
    gulong storeHandler_ = 0;
    const std::chrono::milliseconds limit_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::chrono::steady_clock::time_point due_;
    bool paused_ = false;
    bool finished_ = false;
    bool expired_ = false;
    std::thread watch_;
};

OSStatus connect(ServicePtr& service, Deadline& call) {
    GError* error = nullptr;
    // The session encrypts secrets on their way; libsecret keeps one connection per process.
    service.reset(secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, call.cancellable(), &error));
    if (!service) {
        const ErrorPtr owned(error);
        return statusFor(owned.get());
    }
    return KeychainStatus::success;
}

OSStatus searchOnce(SecretService* service, const Schema& schema, GHashTable* attributes, int flags,
                    ItemList& items, Deadline& call) {
    items.clear();
    GError* error = nullptr;
    *items.out() = secret_service_search_sync(service, schema.get(), attributes,
                                              static_cast<SecretSearchFlags>(flags),
                                              call.cancellable(), &error);
    if (error) {
        const ErrorPtr owned(error);
        return statusFor(owned.get());
    }
    return KeychainStatus::success;
}

// What the thread waiting for an unlock learns. Left behind, never freed, when the wait is
// given up: the unlock is then still pending in a context that nobody iterates any more.
struct UnlockWait {
    bool done = false;
    bool vanished = false;
    GError* error = nullptr;
};

void onUnlocked(GObject* source, GAsyncResult* result, gpointer data) {
    auto* wait = static_cast<UnlockWait*>(data);
    secret_service_unlock_finish(SECRET_SERVICE(source), result, nullptr, &wait->error);
    wait->done = true;
}

void onKeyringVanished(GDBusConnection*, const gchar*, gpointer data) {
    static_cast<UnlockWait*>(data)->vanished = true;
}

void wakeUp(GCancellable*, gpointer context) {
    g_main_context_wakeup(static_cast<GMainContext*>(context));
}

// Unlocks `items`, which may open the keyring's prompt, and waits until the user answers it,
// the keyring leaves the bus, or the store is cancelled.
//
// The prompt itself is never cancelled: gnome-keyring 42 aborts when an open unlock prompt is
// dismissed through the Secret Service (the prompt's Dismiss, which libsecret sends for a
// cancelled call), and libsecret 0.20 waits for ever for a prompt whose keyring went away. So
// the wait is given up instead, and the prompt left to the user, whose answer nobody hears.
OSStatus unlock(SecretService* service, GList* items, Deadline& call) {
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    auto* wait = new UnlockWait;
    const gulong woken =
        g_cancellable_connect(call.cancellable(), G_CALLBACK(wakeUp), context, nullptr);
    const guint watch = g_bus_watch_name_on_connection(
        g_dbus_proxy_get_connection(G_DBUS_PROXY(service)),
        g_dbus_proxy_get_name(G_DBUS_PROXY(service)), G_BUS_NAME_WATCHER_FLAGS_NONE, nullptr,
        onKeyringVanished, wait, nullptr);
    secret_service_unlock(service, items, nullptr, onUnlocked, wait);
    // The user takes the time they need to answer: the call's limit waits with them.
    call.pause();
    while (!wait->done && !wait->vanished && !g_cancellable_is_cancelled(call.cancellable()))
        g_main_context_iteration(context, TRUE);
    call.resume();
    g_bus_unwatch_name(watch);
    g_cancellable_disconnect(call.cancellable(), woken);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);

    if (!wait->done)
        return wait->vanished ? KeychainStatus::notAvailable : KeychainStatus::userCanceled;
    const ErrorPtr error(wait->error);
    delete wait;
    return error ? statusFor(error.get()) : KeychainStatus::success;
}

// success with at least one item, itemNotFound with none, or the failure. With
// SECRET_SEARCH_UNLOCK, locked items are unlocked first, which may prompt the user.
OSStatus search(const Schema& schema, GHashTable* attributes, int flags, ItemList& items,
                Deadline& call) {
    ServicePtr service;
    if (const OSStatus status = connect(service, call); status != KeychainStatus::success)
        return status;
    const int withoutUnlock = flags & ~SECRET_SEARCH_UNLOCK;
    if (const OSStatus status =
            searchOnce(service.get(), schema, attributes, withoutUnlock, items, call);
        status != KeychainStatus::success)
        return status;
    GList* locked = nullptr;
    if (flags & SECRET_SEARCH_UNLOCK)
        items.each([&locked](SecretItem* item) {
            if (secret_item_get_locked(item))
                locked = g_list_prepend(locked, item);
        });
    if (locked) {
        const OSStatus status = unlock(service.get(), locked, call);
        g_list_free(locked);
        if (status != KeychainStatus::success)
            return status;
        // Anew: the items found before still read as locked, and their secrets are not loaded.
        if (const OSStatus status =
                searchOnce(service.get(), schema, attributes, withoutUnlock, items, call);
            status != KeychainStatus::success)
            return status;
    }
    return items.empty() ? KeychainStatus::itemNotFound : KeychainStatus::success;
}

// The secret of an item found with SECRET_SEARCH_LOAD_SECRETS. An item that
// is still locked after the search asked to unlock it is the user's refusal.
OSStatus secretOf(SecretItem* item, std::string& data) {
    if (secret_item_get_locked(item))
        return KeychainStatus::userCanceled;
    const ValuePtr value(secret_item_get_secret(item));
    if (!value)
        return KeychainStatus::ioError;
    gsize length = 0;
    const gchar* bytes = secret_value_get(value.get(), &length);
    data.assign(bytes, length);
    return KeychainStatus::success;
}

ValuePtr secretValue(const std::string& data) {
    return ValuePtr(secret_value_new(data.data(), static_cast<gssize>(data.size()), "text/plain"));
}

constexpr int unlockAndLoad = SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS;
constexpr int unlockAll = SECRET_SEARCH_UNLOCK | SECRET_SEARCH_ALL;

OSStatus updateOnce(const GenericPasswordKey& key, const std::string& data, Deadline& call) {
    if (!carriable(key))
        return KeychainStatus::itemNotFound;
    ItemList items;
    const Schema schema = applicationSchema();
    if (const OSStatus status =
            search(schema, applicationAttributes(key).get(), unlockAll, items, call);
        status != KeychainStatus::success)
        return status;
    const ValuePtr value = secretValue(data);
    OSStatus result = KeychainStatus::success;
    items.each([&](SecretItem* item) {
        if (result != KeychainStatus::success)
            return;
        if (secret_item_get_locked(item)) {
            result = KeychainStatus::userCanceled;
            return;
        }
        GError* error = nullptr;
        if (!secret_item_set_secret_sync(item, value.get(), call.cancellable(), &error)) {
            const ErrorPtr owned(error);
            result = owned ? statusFor(owned.get()) : KeychainStatus::ioError;
        }
    });
    return result;
}

OSStatus addOnce(const GenericPasswordKey& key, const std::string& data, Deadline& call) {
    if (!carriable(key))
        return KeychainStatus::param;
    ServicePtr service;
    if (const OSStatus status = connect(service, call); status != KeychainStatus::success)
        return status;
    const Schema schema = applicationSchema();
    // Named for people browsing their keyring; the secret stays out of it.
    const std::string label = key.service + " (" + key.account + ")";
    const ValuePtr value = secretValue(data);
    GError* error = nullptr;
    if (secret_service_store_sync(service.get(), schema.get(), applicationAttributes(key).get(),
                                  SECRET_COLLECTION_DEFAULT, label.c_str(), value.get(),
                                  call.cancellable(), &error))
        return KeychainStatus::success;
    const ErrorPtr owned(error);
    // No error: the prompt to unlock or create the default collection was dismissed.
    return owned ? statusFor(owned.get()) : KeychainStatus::userCanceled;
}

DataResult copyDataOnce(const GenericPasswordKey& key, Deadline& call) {
    if (!carriable(key))
        return {KeychainStatus::itemNotFound, std::nullopt};
    ItemList items;
    const Schema schema = applicationSchema();
    if (const OSStatus status =
            search(schema, applicationAttributes(key).get(), unlockAndLoad, items, call);
        status != KeychainStatus::success)
        return {status, std::nullopt};
    std::string data;
    if (const OSStatus status = secretOf(items.first(), data); status != KeychainStatus::success)
        return {status, std::nullopt};
    return {KeychainStatus::success, std::move(data)};
}

OSStatus removeOnce(const GenericPasswordKey& key, Deadline& call) {
    if (!carriable(key))
        return KeychainStatus::itemNotFound;
    ItemList items;
    const Schema schema = applicationSchema();
    if (const OSStatus status =
            search(schema, applicationAttributes(key).get(), unlockAll, items, call);
        status != KeychainStatus::success)
        return status;
    OSStatus result = KeychainStatus::success;
    items.each([&](SecretItem* item) {
        if (secret_item_get_locked(item)) {
            result = KeychainStatus::userCanceled;
            return;
        }
        GError* error = nullptr;
        if (!secret_item_delete_sync(item, call.cancellable(), &error)) {
            const ErrorPtr owned(error);
            result = owned ? statusFor(owned.get()) : KeychainStatus::ioError;
        }
    });
    return result;
}

InternetPasswordResult copyInternetPasswordOnce(const InternetPasswordQuery& query,
                                                Deadline& call) {
    if (!carriable(query.server))
        return {KeychainStatus::itemNotFound, std::nullopt, std::nullopt};
    const std::string protocol =
        query.protocol == InternetPasswordQuery::Protocol::smb ? "smb" : "afp";
    ItemList items;
    const Schema schema = networkSchema();
    if (const OSStatus status =
            search(schema, attributes({{"server", &query.server}, {"protocol", &protocol}}).get(),
                   unlockAndLoad, items, call);
        status != KeychainStatus::success)
        return {status, std::nullopt, std::nullopt};
    std::string data;
    if (const OSStatus status = secretOf(items.first(), data); status != KeychainStatus::success)
        return {status, std::nullopt, std::nullopt};
    const TablePtr found(secret_item_get_attributes(items.first()));
    const auto* user = static_cast<const char*>(g_hash_table_lookup(found.get(), "user"));
    return {KeychainStatus::success, std::string(user ? user : ""), std::move(data)};
}

OSStatus statusOfResult(OSStatus status) {
    return status;
}
OSStatus statusOfResult(const DataResult& result) {
    return result.status;
}
OSStatus statusOfResult(const InternetPasswordResult& result) {
    return result.status;
}

// libsecret keeps one connection to the Secret Service for the whole process and,
// without a GLib main loop, never learns that the service went away (restarted,
// or another keyring took the name over): every later call would fail. A call that
// finds no service drops that connection and is tried once more on a fresh one.
void markUnanswered(OSStatus& status) {
    status = KeychainStatus::noAnswer;
}
template <typename Result> void markUnanswered(Result& result) {
    result = {};
    result.status = KeychainStatus::noAnswer;
}

// One attempt within the limit: noAnswer, whatever the cancelled call returned, once it is up.
template <typename Attempt>
auto bounded(GCancellable* store, std::chrono::milliseconds limit, Attempt attempt) {
    Deadline call(store, limit);
    auto result = attempt(call);
    if (call.expired())
        markUnanswered(result);
    return result;
}

template <typename Attempt> auto reconnecting(Attempt attempt) {
    auto result = attempt();
    if (statusOfResult(result) == KeychainStatus::notAvailable) {
        secret_service_disconnect();
        result = attempt();
    }
    return result;
}

} // namespace

SecretServiceStore::SecretServiceStore(std::chrono::milliseconds callLimit)
    : callLimit_(callLimit) {
    prepareGDBusTypes();
    cancellable_ = g_cancellable_new();
}

SecretServiceStore::~SecretServiceStore() {
    g_object_unref(cancellable_);
}

void SecretServiceStore::cancel() {
    // An open prompt is dismissed (libsecret asks the keyring to), a call waiting for a reply
    // ends at once; a cancelled call reads as the user's refusal.
    g_cancellable_cancel(cancellable_);
}

OSStatus SecretServiceStore::update(const GenericPasswordKey& key, const std::string& data) {
    return reconnecting([&] {
        return bounded(cancellable_, callLimit_,
                       [&](Deadline& call) { return updateOnce(key, data, call); });
    });
}

OSStatus SecretServiceStore::add(const GenericPasswordKey& key, const std::string& data) {
    return reconnecting([&] {
        return bounded(cancellable_, callLimit_,
                       [&](Deadline& call) { return addOnce(key, data, call); });
    });
}

DataResult SecretServiceStore::copyData(const GenericPasswordKey& key) {
    return reconnecting([&] {
        return bounded(cancellable_, callLimit_,
                       [&](Deadline& call) { return copyDataOnce(key, call); });
    });
}

OSStatus SecretServiceStore::remove(const GenericPasswordKey& key) {
    return reconnecting([&] {
        return bounded(cancellable_, callLimit_,
                       [&](Deadline& call) { return removeOnce(key, call); });
    });
}

InternetPasswordResult
SecretServiceStore::copyInternetPassword(const InternetPasswordQuery& query) {
    return reconnecting([&] {
        return bounded(cancellable_, callLimit_,
                       [&](Deadline& call) { return copyInternetPasswordOnce(query, call); });
    });
}

} // namespace larchwell

#include "Settings.h"

#include "BuildConfig.h"

#include <map>
#include <utility>

namespace larchwell::Settings {
namespace {

constexpr std::string_view serverURLKey = "serverURL";
constexpr std::string_view shareHostKey = "shareHost";
constexpr std::string_view usernameKey = "username";
constexpr std::string_view notificationsKey = "notifications";
constexpr std::string_view keepHistoryKey = "keepHistory";

// Stands in until a store is installed, so an early read or write never fails.
class MemoryDefaults final : public UserDefaults {
  public:
    std::optional<std::string> string(std::string_view key) const override {
        const auto found = values_.find(key);
        if (found == values_.end())
            return std::nullopt;
        return found->second;
    }
    bool setString(std::string_view key, const std::string& value) override {
        values_.insert_or_assign(std::string(key), value);
        return true;
    }

  private:
    std::map<std::string, std::string, std::less<>> values_;
};

// The store handle `d` and the defaults registered with it: the only
// process-wide settings state.
struct Store {
    std::shared_ptr<UserDefaults> d;
    std::map<std::string, std::string, std::less<>> registered;
};

Store& store() {
    static Store instance;
    return instance;
}

UserDefaults& defaults() {
    Store& s = store();
    if (!s.d)
        s.d = std::make_shared<MemoryDefaults>();
    return *s.d;
}

std::string_view keyName(Key key) {
    switch (key) {
    case Key::serverURL:
        return serverURLKey;
    case Key::shareHost:
        return shareHostKey;
    case Key::username:
        return usernameKey;
    case Key::notifications:
        return notificationsKey;
    case Key::keepHistory:
        return keepHistoryKey;
    }
    return {};
}

// The user's value unless the key is locked, else the organisation's, else the registered
// default, else the reader's own fallback.
std::string read(std::string_view key, std::string_view fallback) {
    ManagedValue managed = defaults().managed(key);
    if (!managed.locked) {
        if (std::optional<std::string> value = defaults().string(key))
            return std::move(*value);
    }
    if (managed.value)
        return std::move(*managed.value);
    const auto& registered = store().registered;
    if (const auto found = registered.find(key); found != registered.end())
        return found->second;
    return std::string(fallback);
}

bool write(std::string_view key, const std::string& value) {
    UserDefaults& d = defaults();
    // The organisation's lock holds for the save too: the user's file keeps what it had.
    if (d.managed(key).locked)
        return true;
    return d.setString(key, value);
}

} // namespace

void useStore(std::shared_ptr<UserDefaults> d) {
    store().d = std::move(d);
}

void registerDefaults() {
    auto& registered = store().registered;
    registered.insert_or_assign(std::string(serverURLKey), std::string(defaultServiceURL()));
    registered.insert_or_assign(std::string(shareHostKey), std::string(defaultShareHost()));
}

std::string serverURL() {
    return read(serverURLKey, defaultServiceURL());
}
std::string shareHost() {
    return read(shareHostKey, defaultShareHost());
}
std::string username() {
    return read(usernameKey, "");
}
bool notifications() {
    return read(notificationsKey, "true") != "false";
}
bool keepHistory() {
    return read(keepHistoryKey, "true") != "false";
}

bool locked(Key key) {
    return defaults().managed(keyName(key)).locked;
}

bool setServerURL(const std::string& value) {
    return write(serverURLKey, value);
}
bool setShareHost(const std::string& value) {
    return write(shareHostKey, value);
}
bool setUsername(const std::string& value) {
    return write(usernameKey, value);
}
bool setNotifications(bool value) {
    return write(notificationsKey, value ? "true" : "false");
}
bool setKeepHistory(bool value) {
    return write(keepHistoryKey, value ? "true" : "false");
}

} // namespace larchwell::Settings

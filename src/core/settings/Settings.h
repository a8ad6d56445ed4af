#pragma once
// The program's settings over the user-defaults store (the user's value, else the
// organisation's, else the build-time default; a locked key takes the organisation's only), and
// the credential types.

#include "UserDefaults.h"

#include <memory>
#include <string>

namespace larchwell::Settings {

// A user name and password to present to the quota service.
struct Credentials {
    std::string user;
    std::string password;
    bool operator==(const Credentials&) const = default;
};

// The outcome of looking for credentials before a Basic exchange. `ownPasswordDenied`: the
// keyring holding the user's own password stayed locked (its unlock prompt was dismissed).
struct CredentialLookup {
    enum class Kind {
        found,
        notConfigured,
        fileServerDenied,
        fileServerOutOfDomain,
        ownPasswordDenied,
        keychainNoAnswer
    };
    Kind kind = Kind::notConfigured;
    Credentials credentials; // set for `found`
    bool operator==(const CredentialLookup&) const = default;
};

// Makes `store` the process-wide store; the program does this once at launch.
void useStore(std::shared_ptr<UserDefaults> store);

// Registers the build-time defaults of "serverURL" and "shareHost"; they answer
// reads while nothing is stored and are never written.
void registerDefaults();

// The settings keys, for asking whether one is locked.
enum class Key { serverURL, shareHost, username, notifications, keepHistory };

// Whether the organisation locks the key: reads ignore the user's value and writes store nothing.
bool locked(Key key);

std::string serverURL();
std::string shareHost();
std::string username();
// Whether quota and sign-in troubles are announced as desktop notifications; on unless "false"
// is stored.
bool notifications();
// Whether the usage history is kept; on unless "false" is stored.
bool keepHistory();

// Each write reports whether the store took it; a write of a locked key stores nothing and
// succeeds.
bool setServerURL(const std::string& value);
bool setShareHost(const std::string& value);
bool setUsername(const std::string& value);
bool setNotifications(bool value);
bool setKeepHistory(bool value);

} // namespace larchwell::Settings

#pragma once
// The secure item store on the desktop's Secret Service (GNOME Keyring, KWallet,
// KeePassXC), through libsecret.
//
// The application's items: schema named after the application identifier, string
// attributes "service" and "account", the password's bytes as the secret, stored
// in the default collection. The file server's items are the ones GVfs keeps:
// schema "org.gnome.keyring.NetworkPassword" (matched on attributes alone, as
// older items lack the schema name), attributes "server" and "protocol" ("smb",
// "afp"); the item's "user" attribute is the account. They are only read.
//
// Statuses:
//   success        0       done
//   itemNotFound   -25300  no matching item
//   userCanceled   -128    the item or the default collection is locked and stayed
//                          so: its unlock prompt was dismissed or could not be shown
//   notAvailable   -25291  no Secret Service on the session bus, or no session bus
//   param          -50     add: an attribute the Secret Service cannot carry (not
//                          UTF-8, or holding a NUL); for the other calls no item can
//                          match such an attribute: itemNotFound
//   ioError        -36     any other failure of the keyring
//   noAnswer       -1001   the keyring left the call unanswered for the call's limit
//                          (a daemon stopped, or hung, on the bus)
//
// Every call blocks the calling thread, for as long as an unlock prompt stays open and
// otherwise at most for the call's limit, and runs without a GLib main loop of the
// caller; any thread may call. A call
// waiting for a prompt ends when the keyring leaves the bus. cancel() ends a
// waiting call at once, without the keyring: an open unlock prompt is left to the
// user (dismissing it would bring gnome-keyring 42 down), and their answer is
// not heard.
#include "SecureItemStore.h"

#include <chrono>

// GIO's own declaration, so that this header brings no GLib header (and its "signals" field)
// next to Qt's.
typedef struct _GCancellable GCancellable;

namespace larchwell {

class SecretServiceStore final : public SecureItemStore {
  public:
    // Prepares GLib's D-Bus types on the calling thread (see GDBusTypes.h), so that the
    // calls may then come from any thread.
    // A call the keyring leaves unanswered ends after `callLimit` (the time an unlock
    // prompt stays open not counted).
    explicit SecretServiceStore(std::chrono::milliseconds callLimit = std::chrono::seconds(8));
    ~SecretServiceStore() override;
    SecretServiceStore(const SecretServiceStore&) = delete;
    SecretServiceStore& operator=(const SecretServiceStore&) = delete;

    // Replaces the secret of every matching item, unlocking it first if need be.
    OSStatus update(const GenericPasswordKey& key, const std::string& data) override;
    OSStatus add(const GenericPasswordKey& key, const std::string& data) override;
    DataResult copyData(const GenericPasswordKey& key) override;
    // Removes every matching item.
    OSStatus remove(const GenericPasswordKey& key) override;
    InternetPasswordResult copyInternetPassword(const InternetPasswordQuery& query) override;
    void cancel() override;

  private:
    // Given to every libsecret call; cancelled for good by cancel().
    GCancellable* cancellable_;
    std::chrono::milliseconds callLimit_;
};

} // namespace larchwell

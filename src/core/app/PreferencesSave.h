#pragma once
// The preferences window's fields, filled from the settings and the keyring, and
// the save that checks the service URL, keeps the password in the keyring and
// writes the settings.

#include "SecureItemStore.h"

#include <string>

namespace larchwell {

// The texts of the four fields, as shown or as typed, and the notifications and history
// checkboxes.
struct PreferencesFields {
    std::string serviceURL;
    std::string fileServer;
    std::string userName;
    std::string password;
    bool notifications = true;
    bool keepHistory = true;
    bool operator==(const PreferencesFields&) const = default;
};

// What a save did. `alert`: `message` says why it did not happen. When the
// settings store refused a write, a typed password is already stored, the
// settings written before the refused one stay, and no password is deleted.
// `eraseHistory`: saved with the history switched off, so what is left of it goes.
struct PreferencesSaveOutcome {
    enum class Kind { saved, alert };
    Kind kind = Kind::saved;
    std::string message; // alert
    bool eraseHistory = false;
    bool operator==(const PreferencesSaveOutcome&) const = default;
};

// The stored settings and the password kept for the stored user name (empty when none).
PreferencesFields loadPreferences(SecureItemStore& store);

// Runs the save on the calling thread; the keyring calls may block while the
// keyring asks to be unlocked.
PreferencesSaveOutcome savePreferences(const PreferencesFields& fields, SecureItemStore& store);

} // namespace larchwell

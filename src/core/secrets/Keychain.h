#pragma once
// The user's password per user name, and the file server's stored password (read only).

#include "SecureItemStore.h"

#include <optional>
#include <string>

namespace larchwell::Keychain {

// The result of looking for the file server's stored password.
struct FileServerLookup {
    enum class Kind { found, notFound, denied, error };
    Kind kind = Kind::notFound;
    std::string user;     // found
    std::string password; // found
    OSStatus status = 0;  // error
    bool operator==(const FileServerLookup&) const = default;
};

// The user's own password, with a refusal to unlock the keyring told apart from its absence.
struct PasswordLookup {
    enum class Kind { found, notFound, denied, noAnswer };
    Kind kind = Kind::notFound;
    std::string password; // found
    bool operator==(const PasswordLookup&) const = default;
};

// 0 when stored; -50 for an empty account; otherwise the store's status.
OSStatus savePassword(SecureItemStore& store, const std::string& account,
                      const std::string& password);
// The stored password, or none (missing, unreadable, not UTF-8, empty account).
std::optional<std::string> loadPassword(SecureItemStore& store, const std::string& account);
// found with the password; denied when the keyring stayed locked (its unlock prompt dismissed);
// noAnswer when the keyring did not answer in time; notFound for everything else, as
// loadPassword.
PasswordLookup lookupPassword(SecureItemStore& store, const std::string& account);
// Removes the account's item; failures are silent.
void deletePassword(SecureItemStore& store, const std::string& account);
// The file server's SMB item, else its AFP item; a keyring that did not answer for the first
// is not asked for the second (error with noAnswer).
FileServerLookup fileServerCredential(SecureItemStore& store, const std::string& host);

} // namespace larchwell::Keychain

#pragma once
// The keychain's items and answers as the tests expect them, built the same way everywhere:
// the user's own item, the call that touches it, and what a file-server lookup finds.

#include "FakeSecureItemStore.h"
#include "Keychain.h"

#include <string>

namespace larchwell::testing {

// The program's item for the user `account`.
GenericPasswordKey appItem(const std::string& account);
// The store call `call` on that item, as the fake records it.
FakeSecureItemStore::RecordedCall appCall(FakeSecureItemStore::Call call,
                                          const std::string& account);

// Found, with this account and password.
Keychain::FileServerLookup found(const std::string& user, const std::string& password);
// Not found, denied, or failed with the store's status.
Keychain::FileServerLookup outcome(Keychain::FileServerLookup::Kind kind, OSStatus status = 0);

} // namespace larchwell::testing

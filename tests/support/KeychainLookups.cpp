/*
 * Builds the expected items, calls and lookup results that tests compare with. Item and call take
 * their service from the same applicationIdentifier(), so they agree.
 */
#include "KeychainLookups.h"

#include "BuildConfig.h"

namespace larchwell::testing {

GenericPasswordKey appItem(const std::string& account) {
    return {std::string(applicationIdentifier()), account};
}

FakeSecureItemStore::RecordedCall appCall(FakeSecureItemStore::Call call,
                                          const std::string& account) {
    // The protocol keeps its default, as it does in the fake's own records of generic-password
    // calls, so comparing with == works.
    return {call, std::string(applicationIdentifier()), account};
}

Keychain::FileServerLookup found(const std::string& user, const std::string& password) {
    Keychain::FileServerLookup lookup;
    lookup.kind = Keychain::FileServerLookup::Kind::found;
    lookup.user = user;
    lookup.password = password;
    return lookup;
}

Keychain::FileServerLookup outcome(Keychain::FileServerLookup::Kind kind, OSStatus status) {
    Keychain::FileServerLookup lookup;
    lookup.kind = kind;
    lookup.status = status;
    return lookup;
}

} // namespace larchwell::testing

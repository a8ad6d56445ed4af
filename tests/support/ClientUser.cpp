/*
 * Turns the client's callback-style fetch into a blocking call by running the main queue on the
 * test's thread until the callback has delivered a result.
 */
#include "ClientUser.h"

#include "Keychain.h"
#include "Settings.h"

#include <gtest/gtest.h>

namespace larchwell::testing {

ClientUser::ClientUser(const std::string& password) {
    // The member initialisers have already installed the settings store that this writes to.
    Settings::setUsername("alice");
    Keychain::savePassword(*keychain, "alice", password);
}

FetchResult ClientUser::fetch(QuotaClient& client, bool userInitiated,
                              std::chrono::milliseconds bound) {
    std::optional<FetchResult> result;
    client.fetch(userInitiated, [&](FetchResult r) { result = std::move(r); });
    EXPECT_TRUE(mainQueue->runUntil([&] { return result.has_value(); }, bound));
    return result.value_or(QuotaError::of(QuotaError::Kind::cancelled));
}

} // namespace larchwell::testing

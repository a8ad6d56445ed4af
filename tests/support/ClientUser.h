#pragma once
// The user of a quota client under test, with what the client reads besides the network: the
// settings in memory for the test's duration naming "alice", her password in a fake keychain, a
// main queue that the test runs, and a clock that stands at the time the test began.

#include "FakeSecureItemStore.h"
#include "FakeUserDefaults.h"
#include "ManualQueue.h"
#include "QuotaClient.h"
#include "ScopedSettingsStore.h"
#include "VirtualClock.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace larchwell::testing {

struct ClientUser {
    explicit ClientUser(const std::string& password);

    // Runs one fetch to its completion, the test's thread standing in for the main thread; a
    // fetch that does not end within `bound` fails the test and counts as cancelled.
    FetchResult fetch(QuotaClient& client, bool userInitiated = false,
                      std::chrono::milliseconds bound = std::chrono::seconds(20));

    std::shared_ptr<FakeUserDefaults> defaults = std::make_shared<FakeUserDefaults>();
    ScopedSettingsStore settings{defaults};
    std::shared_ptr<ManualQueue> mainQueue = std::make_shared<ManualQueue>();
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>(
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count());
    std::shared_ptr<FakeSecureItemStore> keychain = std::make_shared<FakeSecureItemStore>();
};

} // namespace larchwell::testing

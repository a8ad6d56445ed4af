#pragma once
// The quota client over scripted ports, for the tests of the client and of what drives it: the
// settings in memory (the service at quota.example.org, user "alice"), her password "secret" in a
// fake keychain, requests that the test answers by hand, and keychain and main queues that run
// only when the test drains them; SHA-256, Base64 and the Public Suffix List are the real ones.

#include "FakeSecureItemStore.h"
#include "FakeUserDefaults.h"
#include "ManualQueue.h"
#include "OpenSslSecretCodec.h"
#include "PslPublicSuffixList.h"
#include "QuotaClient.h"
#include "ScopedSettingsStore.h"
#include "ScriptedHttpSession.h"
#include "VirtualClock.h"

#include <gtest/gtest.h>
#include <memory>

namespace larchwell::testing {

class ScriptedClientTest : public ::testing::Test {
  protected:
    static constexpr const char* serviceURL = "https://quota.example.org";

    // Stores the settings and the password, then makes the client.
    void SetUp() override;

    // Runs the keychain queue and the main queue until neither has work.
    void drain();
    // The request made last, if any.
    std::shared_ptr<ScriptedHttpSession::Task> lastTask() const;

    std::shared_ptr<FakeUserDefaults> defaults = std::make_shared<FakeUserDefaults>();
    ScopedSettingsStore settings{defaults};
    std::shared_ptr<ManualQueue> mainQueue = std::make_shared<ManualQueue>();
    std::shared_ptr<ManualQueue> keychainQueue = std::make_shared<ManualQueue>();
    std::shared_ptr<ScriptedHttpSession> session = std::make_shared<ScriptedHttpSession>();
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    std::shared_ptr<FakeSecureItemStore> keychain = std::make_shared<FakeSecureItemStore>();
    std::shared_ptr<OpenSslSecretCodec> codec = std::make_shared<OpenSslSecretCodec>();
    std::shared_ptr<PslPublicSuffixList> suffixes = std::make_shared<PslPublicSuffixList>();
    std::shared_ptr<QuotaClient> client;
};

} // namespace larchwell::testing

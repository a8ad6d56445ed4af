/*
 * Fills the settings and the keychain before the client exists, and runs its two queues for the
 * test.
 */
#include "ScriptedClientTest.h"

#include "Keychain.h"
#include "Settings.h"

namespace larchwell::testing {

void ScriptedClientTest::SetUp() {
    Settings::setServerURL(serviceURL);
    Settings::setUsername("alice");
    Keychain::savePassword(*keychain, "alice", "secret");
    client =
        QuotaClient::create({mainQueue, keychainQueue, session, clock, keychain, codec, suffixes});
}

void ScriptedClientTest::drain() {
    // Work on one queue may add to the other, so this ends only after a pass in which neither ran
    // anything.
    while (keychainQueue->runUntilIdle() + mainQueue->runUntilIdle() > 0) {
    }
}

std::shared_ptr<ScriptedHttpSession::Task> ScriptedClientTest::lastTask() const {
    return session->tasks.empty() ? nullptr : session->tasks.back();
}

} // namespace larchwell::testing

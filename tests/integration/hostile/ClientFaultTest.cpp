// Faults around the client: a service that dies while it answers, a keyring that cannot be
// reached. Each ends in a failure the user can read, and the next poll recovers.

#include "ClientFixture.h"
#include "Keychain.h"
#include "Localization.h"
#include "PanelContent.h"

#include <gmock/gmock.h>

namespace larchwell::testing {
namespace {

using quotaservice::Misbehaviour;
using quotaservice::QuotaService;
using Kind = QuotaError::Kind;

class ClientFaultTest : public ClientTest {
  protected:
    std::unique_ptr<QuotaService> service = startService(clientServiceOptions());
};

TEST_F(ClientFaultTest, ServiceStoppedMidAnswerIsANetworkFailureAndTheRestartedOneServes) {
    Misbehaviour slow;
    slow.mode = Misbehaviour::Mode::slow;
    slow.delay = std::chrono::milliseconds(100);
    service->setMisbehaviour(slow);
    const std::string base = "http://127.0.0.1:" + std::to_string(service->port());
    connect(base);

    std::optional<FetchResult> result;
    client->fetch(false, [&](FetchResult r) { result = std::move(r); });
    ASSERT_TRUE(eventually([&] {
        mainQueue->runUntilIdle();
        return counted(*service, "basic") == 1;
    }));
    auto options = clientServiceOptions();
    options.port = service->port();
    service.reset(); // cuts the answer it is dripping out

    ASSERT_TRUE(mainQueue->runUntil([&] { return result.has_value(); }, patience));
    const QuotaError* error = failure(*result);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->kind, Kind::network);
    const PanelContent panel = renderFailure(*error, Settings::shareHost());
    EXPECT_THAT(panel.errorLine.text, ::testing::HasSubstr(error->detail));
    EXPECT_FALSE(error->detail.empty());

    service = startService(options);
    const FetchResult next = fetch();
    EXPECT_TRUE(std::holds_alternative<Quota>(next)) << describe(next);
}

// An unreachable keyring reads as no password: resolution goes on to the file server, and
// without a usable one there the user is asked for credentials.
TEST_F(ClientFaultTest, UnreachableKeyringEndsAsNotConfiguredAndTheNextPollReadsThePassword) {
    struct Case {
        const char* name;
        std::string shareHost;
        bool fileServerQueryFails;
        int fileServerQueries; // internet-password queries (SMB, then AFP)
    };
    const Case cases[] = {
        {"no file server", "", false, 0},
        {"file server in the service's domain, its item unreachable too", "localhost", true, 1},
    };
    const std::string base = "http://localhost:" + std::to_string(service->port());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Settings::setShareHost(c.shareHost);
        connect(base);
        const int queriesBefore = keychain->internetPasswordQueries();
        keychain->scriptStatus(FakeSecureItemStore::Call::copyData, KeychainStatus::notAvailable);
        if (c.fileServerQueryFails)
            keychain->scriptInternetPasswordStatus(KeychainStatus::notAvailable);
        const long servedBefore = served(*service);

        const FetchResult result = fetch();
        const QuotaError* error = failure(result);
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->kind, Kind::notConfigured);
        const PanelContent panel = renderFailure(*error, Settings::shareHost());
        EXPECT_EQ(panel.errorLine.text, L("error.not_configured"));
        EXPECT_TRUE(panel.hintLine.visible);
        EXPECT_EQ(panel.hintLine.text,
                  L("error.tip", c.shareHost.empty() ? "" : "\u2068" + c.shareHost + "\u2069"));
        EXPECT_EQ(keychain->internetPasswordQueries() - queriesBefore, c.fileServerQueries);
        EXPECT_EQ(served(*service), servedBefore);
        EXPECT_EQ(session->tasks(), 0);

        // The keyring is back.
        keychain->scriptInternetPasswordStatus(KeychainStatus::success);
        const FetchResult next = fetch();
        EXPECT_TRUE(std::holds_alternative<Quota>(next)) << describe(next);
        EXPECT_EQ(served(*service) - servedBefore, 1);
    }
}

} // namespace
} // namespace larchwell::testing

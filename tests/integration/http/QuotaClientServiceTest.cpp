// The quota client over the real libcurl session, against the reference service on loopback.

#include "ClientUser.h"
#include "FetchResults.h"
#include "HttpFixture.h"
#include "Keychain.h"
#include "OpenSslSecretCodec.h"
#include "PslPublicSuffixList.h"
#include "QuotaClient.h"
#include "SerialQueue.h"

#include <optional>

namespace larchwell::testing {
namespace {

using quotaservice::Misbehaviour;
using quotaservice::QuotaService;
using Kind = QuotaError::Kind;

// Sets the mode alone; tests that also need a location or a delay fill it in on the returned
// value.
Misbehaviour fault(Misbehaviour::Mode mode) {
    Misbehaviour result;
    result.mode = mode;
    return result;
}

class QuotaClientServiceTest : public HttpTest, protected ClientUser {
  protected:
    QuotaClientServiceTest() : ClientUser("s3cret") {}

    static QuotaService::Options httpsOptions() {
        auto options = serviceOptions();
        options.certFile = localCert();
        options.keyFile = localKey();
        return options;
    }

    void TearDown() override {
        client.reset(); // closes its connections, so the service stops at once
        service.reset();
    }

    void connect(const QuotaService& service, bool https = false,
                 CurlHttpSession::Options options = {}) {
        std::string url = urlOf(service, https);
        Settings::setServerURL(url.substr(0, url.size() - std::string("/quota").size()));
        client = QuotaClient::create({mainQueue, std::make_shared<SerialQueue>("test.Keychain"),
                                      std::make_shared<CurlHttpSession>(options), clock, keychain,
                                      std::make_shared<OpenSslSecretCodec>(),
                                      std::make_shared<PslPublicSuffixList>()});
    }

    // Runs one fetch to its completion on this thread, standing in for the main thread.
    FetchResult fetch(bool userInitiated = false) {
        return ClientUser::fetch(*client, userInitiated);
    }
    // Empty for a successful result, so it can be streamed into any assertion message.
    static std::string detail(const FetchResult& result) {
        const auto* error = std::get_if<QuotaError>(&result);
        return error ? error->detail : std::string();
    }

    std::unique_ptr<QuotaService> service;
    std::shared_ptr<QuotaClient> client;
};

// The password goes on a connection of its own, closed after the answer; the token polls then
// share one.
TEST_F(QuotaClientServiceTest, BasicFirstThenTheServicesTokenOverOneConnection) {
    service = startService(httpsOptions());
    connect(*service, /*https=*/true, {.caFile = localCert()});
    const FetchResult first = fetch();
    ASSERT_TRUE(std::holds_alternative<Quota>(first)) << detail(first);
    EXPECT_EQ(std::get<Quota>(first).user, "alice");
    EXPECT_TRUE(std::holds_alternative<Quota>(fetch()));
    EXPECT_TRUE(std::holds_alternative<Quota>(fetch()));
    EXPECT_EQ(counted(*service, "basic"), 1);
    EXPECT_EQ(counted(*service, "bearer"), 2);
    // One connection for the password request and one shared by both token requests; without reuse
    // there would be three.
    EXPECT_EQ(service->stats()["connections"].get<long>(), 2);
}

TEST_F(QuotaClientServiceTest, TokenNearItsExpiryIsNotSent) {
    auto options = serviceOptions();
    options.tokenLifetime = std::chrono::seconds(60);
    service = startService(options);
    connect(*service);
    ASSERT_TRUE(std::holds_alternative<Quota>(fetch()));
    // Only the client's clock moves. To the service the token is still nearly new, so a bearer
    // count of 0 below means the client held it back, not that it was refused.
    clock->advance(31); // 29 s left by the client's clock
    ASSERT_TRUE(std::holds_alternative<Quota>(fetch()));
    EXPECT_EQ(counted(*service, "basic"), 2);
    EXPECT_EQ(counted(*service, "bearer"), 0);
}

TEST_F(QuotaClientServiceTest, TokenRefusedByTheServiceFallsBackToBasicInTheSameFetch) {
    service = startService();
    connect(*service);
    ASSERT_TRUE(std::holds_alternative<Quota>(fetch()));
    // A restarted service on the same address no longer knows the token.
    auto options = serviceOptions();
    // The port must be read before the reset, and the old service must be gone before the new one
    // can listen on the same port.
    options.port = service->port();
    service.reset();
    service = startService(options);
    const FetchResult result = fetch();
    EXPECT_TRUE(std::holds_alternative<Quota>(result)) << detail(result);
    // The new service counts from zero, so both numbers belong to the second fetch: the stale
    // token refused once, then the password accepted once.
    EXPECT_EQ(counted(*service, "bad"), 1);
    EXPECT_EQ(counted(*service, "basic"), 1);
}

TEST_F(QuotaClientServiceTest, RefusedPasswordIsNotSentAgain) {
    // Replaces the password before the client exists, so its very first request already carries
    // the wrong one.
    Keychain::savePassword(*keychain, "alice", "wrong");
    service = startService();
    connect(*service);
    EXPECT_TRUE(failedWith(fetch(), Kind::unauthorized));
    EXPECT_TRUE(failedWith(fetch(), Kind::unauthorized));
    EXPECT_EQ(counted(*service, "bad"), 1) << "the second fetch sent nothing";
    EXPECT_TRUE(failedWith(fetch(/*userInitiated=*/true), Kind::unauthorized));
    EXPECT_EQ(counted(*service, "bad"), 2) << "the user's refresh tries once more";
}

TEST_F(QuotaClientServiceTest, RedirectIsNotFollowed) {
    auto target = startService();
    service = startService();
    auto redirect = fault(Misbehaviour::Mode::redirect);
    // The target is a working service, so following the redirect would succeed and show up; zero
    // connections means it was not even contacted.
    redirect.location = urlOf(*target);
    service->setMisbehaviour(redirect);
    connect(*service);
    EXPECT_TRUE(failedWith(fetch(), Kind::redirect));
    EXPECT_EQ(target->stats()["connections"].get<long>(), 0);
}

TEST_F(QuotaClientServiceTest, SelfSignedServiceIsRefusedUnlessItsCAIsTrusted) {
    service = startService(httpsOptions());
    connect(*service, /*https=*/true);
    const FetchResult refused = fetch();
    EXPECT_TRUE(failedWith(refused, Kind::network));
    // Kind::network also covers failures such as a cut connection, so the text has to show that
    // the certificate was the cause.
    EXPECT_NE(detail(refused).find("certificate"), std::string::npos) << detail(refused);
    EXPECT_EQ(counted(*service, "basic"), 0) << "no credentials before the peer is trusted";

    // Same service, new client: only the CA file differs from the refused attempt.
    connect(*service, /*https=*/true, {.caFile = localCert()});
    EXPECT_TRUE(std::holds_alternative<Quota>(fetch()));
}

TEST_F(QuotaClientServiceTest, BrokenAnswersEndAsNetworkFailures) {
    service = startService();
    connect(*service);
    // The fault is switched on the running service while the client stays the same, so the last
    // fetch shows that these failures, unlike a refused password, do not stop later polls.
    service->setMisbehaviour(fault(Misbehaviour::Mode::cut));
    EXPECT_TRUE(failedWith(fetch(), Kind::network));
    service->setMisbehaviour(fault(Misbehaviour::Mode::large));
    const FetchResult large = fetch();
    EXPECT_TRUE(failedWith(large, Kind::network));
    // Tells the size limit apart from the cut connection above, which ends in the same kind.
    EXPECT_NE(detail(large).find("1 MiB"), std::string::npos) << detail(large);
    service->setMisbehaviour(fault(Misbehaviour::Mode::none));
    EXPECT_TRUE(std::holds_alternative<Quota>(fetch())) << "the next poll works";
}

TEST_F(QuotaClientServiceTest, InvalidateCancelsASlowAnswer) {
    service = startService();
    auto slow = fault(Misbehaviour::Mode::slow);
    // Leaves time to invalidate between the request's arrival and its answer.
    slow.delay = std::chrono::milliseconds(500);
    service->setMisbehaviour(slow);
    connect(*service);
    std::optional<FetchResult> result;
    int calls = 0;
    // Calls the client directly, because the fixture's fetch would block until the completion has
    // run.
    client->fetch(false, [&](FetchResult r) {
        ++calls;
        result = std::move(r);
    });
    // Nothing else runs mainQueue, so the condition does it on each round. Waiting for the count
    // ensures that the request has reached the service and a request under way is cancelled, not
    // one still queued.
    ASSERT_TRUE(eventually([&] {
        mainQueue->runUntilIdle();
        return counted(*service, "basic") == 1;
    }));
    client->invalidate();
    // The completion comes through mainQueue, so the queue must run before the result can appear.
    ASSERT_TRUE(mainQueue->runUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(failedWith(*result, Kind::cancelled));
    // Runs what is still queued, so that a second call of the completion from there would be
    // counted.
    mainQueue->runUntilIdle();
    EXPECT_EQ(calls, 1);
}

} // namespace
} // namespace larchwell::testing

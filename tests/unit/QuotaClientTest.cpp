#include "QuotaClient.h"

#include "FetchResults.h"
#include "Keychain.h"
#include "OpenSslSecretCodec.h"
#include "PslPublicSuffixList.h"
#include "SampleReports.h"
#include "ScriptedClientTest.h"
#include "SerialQueue.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <optional>

namespace larchwell {
namespace {

using Kind = QuotaError::Kind;

constexpr const char* requestURL = "https://quota.example.org/quota";

using testing::sampleReportJson;

std::string tokenBlock(const std::string& token, std::int64_t expiresAt) {
    return R"({"token":")" + token + R"(","expires_at":)" + std::to_string(expiresAt) +
           R"(,"ttl_seconds":3600})";
}

// Holds what one fetch delivered.
struct Outcome {
    int calls = 0;
    std::optional<FetchResult> result;

    bool done() const { return calls > 0; }
    bool failedWith(Kind kind) const { return testing::failedWith(result, kind); }
    bool succeeded() const { return result && std::holds_alternative<Quota>(*result); }
};

class QuotaClientTest : public testing::ScriptedClientTest {
  protected:
    void SetUp() override {
        Settings::setShareHost("files.example.org");
        ScriptedClientTest::SetUp();
    }

    std::shared_ptr<Outcome> fetch(bool userInitiated = false) {
        auto outcome = std::make_shared<Outcome>();
        client->fetch(userInitiated, [outcome](FetchResult result) {
            ++outcome->calls;
            outcome->result = std::move(result);
        });
        return outcome;
    }

    // Fetches, answers the request with the body, and drains.
    std::shared_ptr<Outcome> fetchAnswered(long status, const std::string& body,
                                           bool userInitiated = false) {
        auto outcome = fetch(userInitiated);
        drain();
        lastTask()->answer(status, body);
        drain();
        return outcome;
    }
};

TEST_F(QuotaClientTest, BasicFirstThenBearerWithTheTokenOfTheReport) {
    auto first = fetch();
    EXPECT_FALSE(first->done());
    EXPECT_TRUE(session->tasks.empty()) << "credentials are resolved on the keychain queue first";
    drain();
    ASSERT_EQ(session->tasks.size(), 1u);
    auto task = lastTask();
    EXPECT_TRUE(task->resumed);
    EXPECT_EQ(task->request.url, requestURL);
    EXPECT_EQ(task->request.timeoutSeconds, 60);
    ASSERT_EQ(task->request.headers.size(), 2u);
    EXPECT_EQ(task->header("Accept"), "application/json");
    EXPECT_EQ(task->header("Authorization"), "Basic YWxpY2U6c2VjcmV0"); // alice:secret
    task->answer(
        200, sampleReportJson(tokenBlock("tok-1", static_cast<std::int64_t>(clock->now()) + 3600)));
    EXPECT_FALSE(first->done()) << "delivered through the main queue";
    drain();
    EXPECT_EQ(first->calls, 1);
    EXPECT_TRUE(first->succeeded());

    auto second = fetch();
    ASSERT_EQ(session->tasks.size(), 2u) << "a usable token is sent at once";
    EXPECT_EQ(lastTask()->header("Authorization"), "Bearer tok-1");
    lastTask()->answer(200, sampleReportJson());
    drain();
    EXPECT_TRUE(second->succeeded());

    auto third = fetch();
    EXPECT_EQ(lastTask()->header("Authorization"), "Bearer tok-1")
        << "a report without a token keeps the one there is";
}

TEST_F(QuotaClientTest, TokenIsSentOnlyWhileMoreThanThirtySecondsRemain) {
    struct Case {
        double expiresIn; // seconds from now; 0 = no expiry given
        bool bearer;
    };
    for (const Case& c : {Case{30, false}, Case{31, true}, Case{-5, false}, Case{0, true}}) {
        SCOPED_TRACE(c.expiresIn);
        client->resetSession();
        const auto now = static_cast<std::int64_t>(clock->now());
        const std::int64_t expiresAt = c.expiresIn == 0 ? 0 : now + std::int64_t(c.expiresIn);
        fetchAnswered(200, sampleReportJson(tokenBlock("tok", expiresAt)));
        fetch();
        drain();
        const std::string authorization = lastTask()->header("Authorization");
        EXPECT_EQ(authorization.rfind(c.bearer ? "Bearer " : "Basic ", 0), 0u) << authorization;
    }
}

TEST_F(QuotaClientTest, RejectedTokenFallsBackToBasicWithinTheSameFetch) {
    fetchAnswered(200, sampleReportJson(tokenBlock("tok-1", 0)));
    auto outcome = fetch();
    ASSERT_EQ(lastTask()->header("Authorization"), "Bearer tok-1");
    lastTask()->answer(401, "");
    drain();
    EXPECT_FALSE(outcome->done()) << "the Basic attempt decides the fetch";
    ASSERT_EQ(session->tasks.size(), 3u);
    EXPECT_EQ(lastTask()->header("Authorization"), "Basic YWxpY2U6c2VjcmV0");
    lastTask()->answer(200, sampleReportJson());
    drain();
    EXPECT_EQ(outcome->calls, 1);
    EXPECT_TRUE(outcome->succeeded());

    fetch();
    drain();
    EXPECT_EQ(lastTask()->header("Authorization").rfind("Basic ", 0), 0u) << "token dropped";
}

TEST_F(QuotaClientTest, ReportWithATokenThatCannotTravelIsShownAndBasicFollows) {
    const auto first =
        fetchAnswered(200, sampleReportJson(tokenBlock(R"(tok\r\nX-Injected: 1)", 0)));
    ASSERT_TRUE(first->succeeded()) << "the report still shows";
    EXPECT_EQ(std::get<Quota>(*first->result).user, "alice");

    const auto second = fetch();
    EXPECT_EQ(session->tasks.size(), 1u) << "no bearer request goes out at once";
    drain();
    ASSERT_EQ(session->tasks.size(), 2u);
    EXPECT_EQ(lastTask()->header("Authorization"), "Basic YWxpY2U6c2VjcmV0");
    lastTask()->answer(200, sampleReportJson(tokenBlock("tok-2", 0)));
    drain();
    EXPECT_TRUE(second->succeeded());

    fetch();
    EXPECT_EQ(lastTask()->header("Authorization"), "Bearer tok-2") << "a sound token is used";
}

TEST_F(QuotaClientTest, RefusedCredentialsAreNotSentAgainUntilAChange) {
    EXPECT_TRUE(fetchAnswered(401, "")->failedWith(Kind::unauthorized));
    ASSERT_EQ(session->tasks.size(), 1u);

    auto timerFetch = fetch();
    drain();
    EXPECT_TRUE(timerFetch->failedWith(Kind::unauthorized));
    EXPECT_EQ(session->tasks.size(), 1u) << "same credentials: nothing sent";

    Keychain::savePassword(*keychain, "alice", "new secret");
    fetch();
    drain();
    EXPECT_EQ(session->tasks.size(), 2u) << "a changed password is sent";
    lastTask()->answer(401, "");
    drain();

    fetch(/*userInitiated=*/true);
    drain();
    EXPECT_EQ(session->tasks.size(), 3u) << "the user's refresh tries again";
    lastTask()->answer(200, sampleReportJson());
    drain();
    Keychain::savePassword(*keychain, "alice", "secret");
    fetch();
    drain();
    EXPECT_EQ(session->tasks.size(), 4u) << "a success forgets the refusal";
}

TEST_F(QuotaClientTest, ChangedSettingsSupersedeTheRequestInFlight) {
    fetchAnswered(200, sampleReportJson(tokenBlock("tok-1", 0)));
    auto inFlight = fetch();
    auto bearerTask = lastTask();
    Settings::setShareHost("files.example.org "); // white space alone is a change

    auto next = fetch();
    EXPECT_TRUE(bearerTask->cancelRequested);
    drain();
    EXPECT_TRUE(inFlight->failedWith(Kind::cancelled));
    EXPECT_EQ(lastTask()->header("Authorization").rfind("Basic ", 0), 0u) << "token dropped";
    lastTask()->answer(200, sampleReportJson());
    drain();
    EXPECT_TRUE(next->succeeded());
}

TEST_F(QuotaClientTest, LateAnswerOfAnOldBindingRecordsNothing) {
    auto old = fetch();
    drain();
    // The answer, with a token, is on its way to the main thread when the settings change.
    lastTask()->answer(200, sampleReportJson(tokenBlock("stale", 0)));
    Settings::setUsername("bob");
    Keychain::savePassword(*keychain, "bob", "pw");
    fetch();
    drain();
    EXPECT_TRUE(old->failedWith(Kind::cancelled));
    lastTask()->answer(200, sampleReportJson());
    drain();
    fetch();
    drain();
    EXPECT_EQ(lastTask()->header("Authorization").rfind("Basic ", 0), 0u)
        << "the stale token was not recorded";
}

TEST_F(QuotaClientTest, EquivalentSpellingsOfTheURLAreOneBinding) {
    fetchAnswered(200, sampleReportJson(tokenBlock("tok-1", 0)));
    Settings::setServerURL("  https://quota.example.org/quota/ ");
    fetch();
    EXPECT_EQ(lastTask()->header("Authorization"), "Bearer tok-1");
    EXPECT_EQ(lastTask()->request.url, requestURL);
}

TEST_F(QuotaClientTest, RefusedURLFailsAtOnceAndKeepsTheState) {
    fetchAnswered(200, sampleReportJson(tokenBlock("tok-1", 0)));
    const size_t sent = session->tasks.size();
    for (const auto& [url, kind] :
         {std::pair{"http://quota.example.org", Kind::insecureURL}, std::pair{"", Kind::badURL}}) {
        Settings::setServerURL(url);
        auto outcome = fetch();
        EXPECT_EQ(outcome->calls, 1) << "before fetch returns";
        EXPECT_TRUE(outcome->failedWith(kind));
    }
    EXPECT_EQ(session->tasks.size(), sent);
    Settings::setServerURL(serviceURL);
    fetch();
    EXPECT_EQ(lastTask()->header("Authorization"), "Bearer tok-1");
}

TEST_F(QuotaClientTest, ResetSessionCancelsTheRequestAndStartsOver) {
    fetchAnswered(200, sampleReportJson(tokenBlock("tok-1", 0)));
    auto inFlight = fetch();
    client->resetSession();
    drain();
    EXPECT_TRUE(inFlight->failedWith(Kind::cancelled));
    fetch();
    drain();
    EXPECT_EQ(lastTask()->header("Authorization").rfind("Basic ", 0), 0u);
}

TEST_F(QuotaClientTest, KeychainAnswerAfterTheGenerationChangedSendsNothing) {
    auto outcome = fetch();
    client->resetSession(); // while the keychain is still being asked
    drain();
    EXPECT_TRUE(outcome->failedWith(Kind::cancelled));
    EXPECT_TRUE(session->tasks.empty());
}

TEST_F(QuotaClientTest, InvalidateEndsEverythingAsCancelled) {
    auto waitingForKeychain = fetch();
    client->invalidate();
    EXPECT_TRUE(session->invalidated);
    drain();
    EXPECT_TRUE(waitingForKeychain->failedWith(Kind::cancelled));
    EXPECT_TRUE(session->tasks.empty());

    auto afterwards = fetch();
    EXPECT_EQ(afterwards->calls, 1) << "synchronously";
    EXPECT_TRUE(afterwards->failedWith(Kind::cancelled));
}

TEST_F(QuotaClientTest, RequestInFlightEndsAsCancelledWhenInvalidated) {
    auto outcome = fetch();
    drain();
    client->invalidate();
    drain();
    EXPECT_EQ(outcome->calls, 1);
    EXPECT_TRUE(outcome->failedWith(Kind::cancelled));
}

TEST_F(QuotaClientTest, ReleasedClientCompletesWorkInFlightAsCancelled) {
    auto atKeychain = fetch();
    client.reset();
    drain();
    EXPECT_TRUE(atKeychain->failedWith(Kind::cancelled));

    client =
        QuotaClient::create({mainQueue, keychainQueue, session, clock, keychain, codec, suffixes});
    auto atServer = fetch();
    drain();
    client.reset();
    lastTask()->answer(200, sampleReportJson());
    drain();
    EXPECT_EQ(atServer->calls, 1);
    EXPECT_TRUE(atServer->failedWith(Kind::cancelled));
}

// The keyring waits for an unlock prompt nobody answers: neither shutting the client down nor
// releasing it may wait for the keychain thread.
TEST_F(QuotaClientTest, ReleasingNeverWaitsForAKeychainCallThatBlocks) {
    using Steady = std::chrono::steady_clock;
    constexpr auto patience = std::chrono::seconds(20);
    // Far above the few microseconds it takes; a bound that holds on a slow, busy machine.
    constexpr auto atOnce = std::chrono::seconds(1);
    for (const bool shutDownFirst : {true, false}) {
        SCOPED_TRACE(shutDownFirst ? "invalidated, then released" : "released only");
        auto store = std::make_shared<testing::FakeSecureItemStore>();
        Keychain::savePassword(*store, "alice", "secret");
        store->holdCalls();
        client = QuotaClient::create({mainQueue, std::make_shared<SerialQueue>("test.Keychain"),
                                      session, clock, store, codec, suffixes});
        auto outcome = fetch();
        ASSERT_TRUE(store->waitForHeldCall(patience));

        const auto started = Steady::now();
        if (shutDownFirst)
            client->invalidate();
        client.reset();
        EXPECT_LT(Steady::now() - started, atOnce);
        EXPECT_EQ(store->cancelled(), shutDownFirst);

        // The call ends in the background (cancelled, or answered at last); its answer is
        // dropped and the fetch ends as cancelled, with nothing sent.
        if (!shutDownFirst)
            store->releaseCalls();
        EXPECT_TRUE(mainQueue->runUntil([&] { return outcome->done(); }, patience));
        EXPECT_TRUE(outcome->failedWith(Kind::cancelled));
        EXPECT_TRUE(session->tasks.empty());
    }
}

TEST_F(QuotaClientTest, FailuresOfTheExchangeReachTheCaller) {
    struct Case {
        TransportAnswer answer;
        Kind kind;
    };
    const Case cases[] = {
        {{"", 302, {}}, Kind::redirect},
        {{"", 500, {}}, Kind::http},
        {{"", 200, {}}, Kind::emptyResponse},
        {{"[1]", 200, {}}, Kind::decode},
        {{{}, {}, TransportError{false, "Connection refused"}}, Kind::network},
    };
    for (const Case& c : cases) {
        auto outcome = fetch();
        drain();
        lastTask()->answer(c.answer);
        drain();
        EXPECT_TRUE(outcome->failedWith(c.kind)) << int(c.kind);
    }
}

TEST_F(QuotaClientTest, FileServerPasswordIsUsedUnderItsOwnAccount) {
    Keychain::deletePassword(*keychain, "alice");
    // GVfs keeps the server's name in lower case, however the setting spells it.
    keychain->addInternetPassword("files.example.org", InternetPasswordQuery::Protocol::smb,
                                  "ALICE-SMB", "smbpass");
    for (const char* shareHost : {"files.example.org", " Files.EXAMPLE.org "}) {
        SCOPED_TRACE(shareHost);
        Settings::setShareHost(shareHost);
        const auto sent = session->tasks.size();
        fetch();
        drain();
        ASSERT_EQ(session->tasks.size(), sent + 1);
        EXPECT_EQ(lastTask()->header("Authorization"), "Basic QUxJQ0UtU01COnNtYnBhc3M=");
        EXPECT_EQ(keychain->calls().back().name, "files.example.org");
    }
}

TEST_F(QuotaClientTest, RefusedFileServerItemIsNotAskedAgainUntilRefresh) {
    Keychain::deletePassword(*keychain, "alice");
    keychain->scriptInternetPasswordStatus(KeychainStatus::userCanceled);
    EXPECT_TRUE([&] {
        auto o = fetch();
        drain();
        return o->failedWith(Kind::keychainDenied);
    }());
    const int queries = keychain->internetPasswordQueries();

    auto timerFetch = fetch();
    drain();
    EXPECT_TRUE(timerFetch->failedWith(Kind::keychainDenied));
    EXPECT_EQ(keychain->internetPasswordQueries(), queries) << "the refusal is remembered";

    auto userFetch = fetch(/*userInitiated=*/true);
    drain();
    EXPECT_TRUE(userFetch->failedWith(Kind::keychainDenied));
    EXPECT_GT(keychain->internetPasswordQueries(), queries) << "the user asked: ask again";
}

TEST_F(QuotaClientTest, DismissedUnlockPromptHoldsUntilRefreshOrSave) {
    for (int i = 0; i < 10; ++i)
        keychain->scriptStatus(testing::FakeSecureItemStore::Call::copyData,
                               KeychainStatus::userCanceled);
    const auto prompts = [&] {
        const auto calls = keychain->calls();
        return std::count_if(calls.begin(), calls.end(), [](const auto& c) {
            return c.call == testing::FakeSecureItemStore::Call::copyData;
        });
    };
    for (int poll = 0; poll < 4; ++poll) {
        auto timerFetch = fetch();
        drain();
        EXPECT_TRUE(timerFetch->failedWith(Kind::keychainLocked)) << poll;
    }
    EXPECT_EQ(prompts(), 1) << "four timer polls, one prompt";
    EXPECT_EQ(keychain->internetPasswordQueries(), 0) << "the same keyring is not asked again";
    EXPECT_TRUE(session->tasks.empty());

    auto userFetch = fetch(/*userInitiated=*/true);
    drain();
    EXPECT_TRUE(userFetch->failedWith(Kind::keychainLocked));
    EXPECT_EQ(prompts(), 2) << "the user asked: ask again";

    client->resetSession(); // the preferences were saved
    fetch();
    drain();
    EXPECT_EQ(prompts(), 3);
}

TEST_F(QuotaClientTest, NonASCIICredentialsAreEncodedAsUTF8) {
    Settings::setUsername("jürgen");
    Keychain::savePassword(*keychain, "jürgen", "pässwort");
    fetch();
    drain();
    EXPECT_EQ(lastTask()->header("Authorization"), "Basic asO8cmdlbjpww6Rzc3dvcnQ=");
}

TEST(QuotaClientCredentials, OwnPasswordThenTheFileServerInItsDomain) {
    using Lookup = Settings::CredentialLookup;
    using Refusals = QuotaClient::Refusals;
    constexpr OSStatus stored = KeychainStatus::success;
    struct Case {
        const char* name;
        std::string username;
        std::string ownPassword; // empty: none stored
        OSStatus ownStatus;      // what reading the user's item answers
        std::string shareHost;
        std::string serviceHost;
        Refusals refused;
        Lookup::Kind expected;
        int ownQueries;
        bool asksFileServer;
    };
    const Case cases[] = {
        {"own password",
         "alice",
         "pw",
         stored,
         "files.example.org",
         "quota.example.org",
         {},
         Lookup::Kind::found,
         1,
         false},
        {"blank user is a user",
         " ",
         "pw",
         stored,
         "",
         "quota.example.org",
         {},
         Lookup::Kind::found,
         1,
         false},
        {"no file server",
         "alice",
         "",
         stored,
         " \t",
         "quota.example.org",
         {},
         Lookup::Kind::notConfigured,
         1,
         false},
        {"out of domain never prompts",
         "",
         "",
         stored,
         "files.other.net",
         "quota.example.org",
         {},
         Lookup::Kind::fileServerOutOfDomain,
         0,
         false},
        {"file server refused before",
         "",
         "",
         stored,
         "files.example.org",
         "quota.example.org",
         {false, true},
         Lookup::Kind::fileServerDenied,
         0,
         false},
        {"no item",
         "alice",
         "",
         stored,
         "files.example.org",
         "quota.example.org",
         {},
         Lookup::Kind::notConfigured,
         1,
         true},
        {"own prompt dismissed",
         "alice",
         "pw",
         KeychainStatus::userCanceled,
         "files.example.org",
         "quota.example.org",
         {},
         Lookup::Kind::ownPasswordDenied,
         1,
         false},
        {"own authorisation failed",
         "alice",
         "pw",
         KeychainStatus::authFailed,
         "files.example.org",
         "quota.example.org",
         {},
         Lookup::Kind::ownPasswordDenied,
         1,
         false},
        {"own prompt dismissed before",
         "alice",
         "pw",
         stored,
         "files.example.org",
         "quota.example.org",
         {true, false},
         Lookup::Kind::ownPasswordDenied,
         0,
         false},
        {"own refusal needs a user name",
         "",
         "",
         stored,
         "files.example.org",
         "quota.example.org",
         {true, false},
         Lookup::Kind::notConfigured,
         0,
         true},
        {"keyring unreachable is no password",
         "alice",
         "pw",
         KeychainStatus::notAvailable,
         "files.example.org",
         "quota.example.org",
         {},
         Lookup::Kind::notConfigured,
         1,
         true},
        {"a keyring that does not answer is said so, and not asked again",
         "alice",
         "pw",
         KeychainStatus::noAnswer,
         "files.example.org",
         "quota.example.org",
         {},
         Lookup::Kind::keychainNoAnswer,
         1,
         false},
    };
    const PslPublicSuffixList suffixes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::FakeSecureItemStore store;
        if (!c.ownPassword.empty())
            Keychain::savePassword(store, c.username, c.ownPassword);
        if (c.ownStatus != stored)
            store.scriptStatus(testing::FakeSecureItemStore::Call::copyData, c.ownStatus);
        const auto before = store.calls().size();
        const Lookup lookup = QuotaClient::resolveCredentials(
            store, suffixes, c.username, c.shareHost, c.serviceHost, c.refused);
        EXPECT_EQ(lookup.kind, c.expected);
        const auto calls = store.calls();
        EXPECT_EQ(std::count_if(calls.begin() + static_cast<std::ptrdiff_t>(before), calls.end(),
                                [](const auto& call) {
                                    return call.call ==
                                           testing::FakeSecureItemStore::Call::copyData;
                                }),
                  c.ownQueries);
        EXPECT_EQ(store.internetPasswordQueries() > 0, c.asksFileServer);
    }
}

TEST(QuotaClientCredentials, FingerprintSeparatesItsParts) {
    const OpenSslSecretCodec codec;
    const auto print = [&codec](const char* url, const char* user, const char* password) {
        return QuotaClient::fingerprint(codec, url, user, password);
    };
    EXPECT_EQ(print("u", "a", "b"), print("u", "a", "b"));
    EXPECT_NE(print("u", "ab", ""), print("u", "a", "b"));
    EXPECT_NE(print("u", "a", "b"), print("v", "a", "b"));
}

} // namespace
} // namespace larchwell

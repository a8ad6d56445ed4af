// The file server's stored password reaches the quota service only inside the file server's
// parent domain: the service never hears it otherwise, and nothing prints it.

#include "ClientFixture.h"
#include "Keychain.h"
#include "PanelContent.h"
#include "PslPublicSuffixList.h"

#include <gmock/gmock.h>

namespace larchwell::testing {
namespace {

using quotaservice::QuotaService;
using ::testing::HasSubstr;
using ::testing::Not;
using Kind = QuotaError::Kind;
using Protocol = InternetPasswordQuery::Protocol;

class FileServerPasswordTest : public ClientTest {
  protected:
    // The deletion comes after the base set-up, so that nothing stored there for alice outlives it
    // and could sign in.
    void SetUp() override {
        ClientTest::SetUp();
        // No password of the user's own: only the file server's item can sign in.
        Keychain::deletePassword(*keychain, "alice");
    }

    std::unique_ptr<QuotaService> service = startService(clientServiceOptions());
};

// Each case stores an item for its share host, points the client at the service and fetches once,
// then checks what reached the keychain and the service. One service and one keychain serve the
// three cases, so their counters are compared with values read just before the fetch.
TEST_F(FileServerPasswordTest, IsSentOnlyToAServiceInItsParentDomain) {
    struct Case {
        const char* name;
        std::string shareHost;
        std::string serviceHost;
        bool sent;
    };
    const Case cases[] = {
        {"file server in another domain", "files.other.net", "127.0.0.1", false},
        {"file server by name, service by address", "localhost", "127.0.0.1", false},
        // The one shared domain a loopback test can offer: the same host.
        {"file server and service on one host", "localhost", "localhost", true},
    };
    StderrCapture stderrText;
    std::vector<std::string> shown;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        keychain->addInternetPassword(c.shareHost, Protocol::smb, fileServerUser,
                                      fileServerPassword);
        Settings::setShareHost(c.shareHost);
        connect("http://" + c.serviceHost + ":" + std::to_string(service->port()));
        const int queriesBefore = keychain->internetPasswordQueries();
        const long basicBefore = counted(*service, "basic");
        const long servedBefore = served(*service);

        const FetchResult result = fetch();

        if (c.sent) {
            ASSERT_TRUE(std::holds_alternative<Quota>(result)) << describe(result);
            EXPECT_EQ(std::get<Quota>(result).user, fileServerUser)
                << "signed in as the item's account";
            EXPECT_EQ(counted(*service, "basic") - basicBefore, 1);
        } else {
            const QuotaError* error = failure(result);
            ASSERT_NE(error, nullptr);
            EXPECT_EQ(error->kind, Kind::fileServerOutOfDomain);
            const PanelContent panel = renderFailure(*error, Settings::shareHost());
            EXPECT_FALSE(panel.errorLine.text.empty());
            // Kept until the cases are over, when these texts are searched for the secrets
            // together with the captured stderr.
            shown.insert(shown.end(),
                         {error->description(), panel.statusDescription, panel.errorLine.text});
            EXPECT_EQ(served(*service), servedBefore) << "the service heard nothing";
            // Compared with zero and not with an earlier count, so it relies on connect giving
            // each case a new session.
            EXPECT_EQ(session->tasks(), 0);
            EXPECT_EQ(keychain->internetPasswordQueries(), queriesBefore)
                << "the item was not even read";
        }
    }
    // Both are released before the capture is read, so that anything written during their shutdown
    // is searched too.
    client.reset();
    session.reset();
    const std::string written = stderrText.finish();
    // Put back on the real stderr, so that a failing run still shows its log.
    std::fputs(written.c_str(), stderr);
    for (const char* secret : {fileServerPassword, fileServerCredentials}) {
        EXPECT_THAT(written, Not(HasSubstr(secret)));
        for (const std::string& text : shown)
            EXPECT_THAT(text, Not(HasSubstr(secret)));
    }
}

// Real names for the parent-domain rule, which loopback cannot give the service; below a public
// suffix (the Public Suffix List) unrelated parties sit side by side and get nothing.
TEST_F(FileServerPasswordTest, ResolutionOffersItWithinTheParentDomainOnly) {
    using Lookup = Settings::CredentialLookup;
    struct Case {
        const char* fileServer;
        const char* serviceHost;
        Lookup expected;
        int queries;
    };
    // A refusal must carry empty credentials as well as the right kind, since the loop compares
    // user and password too.
    const Lookup found{Lookup::Kind::found, {fileServerUser, fileServerPassword}};
    const Lookup outOfDomain{Lookup::Kind::fileServerOutOfDomain, {}};
    // The shared parent must lie below a public suffix and match from the right.
    // files.school.k12.ca.us and quota.school.k12.ca.us share school.k12.ca.us and pass; with
    // quota.other.k12.ca.us only the suffix k12.ca.us is shared, so it is refused. In the third
    // row example.org stands at the front of the service's name and counts for nothing.
    const Case cases[] = {
        {"files.example.org", "quota.example.org", found, 1},
        {"files.example.org", "quota.example.net", outOfDomain, 0},
        {"files.example.org", "example.org.attacker.test", outOfDomain, 0},
        {"files.school.k12.ca.us", "quota.school.k12.ca.us", found, 1},
        {"files.school.k12.ca.us", "quota.other.k12.ca.us", outOfDomain, 0},
        {"alice.github.io", "mallory.github.io", outOfDomain, 0},
        {"files.ltd.uk", "quota.ltd.uk", outOfDomain, 0},
    };
    const PslPublicSuffixList suffixes;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fileServer) + " | " + c.serviceHost);
        // Stored for the refused rows too, so that a refusal cannot be explained by a missing
        // item.
        keychain->addInternetPassword(c.fileServer, Protocol::smb, fileServerUser,
                                      fileServerPassword);
        const int before = keychain->internetPasswordQueries();
        const Lookup lookup = QuotaClient::resolveCredentials(*keychain, suffixes, "alice",
                                                              c.fileServer, c.serviceHost, {});
        EXPECT_EQ(lookup.kind, c.expected.kind);
        EXPECT_EQ(lookup.credentials.user, c.expected.credentials.user);
        // Compared without printing it.
        EXPECT_TRUE(lookup.credentials.password == c.expected.credentials.password);
        // Zero queries for a refused row show that the domain is judged before the keychain is
        // asked for the item.
        EXPECT_EQ(keychain->internetPasswordQueries() - before, c.queries);
    }
}

} // namespace
} // namespace larchwell::testing

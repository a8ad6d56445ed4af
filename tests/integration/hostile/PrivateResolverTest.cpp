// The real client and session where the names come from a resolver of the test's own, in a
// network and mount namespace of its own: one that leads every name to an address that is not
// loopback, and one that never answers.

#include "ClientFixture.h"
#include "LoopbackServer.h"
#include "PanelContent.h"
#include "TestResolver.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <sys/mount.h>
#include <unistd.h>

namespace larchwell::testing {
namespace {

using Kind = QuotaError::Kind;
using namespace std::chrono_literals;

// Not loopback, yet on this namespace's loopback interface, so a test server can listen there.
constexpr const char* farAddress = "10.77.0.1";

// Why the namespaces cannot be had; empty once the resolver's files are in place.
std::string unavailable;

// Gives the namespace the far address, and the resolver's files in place of the machine's:
// every name goes to the test's resolver on 127.0.0.1, hosts knows none.
void prepareNamespace(const std::filesystem::path& dir) {
    const char* outer = std::getenv("LARCHWELL_OUTER_NETNS");
    if (!std::getenv("LARCHWELL_PRIVATE_MOUNTS") || !outer ||
        std::filesystem::read_symlink("/proc/self/ns/net") == outer) {
        unavailable = "needs a private network and mount namespace (root or user namespaces)";
        return;
    }
    if (std::system((std::string("ip address add ") + farAddress + "/32 dev lo").c_str()) != 0) {
        unavailable = "cannot add an address in the network namespace";
        return;
    }
    const std::pair<const char*, const char*> files[] = {
        // Long waits, so that a lookup of the silent resolver outlasts every limit under test.
        {"resolv.conf", "nameserver 127.0.0.1\noptions timeout:30 attempts:2\n"},
        {"hosts", "# every name comes from the test's resolver\n"},
        {"nsswitch.conf", "hosts: files dns\n"},
    };
    for (const auto& [name, contents] : files) {
        const auto file = dir / "etc" / name;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << contents;
        const std::string target = std::string("/etc/") + name;
        if (::mount(file.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0) {
            unavailable = "cannot bind " + file.string() + " over " + target;
            return;
        }
    }
}

class PrivateResolverTest : public ClientTest {
  protected:
    static void SetUpTestSuite() {
        ClientTest::SetUpTestSuite();
        prepareNamespace(dir());
    }

    void SetUp() override {
        if (!unavailable.empty())
            GTEST_SKIP() << unavailable;
        ClientTest::SetUp();
        ASSERT_TRUE(resolver.listening());
        ASSERT_TRUE(far.listening());
    }

    TestResolver resolver{farAddress};
    // Counts connections; none may reach it over plain HTTP.
    LoopbackServer far{LoopbackServer::closeAtOnce(), farAddress};
};

TEST_F(PrivateResolverTest, PlainHttpGoesOnlyToALoopbackPeer) {
    const std::string port = ":" + std::to_string(far.port());
    // The way is open: over HTTPS a name reaches the far server (which hangs up).
    connect("https://quota.test" + port);
    const FetchResult tls = fetch();
    ASSERT_NE(failure(tls), nullptr);
    EXPECT_EQ(failure(tls)->kind, Kind::network);
    EXPECT_EQ(far.connections(), 1);

    // Loopback by their text, but looked up by the resolver, which leads them far away.
    for (const char* host : {"localhost.", "LocalHost.", "127.0.0.1.", "127.0.0.08"}) {
        SCOPED_TRACE(host);
        const auto askedBefore = resolver.asked().size();
        connect(std::string("http://") + host + port);
        const FetchResult result = fetch();
        ASSERT_NE(failure(result), nullptr);
        EXPECT_EQ(failure(result)->kind, Kind::insecureURL) << describe(result);
        const PanelContent panel = renderFailure(*failure(result), Settings::shareHost());
        EXPECT_EQ(panel.errorLine.text, failure(result)->description());
        EXPECT_GT(resolver.asked().size(), askedBefore) << "the name was looked up";
    }
    EXPECT_EQ(far.connections(), 1) << "plain HTTP connected to an address that is not loopback";
}

// A lookup that never ends: the limits end the task, a cancel and the session's end return at
// once, though getaddrinfo goes on waiting for a minute.
TEST_F(PrivateResolverTest, ASilentResolverHoldsNoTaskBeyondItsLimits) {
    resolver.silence();
    using Clock = std::chrono::steady_clock;
    constexpr auto bound = 3s; // generous; the resolver's own wait is a minute
    const auto request = [&](const char* name, double timeout = 60) {
        return HttpRequest{
            std::string("https://") + name + "/quota", {{"Accept", "application/json"}}, timeout};
    };
    struct Case {
        const char* name;
        CurlHttpSession::Options options;
        double timeout;
    };
    CurlHttpSession::Options connectingWithin1s;
    connectingWithin1s.connectTimeout = 1s;
    const Case limits[] = {
        {"connect.test", connectingWithin1s, 60},
        {"request.test", {}, 1},
    };
    for (const Case& c : limits) {
        SCOPED_TRACE(c.name);
        CurlHttpSession session(c.options);
        Answers answers;
        const auto start = Clock::now();
        session.dataTask(request(c.name, c.timeout), answers.completion())->resume();
        ASSERT_TRUE(answers.waitFor(1));
        EXPECT_LT(Clock::now() - start, 1s + bound);
        ASSERT_TRUE(answers.all().front().error);
        EXPECT_FALSE(answers.all().front().error->cancelled);
    }

    // Cancelled while the lookup runs.
    auto session = std::make_unique<CurlHttpSession>();
    Answers cancelled;
    auto task = session->dataTask(request("cancel.test"), cancelled.completion());
    task->resume();
    ASSERT_TRUE(eventually([&] {
        const auto asked = resolver.asked();
        return std::ranges::count(asked, "cancel.test.") > 0;
    }));
    auto start = Clock::now();
    task->cancel();
    ASSERT_TRUE(cancelled.waitFor(1));
    EXPECT_LT(Clock::now() - start, bound);
    ASSERT_TRUE(cancelled.all().front().error);
    EXPECT_TRUE(cancelled.all().front().error->cancelled);

    // The session ends (quit, unmount) while a lookup runs.
    Answers ended;
    session->dataTask(request("quit.test"), ended.completion())->resume();
    ASSERT_TRUE(eventually([&] {
        const auto asked = resolver.asked();
        return std::ranges::count(asked, "quit.test.") > 0;
    }));
    start = Clock::now();
    session.reset();
    EXPECT_LT(Clock::now() - start, bound);
    ASSERT_EQ(ended.all().size(), 1u) << "every completion has run";
    EXPECT_TRUE(ended.all().front().error && ended.all().front().error->cancelled);
}

// Quit and unmount as the status controller does them: the client shut down and released
// during a poll whose lookup never ends.
TEST_F(PrivateResolverTest, ShuttingTheClientDownDuringALookupReturnsAtOnce) {
    resolver.silence();
    connect("https://quota.test");
    std::optional<FetchResult> result;
    client->fetch(false, [&](FetchResult r) { result = std::move(r); });
    ASSERT_TRUE(mainQueue->runUntil([&] { return !resolver.asked().empty(); }, patience));

    const auto start = std::chrono::steady_clock::now();
    client->invalidate();
    client.reset();
    session.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
    ASSERT_TRUE(mainQueue->runUntil([&] { return result.has_value(); }, patience));
    ASSERT_NE(failure(*result), nullptr);
    EXPECT_EQ(failure(*result)->kind, Kind::cancelled);
}

} // namespace
} // namespace larchwell::testing

// The real client and session against servers that misbehave: what the user is shown, what the
// servers saw, and whether the next poll recovers.

#include "ClientFixture.h"
#include "Keychain.h"
#include "Localization.h"
#include "LoopbackServer.h"
#include "PanelContent.h"

#include <fstream>
#include <gmock/gmock.h>
#include <iostream>

namespace larchwell::testing {
namespace {

using quotaservice::Misbehaviour;
using quotaservice::QuotaService;
using ::testing::HasSubstr;
using ::testing::Not;
using Kind = QuotaError::Kind;
using Mode = Misbehaviour::Mode;
using namespace std::chrono_literals;

constexpr std::size_t mebibyte = std::size_t{1} << 20;
// What one answer may grow the process by: the body and header limits, and curl's buffers.
constexpr long allowedPeakGrowthKiB = 32 * 1024;
#ifdef __SANITIZE_ADDRESS__
// ASan's quarantine keeps freed blocks resident, so the peak tells nothing of one answer.
constexpr bool peakTellsTheAnswersCost = false;
#else
constexpr bool peakTellsTheAnswersCost = true;
#endif

// The most resident memory the process has had (VmHWM).
long peakMemoryKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmHWM:"))
            return std::stol(line.substr(line.find(':') + 1));
    return -1;
}

Misbehaviour fault(Mode mode, int status = 500) {
    Misbehaviour result;
    result.mode = mode;
    result.status = status;
    return result;
}

CurlHttpSession::Options stallingAfter(std::chrono::seconds stall) {
    CurlHttpSession::Options options;
    options.stallTimeout = stall;
    return options;
}

CurlHttpSession::Options connectingWithin(std::chrono::milliseconds connect) {
    CurlHttpSession::Options options;
    options.connectTimeout = connect;
    return options;
}

// One way of misbehaving and what it must come to.
struct Row {
    const char* name;
    bool https = false; // the client reaches the front server over TLS
    std::function<void()> misbehave;
    Kind kind;
    std::string detail{};        // part of the failure's detail (network, decode)
    std::int64_t statusCode = 0; // http
    long serviceRequests = 0;    // /quota requests the reference services saw
    long frontRequests = 0;      // request heads the scripted front server read
    bool connectionEnds = false; // the client hangs up on a server that would go on forever
    CurlHttpSession::Options options{};
    std::optional<double> timeoutCap{}; // shortens the program's 60-second request limit
};

// The client talks to `front`, which relays to a reference service unless a row scripts it.
class HostileServerTest : public ClientTest {
  protected:
    static void SetUpTestSuite() {
        ClientTest::SetUpTestSuite();
        std::ofstream bundle(dir() / "both-cas.pem");
        for (const std::string& file : {localCert(), otherCert()})
            bundle << std::ifstream(file).rdbuf();
    }
    static std::string trustedCAs() { return (dir() / "both-cas.pem").string(); }

    static QuotaService::Options tlsOptions(const std::string& cert, const std::string& key) {
        auto options = clientServiceOptions();
        options.certFile = cert;
        options.keyFile = key;
        return options;
    }

    void restore(bool https) {
        for (QuotaService* each : {plain.get(), secure.get(), misnamed.get()})
            each->setMisbehaviour(fault(Mode::none));
        front.setBehaviour(LoopbackServer::relay(https ? secure->port() : plain->port()));
    }

    long servedInAll() const { return served(*plain) + served(*secure) + served(*misnamed); }

    // One row with a fresh client: on the password (its first fetch), or on the token that a
    // first, good fetch handed out.
    void run(const Row& row, bool onToken) {
        restore(row.https);
        auto options = row.options;
        options.caFile = trustedCAs();
        connect(front.base(row.https ? "https" : "http"), options, row.timeoutCap);
        QuotaService& good = row.https ? *secure : *plain;
        std::string credentials = std::string("Basic ") + basicCredentials;
        if (onToken) {
            const FetchResult first = fetch();
            ASSERT_TRUE(std::holds_alternative<Quota>(first)) << describe(first);
            ASSERT_TRUE(std::get<Quota>(first).session);
            tokens.push_back(std::get<Quota>(first).session->token);
            credentials = "Bearer " + tokens.back();
            // The misbehaviour must meet the next request, not a kept-alive relay.
            front.cutConnections();
            ASSERT_TRUE(eventually([&] { return front.finished() == front.connections(); }));
        }
        row.misbehave();
        const long servedBefore = servedInAll();
        const std::size_t headsBefore = front.requests().size();
        const long connectionsBefore = front.connections();
        const long tasksBefore = session->tasks();
        const long peakBefore = peakMemoryKiB();

        // (a) what the user sees
        const FetchResult result = fetch();
        const QuotaError* error = failure(result);
        ASSERT_NE(error, nullptr) << "a report came back";
        EXPECT_EQ(error->kind, row.kind) << error->description();
        EXPECT_THAT(error->detail, HasSubstr(row.detail));
        EXPECT_EQ(error->statusCode, row.statusCode);
        const PanelContent panel = renderFailure(*error, Settings::shareHost());
        EXPECT_TRUE(panel.errorLine.visible);
        EXPECT_FALSE(panel.errorLine.text.empty());
        EXPECT_THAT(panel.errorLine.text, Not(HasSubstr("error."))) << "a text, not its key";
        EXPECT_THAT(panel.errorLine.text, HasSubstr(error->detail));
        EXPECT_FALSE(panel.hintLine.visible);
        shown.insert(shown.end(), {error->detail, error->description(), panel.statusDescription,
                                   panel.errorLine.text, panel.hintLine.text});
        EXPECT_LE(session->largestBody(), mebibyte);
        if (peakTellsTheAnswersCost) {
            EXPECT_LE(peakMemoryKiB() - peakBefore, allowedPeakGrowthKiB);
        }

        // (b) what the servers saw: credentials only where the settings point, nowhere else
        EXPECT_EQ(servedInAll() - servedBefore, row.serviceRequests);
        const auto heads = front.requests();
        ASSERT_EQ(heads.size() - headsBefore, static_cast<std::size_t>(row.frontRequests));
        for (std::size_t i = headsBefore; i < heads.size(); ++i)
            EXPECT_THAT(heads[i], HasSubstr("Authorization: " + credentials));
        EXPECT_EQ(session->tasks() - tasksBefore, 1) << "the client retries nothing by itself";
        EXPECT_EQ(elsewhere.connections(), 0);
        if (row.connectionEnds) {
            EXPECT_TRUE(eventually([&] { return front.finished() == front.connections(); }))
                << "the client still holds a connection the server would never end";
        }
        EXPECT_GT(front.connections(), connectionsBefore);

        // (c) the next polls, the server behaving again: the second one on a token
        restore(row.https);
        const FetchResult next = fetch();
        ASSERT_TRUE(std::holds_alternative<Quota>(next)) << describe(next);
        if (std::get<Quota>(next).session)
            tokens.push_back(std::get<Quota>(next).session->token);
        const long bearerBefore = counted(good, "bearer");
        const FetchResult after = fetch();
        EXPECT_TRUE(std::holds_alternative<Quota>(after)) << describe(after);
        EXPECT_EQ(counted(good, "bearer"), bearerBefore + 1);
    }

    std::vector<std::string> shown; // every text a failure put before the user
    std::vector<std::string> tokens;

    std::unique_ptr<QuotaService> plain = startService(clientServiceOptions());
    std::unique_ptr<QuotaService> secure = startService(tlsOptions(localCert(), localKey()));
    std::unique_ptr<QuotaService> misnamed = startService(tlsOptions(otherCert(), otherKey()));
    LoopbackServer front{LoopbackServer::relay(plain->port())};
    // Another host, reachable and willing to answer, that nothing may ever contact.
    LoopbackServer elsewhere{LoopbackServer::respond(200, R"({"user": "elsewhere"})"), "127.0.0.2"};
};

TEST_F(HostileServerTest, EveryMisbehaviourIsShownAndTheNextPollRecovers) {
    ASSERT_TRUE(front.listening());
    ASSERT_TRUE(elsewhere.listening()) << "127.0.0.2 is a loopback address on Linux";
    const std::string deep(100'000, '[');
    const std::vector<Row> rows = {
        {.name = "redirect to another host",
         .misbehave =
             [&] {
                 auto redirect = fault(Mode::redirect);
                 redirect.location = elsewhere.base() + "/quota";
                 plain->setMisbehaviour(redirect);
             },
         .kind = Kind::redirect,
         .serviceRequests = 1},
        {.name = "status 500",
         .misbehave = [&] { plain->setMisbehaviour(fault(Mode::status, 500)); },
         .kind = Kind::http,
         .statusCode = 500,
         .serviceRequests = 1},
        // Without a body: one sent after a 204 is the next test's subject.
        {.name = "status 204",
         .misbehave = [&] { front.setBehaviour(LoopbackServer::respond(204, "")); },
         .kind = Kind::http,
         .statusCode = 204,
         .frontRequests = 1},
        {.name = "status 399",
         .misbehave = [&] { plain->setMisbehaviour(fault(Mode::status, 399)); },
         .kind = Kind::redirect,
         .serviceRequests = 1},
        {.name = "empty body",
         .misbehave = [&] { plain->setMisbehaviour(fault(Mode::empty)); },
         .kind = Kind::emptyResponse,
         .serviceRequests = 1},
        {.name = "truncated JSON",
         .misbehave = [&] { plain->setMisbehaviour(fault(Mode::malformed)); },
         .kind = Kind::decode,
         .detail = "not valid JSON",
         .serviceRequests = 1},
        {.name = "body shorter than its Content-Length",
         .misbehave = [&] { plain->setMisbehaviour(fault(Mode::cut)); },
         .kind = Kind::network,
         .detail = "transfer closed",
         .serviceRequests = 1},
        {.name = "invalid UTF-8 in a string",
         .misbehave =
             [&] {
                 front.setBehaviour(LoopbackServer::respond(200, "{\"user\": \"al\xff"
                                                                 "ce\"}"));
             },
         .kind = Kind::decode,
         .detail = "not valid JSON",
         .frontRequests = 1},
        {.name = "not an object",
         .misbehave = [&] { front.setBehaviour(LoopbackServer::respond(200, R"(["alice"])")); },
         .kind = Kind::decode,
         .detail = "expected an object",
         .frontRequests = 1},
        {.name = "number beyond a double",
         .misbehave =
             [&] {
                 front.setBehaviour(LoopbackServer::respond(200, R"({"space": {"used": 1e999}})"));
             },
         .kind = Kind::decode,
         .detail = "too large",
         .frontRequests = 1},
        {.name = "expiry beyond 64 bits",
         .misbehave =
             [&] {
                 front.setBehaviour(LoopbackServer::respond(
                     200, R"({"session": {"token": "t", "expires_at": 18446744073709551616,)"
                          R"( "ttl_seconds": 60}})"));
             },
         .kind = Kind::decode,
         .detail = "out of range",
         .frontRequests = 1},
        {.name = "100,000 brackets opened",
         .misbehave = [&] { front.setBehaviour(LoopbackServer::respond(200, deep)); },
         .kind = Kind::decode,
         .detail = "not valid JSON",
         .frontRequests = 1},
        {.name = "100,000 brackets opened and closed",
         .misbehave =
             [&] {
                 front.setBehaviour(
                     LoopbackServer::respond(200, deep + std::string(deep.size(), ']')));
             },
         .kind = Kind::decode,
         .detail = "nests deeper",
         .frontRequests = 1},
        {.name = "endless body, fast",
         .misbehave = [&] { front.setBehaviour(LoopbackServer::endless(64 * 1024, 0ms)); },
         .kind = Kind::network,
         .detail = "1 MiB",
         .frontRequests = 1,
         .connectionEnds = true,
         .timeoutCap = 20}, // should the size cap fail, the time limit still ends the row
        {.name = "endless body, dripping",
         .misbehave = [&] { front.setBehaviour(LoopbackServer::endless(1, 50ms)); },
         .kind = Kind::network,
         .detail = "timed out",
         .frontRequests = 1,
         .connectionEnds = true,
         .timeoutCap = 2},
        // curl bounds each header line, not their number: trailers after the last chunk, and
        // informational answers before the real one, could grow the client without end.
        {.name = "trailers without end",
         .misbehave =
             [&] {
                 front.setBehaviour(LoopbackServer::repeating(
                     "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n",
                     "X-Trailer: " + std::string(1000, 't') + "\r\n"));
             },
         .kind = Kind::network,
         .detail = "64 KiB",
         .frontRequests = 1,
         .connectionEnds = true,
         .timeoutCap = 20},
        {.name = "1xx answers without end",
         .misbehave =
             [&] {
                 front.setBehaviour(LoopbackServer::repeating(
                     "",
                     "HTTP/1.1 102 Processing\r\nX-Pad: " + std::string(1000, 'p') + "\r\n\r\n"));
             },
         .kind = Kind::network,
         .detail = "64 KiB",
         .frontRequests = 1,
         .connectionEnds = true,
         .timeoutCap = 20},
        {.name = "accepts and never answers",
         .misbehave = [&] { front.setBehaviour(LoopbackServer::silent()); },
         .kind = Kind::network,
         .detail = "too slow",
         .frontRequests = 1,
         .connectionEnds = true,
         .options = stallingAfter(2s)},
        {.name = "TLS handshake never answered",
         .https = true,
         .misbehave = [&] { front.setBehaviour(LoopbackServer::mute()); },
         .kind = Kind::network,
         .detail = "timeout",
         .connectionEnds = true,
         .options = connectingWithin(1s)},
        {.name = "connection reset mid-body",
         .misbehave = [&] { front.setBehaviour(LoopbackServer::resetMidBody()); },
         .kind = Kind::network,
         .detail = "reset",
         .frontRequests = 1},
        {.name = "closes as soon as it has accepted",
         .misbehave = [&] { front.setBehaviour(LoopbackServer::closeAtOnce()); },
         .kind = Kind::network},
        {.name = "hangs up after the request",
         .misbehave = [&] { front.setBehaviour(LoopbackServer::hangUp()); },
         .kind = Kind::network,
         .detail = "Empty reply",
         .frontRequests = 1},
        {.name = "certificate for another host name",
         .https = true,
         .misbehave = [&] { front.setBehaviour(LoopbackServer::relay(misnamed->port())); },
         .kind = Kind::network,
         .detail = "no alternative certificate subject name"},
    };

    StderrCapture stderrText;
    for (const bool onToken : {false, true})
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.name) +
                         (onToken ? ", on the token" : ", on the password"));
            run(row, onToken);
        }
    client.reset();
    session.reset();

    const std::string written = stderrText.finish();
    std::fputs(written.c_str(), stderr);
    std::vector<std::string> secrets = {password, basicCredentials};
    secrets.insert(secrets.end(), tokens.begin(), tokens.end());
    EXPECT_GE(tokens.size(), rows.size());
    for (const std::string& secret : secrets) {
        ASSERT_GE(secret.size(), 8u);
        EXPECT_THAT(written, Not(HasSubstr(secret)));
        for (const std::string& text : shown)
            EXPECT_THAT(text, Not(HasSubstr(secret)));
    }
}

TEST_F(HostileServerTest, RefusedCredentialsAreNotResentByTimerPolls) {
    Keychain::savePassword(*keychain, "alice", "wrong-pw");
    connect(front.base());

    const FetchResult refused = fetch();
    ASSERT_NE(failure(refused), nullptr);
    EXPECT_EQ(failure(refused)->kind, Kind::unauthorized);
    const PanelContent panel = renderFailure(*failure(refused), Settings::shareHost());
    EXPECT_FALSE(panel.errorLine.text.empty());
    EXPECT_TRUE(panel.hintLine.visible);
    EXPECT_EQ(panel.hintLine.text, L("error.auth_paused"));
    EXPECT_EQ(counted(*plain, "bad"), 1);

    // The timer keeps polling; the service hears nothing of it.
    for (int poll = 0; poll < 5; ++poll) {
        const FetchResult again = fetch();
        ASSERT_NE(failure(again), nullptr);
        EXPECT_EQ(failure(again)->kind, Kind::unauthorized);
    }
    EXPECT_EQ(counted(*plain, "bad"), 1);
    EXPECT_EQ(session->tasks(), 1) << "no request was even built";

    // A refresh by the user tries once, and the pause holds again afterwards.
    EXPECT_EQ(failure(fetch(/*userInitiated=*/true))->kind, Kind::unauthorized);
    EXPECT_EQ(failure(fetch())->kind, Kind::unauthorized);
    EXPECT_EQ(counted(*plain, "bad"), 2);

    // A corrected password is new credentials: the next timer poll sends them.
    Keychain::savePassword(*keychain, "alice", password);
    const FetchResult fixed = fetch();
    EXPECT_TRUE(std::holds_alternative<Quota>(fixed)) << describe(fixed);
    EXPECT_EQ(counted(*plain, "basic"), 1);
}

// A 204 has no body by definition; bytes that follow it stay on the kept-alive connection and
// are read as the next answer's start. libcurl before 8.0 reuses such a connection (later ones
// refuse a connection with input pending), so the next poll may fail; it must never take the
// stray bytes for a report, and the poll after it must work.
TEST_F(HostileServerTest, ABodyAfterA204CostsAtMostOnePoll) {
    auto answered = std::make_shared<std::atomic<int>>(0);
    front.setBehaviour([answered](LoopbackServer::Peer& peer) {
        const std::string report = R"({"user": "alice"})";
        while (peer.readRequest()) {
            if ((*answered)++ > 0) {
                peer.send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(report.size()) +
                          "\r\n\r\n" + report);
                continue;
            }
            peer.send("HTTP/1.1 204 No Content\r\nContent-Length: 12\r\n\r\n");
            std::this_thread::sleep_for(50ms); // after the client has taken the head
            peer.send("misbehaving\n");
        }
    });
    connect(front.base());
    const FetchResult first = fetch();
    ASSERT_NE(failure(first), nullptr);
    EXPECT_EQ(failure(first)->kind, Kind::http);
    std::this_thread::sleep_for(100ms); // the stray bytes have arrived

    const FetchResult next = fetch();
    if (const QuotaError* error = failure(next)) {
        EXPECT_EQ(error->kind, Kind::network) << error->description();
        std::cout << "a body after a 204 spoilt the next poll: " << error->detail << std::endl;
    } else {
        EXPECT_EQ(std::get<Quota>(next).user, "alice");
    }
    const FetchResult after = fetch();
    EXPECT_TRUE(std::holds_alternative<Quota>(after)) << describe(after);
}

// A token no request header can carry, and a user name built to break the panel's title: the
// report shows, its title on one line, and the next poll goes by Basic and works.
TEST_F(HostileServerTest, AReportWithAnUnsendableTokenShowsAndTheNextPollUsesBasic) {
    front.setBehaviour(LoopbackServer::respond(
        200, R"({"user": "alice\r\nmallory\u2028\u202Eevil", "session": {"token": )"
             R"("tok\r\nX-Injected: 1", "expires_at": 0, "ttl_seconds": 3600}})"));
    connect(front.base());
    const FetchResult first = fetch();
    ASSERT_TRUE(std::holds_alternative<Quota>(first)) << describe(first);
    EXPECT_FALSE(std::get<Quota>(first).session) << "no token that cannot travel";
    const std::string heading = renderReport(std::get<Quota>(first), Locale{"en_US"}).heading;
    EXPECT_EQ(heading.find_first_of("\r\n"), std::string::npos) << heading;
    EXPECT_THAT(heading, HasSubstr("\u2068alice mallory evil\u2069"));

    front.setBehaviour(LoopbackServer::relay(plain->port()));
    front.cutConnections();
    ASSERT_TRUE(eventually([&] { return front.finished() == front.connections(); }));
    const long basicBefore = counted(*plain, "basic");
    const FetchResult next = fetch();
    ASSERT_TRUE(std::holds_alternative<Quota>(next)) << describe(next);
    EXPECT_EQ(counted(*plain, "basic"), basicBefore + 1);
    EXPECT_EQ(session->tasks(), 2) << "one request each, none refused by the session";

    const long bearerBefore = counted(*plain, "bearer");
    EXPECT_TRUE(std::holds_alternative<Quota>(fetch()));
    EXPECT_EQ(counted(*plain, "bearer"), bearerBefore + 1) << "the service's sound token is used";
}

// Sets proxy variables for the test's lifetime, and unsets them afterwards.
class ProxyEnvironment {
  public:
    explicit ProxyEnvironment(const std::string& proxy) {
        for (const char* name : names)
            setenv(name, proxy.c_str(), 1);
        unsetenv("no_proxy");
        unsetenv("NO_PROXY");
    }
    ~ProxyEnvironment() {
        for (const char* name : names)
            unsetenv(name);
    }
    ProxyEnvironment(const ProxyEnvironment&) = delete;
    ProxyEnvironment& operator=(const ProxyEnvironment&) = delete;

  private:
    static constexpr const char* names[] = {"http_proxy",  "HTTP_PROXY", "https_proxy",
                                            "HTTPS_PROXY", "all_proxy",  "ALL_PROXY"};
};

TEST_F(HostileServerTest, ALoopbackServiceIsNeverReachedThroughAProxy) {
    // Reads what it is sent and refuses it, as a proxy that will not tunnel.
    LoopbackServer proxy{[](LoopbackServer::Peer& peer) {
        if (peer.readRequest())
            peer.send("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    }};
    ASSERT_TRUE(proxy.listening());
    const ProxyEnvironment environment(proxy.base());
    const int port = front.port();
    struct Case {
        std::string url;
        bool https;
    };
    const Case cases[] = {
        {"http://127.0.0.1:" + std::to_string(port), false},
        {"http://localhost:" + std::to_string(port), false},
        {"HTTP://127.0.0.1:" + std::to_string(port), false},
        {"https://localhost:" + std::to_string(port), true},
        {"https://127.0.0.1:" + std::to_string(port), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        restore(c.https);
        connect(c.url, CurlHttpSession::Options{.caFile = trustedCAs()});
        const FetchResult result = fetch();
        EXPECT_TRUE(std::holds_alternative<Quota>(result)) << describe(result);
    }
    EXPECT_EQ(proxy.connections(), 0);

    // HTTPS to another host goes through the proxy as before: a tunnel asked for, nothing else.
    connect("https://quota.example.test");
    const FetchResult tunnelled = fetch();
    ASSERT_NE(failure(tunnelled), nullptr);
    EXPECT_EQ(failure(tunnelled)->kind, Kind::network);
    const auto heads = proxy.requests();
    ASSERT_EQ(heads.size(), 1u);
    EXPECT_THAT(heads[0], ::testing::StartsWith("CONNECT quota.example.test:443 HTTP/1.1\r\n"));
    EXPECT_THAT(heads[0], Not(HasSubstr("Authorization")));
    EXPECT_THAT(heads[0], Not(HasSubstr(basicCredentials)));
}

// curl sends a request once more by itself when a kept-alive connection dies before the answer.
// A request with a password goes on a connection of its own, so the password travels once;
// bearer polls keep reusing connections.
TEST_F(HostileServerTest, APasswordIsSentOnceWhenAConnectionDiesAfterReadingIt) {
    auto dying = std::make_shared<std::atomic<bool>>(false);
    front.setBehaviour([dying](LoopbackServer::Peer& peer) {
        while (const auto head = peer.readRequest()) {
            if (*dying)
                return; // read, then gone without a word
            const std::string report =
                head->find("Authorization: Basic ") != std::string::npos
                    ? R"({"user": "alice", "session": {"token": "kept-alive-token", "expires_at": 0, "ttl_seconds": 600}})"
                    : R"({"user": "alice"})";
            peer.send("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                      std::to_string(report.size()) + "\r\n\r\n" + report);
        }
    });
    const auto withPassword = [&] {
        const auto heads = front.requests();
        return std::ranges::count_if(heads, [](const std::string& head) {
            return head.find(basicCredentials) != std::string::npos;
        });
    };
    connect(front.base());
    for (int poll = 0; poll < 3; ++poll) {
        const FetchResult result = fetch();
        ASSERT_TRUE(std::holds_alternative<Quota>(result)) << describe(result);
    }
    EXPECT_EQ(withPassword(), 1);
    EXPECT_EQ(front.requests().size(), 3u);
    // The password's connection is closed after its answer; the bearer polls share one.
    EXPECT_EQ(front.connections(), 2) << "the bearer polls reused their connection";

    // The kept-alive connection now dies after reading a request, and so does every new one.
    *dying = true;
    front.setBehaviour(LoopbackServer::hangUp());
    client->resetSession();
    const FetchResult result = fetch();
    ASSERT_NE(failure(result), nullptr);
    EXPECT_EQ(failure(result)->kind, Kind::network);
    EXPECT_EQ(withPassword(), 2) << "the password reached the server once for this fetch";
}

TEST_F(HostileServerTest, PlainHttpToAnotherHostIsRefusedBeforeAnyConnection) {
    for (const char* url : {"http://192.0.2.1", "http://quota.example.org",
                            "http://quota.example.org:8080/quota", "HTTP://10.0.0.1/"}) {
        SCOPED_TRACE(url);
        connect(url);
        const auto keychainCalls = keychain->calls().size();
        std::optional<FetchResult> result;
        client->fetch(false, [&](FetchResult r) { result = std::move(r); });

        ASSERT_TRUE(result) << "refused before fetch returned";
        ASSERT_NE(failure(*result), nullptr);
        EXPECT_EQ(failure(*result)->kind, Kind::insecureURL);
        const PanelContent panel = renderFailure(*failure(*result), Settings::shareHost());
        EXPECT_FALSE(panel.errorLine.text.empty());
        EXPECT_THAT(panel.errorLine.text, Not(HasSubstr(password)));
        EXPECT_FALSE(panel.hintLine.visible);
        EXPECT_EQ(session->tasks(), 0) << "no request, so no socket";
        EXPECT_EQ(keychain->calls().size(), keychainCalls) << "no password even read";
        EXPECT_TRUE(mainQueue->empty());
    }
    // Once the setting is usable again, the same client works.
    Settings::setServerURL(front.base());
    const FetchResult next = fetch();
    EXPECT_TRUE(std::holds_alternative<Quota>(next)) << describe(next);
}

} // namespace
} // namespace larchwell::testing

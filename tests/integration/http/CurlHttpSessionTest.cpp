// The libcurl session against real servers on loopback.

#include "HttpFixture.h"
#include "Localization.h"

#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

namespace larchwell::testing {
namespace {

using quotaservice::Misbehaviour;
using quotaservice::QuotaService;
using ::testing::ElementsAreArray;
using ::testing::Eq;
using ::testing::HasSubstr;
using ::testing::Not;
using Mode = Misbehaviour::Mode;
using Headers = std::vector<std::pair<std::string, std::string>>;

constexpr std::size_t mebibyte = std::size_t{1} << 20;

Misbehaviour fault(Mode mode) {
    Misbehaviour result;
    result.mode = mode;
    return result;
}

Misbehaviour slow(std::chrono::milliseconds delay) {
    Misbehaviour result = fault(Mode::slow);
    result.delay = delay;
    return result;
}

// The headers the service saw on its last /quota request, as (name, value) pairs.
Headers lastHeaders(const QuotaService& service) {
    Headers seen;
    const nlohmann::json stats = service.stats();
    for (const auto& pair : stats["last_headers"])
        seen.emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
    return seen;
}

class CurlHttpSessionTest : public HttpTest {
  protected:
    // The service over HTTPS with the certificate for localhost.
    static QuotaService::Options httpsOptions() {
        auto options = serviceOptions();
        options.certFile = localCert();
        options.keyFile = localKey();
        return options;
    }
};

TEST_F(CurlHttpSessionTest, SendsExactlyTheRequestsHeadersAndReturnsTheAnswer) {
    struct Case {
        const char* name;
        Headers headers;
        long status;
        Headers seen; // Host aside, which HTTP requires
    };
    const Case cases[] = {
        {"accept and authorization",
         {{"Accept", "application/json"}, {"Authorization", basicAlice}},
         200,
         {{"Accept", "application/json"}, {"Authorization", "Basic"}}},
        // No default Accept of curl's; no login from the .netrc in HOME either.
        {"no headers", {}, 401, {}},
    };
    auto service = startService();
    CurlHttpSession session;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TransportAnswer answer = fetch(session, HttpRequest{urlOf(*service), c.headers});

        EXPECT_FALSE(answer.error);
        EXPECT_EQ(answer.httpStatus, c.status);
        ASSERT_TRUE(answer.body);
        if (c.status == 200) {
            const auto report = nlohmann::json::parse(*answer.body);
            EXPECT_EQ(report["user"], "alice");
            EXPECT_FALSE(report["session"]["token"].get<std::string>().empty());
        }
        Headers seen = lastHeaders(*service);
        std::erase_if(seen, [](const auto& header) { return header.first == "Host"; });
        EXPECT_THAT(seen, ElementsAreArray(c.seen));
    }
}

TEST_F(CurlHttpSessionTest, ARedirectComesBackUnfollowed) {
    auto target = startService();
    auto options = serviceOptions();
    options.misbehaviour = fault(Mode::redirect);
    options.misbehaviour.location = urlOf(*target);
    auto service = startService(options);
    CurlHttpSession session;

    const TransportAnswer answer = fetch(session, request(urlOf(*service)));

    EXPECT_FALSE(answer.error);
    EXPECT_EQ(answer.httpStatus, 302);
    EXPECT_EQ(target->stats()["connections"], 0);
}

TEST_F(CurlHttpSessionTest, KeepsStatusAndBodyAsSent) {
    struct Case {
        Mode mode;
        long status;
        std::string body;
    };
    const Case cases[] = {
        {Mode::empty, 200, ""},
        {Mode::malformed, 200, "{\"user\": "},
        {Mode::status, 503, "misbehaving on purpose\n"},
    };
    auto service = startService();
    CurlHttpSession session;
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        Misbehaviour misbehaviour = fault(c.mode);
        misbehaviour.status = 503;
        service->setMisbehaviour(misbehaviour);

        const TransportAnswer answer = fetch(session, request(urlOf(*service)));

        EXPECT_FALSE(answer.error);
        EXPECT_EQ(answer.httpStatus, c.status);
        EXPECT_EQ(answer.body, c.body);
    }
}

TEST_F(CurlHttpSessionTest, VerifiesTheServerAgainstTheTrustStore) {
    struct Case {
        const char* name;
        std::string serverCert, serverKey, trusted;
        std::optional<std::string> failure; // part of curl's text; none: a 200
    };
    const Case cases[] = {
        {"self-signed, system store", localCert(), localKey(), "",
         "SSL certificate problem: self-signed certificate"},
        {"trusted, other host name", otherCert(), otherKey(), otherCert(),
         "no alternative certificate subject name matches target host name '127.0.0.1'"},
        {"trusted", localCert(), localKey(), localCert(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto options = serviceOptions();
        options.certFile = c.serverCert;
        options.keyFile = c.serverKey;
        auto service = startService(options);
        CurlHttpSession session(CurlHttpSession::Options{.caFile = c.trusted});

        const TransportAnswer answer = fetch(session, request(urlOf(*service, true)));

        if (c.failure) {
            ASSERT_TRUE(answer.error);
            EXPECT_FALSE(answer.error->cancelled);
            EXPECT_THAT(answer.error->description, HasSubstr(*c.failure));
            EXPECT_EQ(answer.httpStatus, std::nullopt);
            EXPECT_EQ(counted(*service, "basic"), 0);
        } else {
            EXPECT_FALSE(answer.error);
            EXPECT_EQ(answer.httpStatus, 200);
        }
    }
}

TEST_F(CurlHttpSessionTest, TransportFailuresCarryCurlsText) {
    auto service = startService();
    const std::string port = std::to_string(service->port());
    auto closed = startService();
    const std::string closedPort = std::to_string(closed->port());
    closed.reset();

    struct Case {
        const char* name;
        Mode mode;
        HttpRequest request;
        std::string text; // part of the description
        bool reachesService;
    };
    const Case cases[] = {
        {"cut off mid-body", Mode::cut, request(urlOf(*service)), "transfer closed", true},
        {"nobody listening", Mode::none, request("http://127.0.0.1:" + closedPort + "/quota"),
         "127.0.0.1", false},
        {"credentials in the URL", Mode::none,
         request("http://alice:s3cret@127.0.0.1:" + port + "/quota", ""), "Login denied", false},
        {"line break in a header", Mode::none, request(urlOf(*service), "Basic x\r\nX-Injected: 1"),
         "bad argument", false},
        {"not http", Mode::none, request("ftp://127.0.0.1:" + port + "/quota"), "ftp", false},
    };
    CurlHttpSession session;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service->setMisbehaviour(fault(c.mode));
        const long before = service->stats()["connections"].get<long>();

        const TransportAnswer answer = fetch(session, c.request);

        ASSERT_TRUE(answer.error);
        EXPECT_FALSE(answer.error->cancelled);
        EXPECT_THAT(answer.error->description, HasSubstr(c.text));
        EXPECT_THAT(answer.error->description, Not(HasSubstr("s3cret")));
        EXPECT_EQ(service->stats()["connections"].get<long>() > before, c.reachesService);
    }
}

TEST_F(CurlHttpSessionTest, RefusesBodiesOverOneMebibyte) {
    struct Case {
        std::size_t bytes;
        bool refused;
    };
    const Case cases[] = {{mebibyte, false}, {mebibyte + 1, true}, {2 * mebibyte, true}};
    auto service = startService();
    CurlHttpSession session;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        Misbehaviour large = fault(Mode::large);
        large.bytes = c.bytes;
        service->setMisbehaviour(large);

        const TransportAnswer answer = fetch(session, request(urlOf(*service)));

        ASSERT_TRUE(answer.body);
        EXPECT_LE(answer.body->size(), mebibyte);
        if (c.refused) {
            ASSERT_TRUE(answer.error);
            EXPECT_FALSE(answer.error->cancelled);
            EXPECT_EQ(answer.error->description, L("error.network.body_too_large"));
        } else {
            EXPECT_FALSE(answer.error);
            EXPECT_EQ(answer.body->size(), mebibyte);
        }
    }
}

TEST_F(CurlHttpSessionTest, StalledOrOverlongExchangesTimeOut) {
    struct Case {
        const char* name;
        std::chrono::seconds stall;
        double total;
        std::chrono::milliseconds delay; // before each byte of the body
        const char* text;
    };
    const Case cases[] = {
        {"no progress", std::chrono::seconds(1), 60, std::chrono::seconds(20), "too slow"},
        {"total time", std::chrono::seconds(45), 1, std::chrono::milliseconds(200), "timed out"},
    };
    auto service = startService();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service->setMisbehaviour(slow(c.delay));
        CurlHttpSession::Options options;
        options.stallTimeout = c.stall;
        CurlHttpSession session(options);
        HttpRequest timed = request(urlOf(*service));
        timed.timeoutSeconds = c.total;

        const TransportAnswer answer = fetch(session, timed);

        ASSERT_TRUE(answer.error);
        EXPECT_FALSE(answer.error->cancelled);
        EXPECT_THAT(answer.error->description, HasSubstr(c.text));
    }
}

TEST_F(CurlHttpSessionTest, CancelEndsAnExchangeOnceOnTheSessionsThread) {
    Answers answers;
    auto service = startService();
    service->setMisbehaviour(slow(std::chrono::seconds(1)));
    {
        CurlHttpSession session;
        auto task = session.dataTask(request(urlOf(*service)), answers.completion());
        task->resume();
        ASSERT_TRUE(eventually([&] { return counted(*service, "basic") == 1; }));

        task->cancel();
        ASSERT_TRUE(answers.waitFor(1));
        task->cancel();
        task->resume();
    }
    const auto all = answers.all();
    ASSERT_EQ(all.size(), 1u);
    ASSERT_TRUE(all[0].error);
    EXPECT_TRUE(all[0].error->cancelled);
    EXPECT_NE(answers.threads()[0], std::this_thread::get_id());
    EXPECT_EQ(counted(*service, "basic"), 1);
}

TEST_F(CurlHttpSessionTest, ATaskStartsOnlyWhenResumed) {
    Answers waiting;
    Answers resumed;
    auto service = startService();
    {
        CurlHttpSession session;
        auto idle = session.dataTask(request(urlOf(*service)), waiting.completion());
        session.dataTask(request(urlOf(*service)), resumed.completion())->resume();
        ASSERT_TRUE(resumed.waitFor(1));
        EXPECT_EQ(counted(*service, "basic"), 1);

        // Cancelled before it ever ran: it ends as cancelled and never starts.
        idle->cancel();
        ASSERT_TRUE(waiting.waitFor(1));
        idle->resume();
        EXPECT_TRUE(waiting.all()[0].error && waiting.all()[0].error->cancelled);
    }
    EXPECT_EQ(waiting.all().size(), 1u);
    EXPECT_EQ(resumed.all().size(), 1u);
    EXPECT_EQ(counted(*service, "basic"), 1);
    EXPECT_EQ(waiting.threads()[0], resumed.threads()[0]);
}

TEST_F(CurlHttpSessionTest, InvalidateAndCancelEndsEveryTaskAndRefusesLaterOnes) {
    Answers outstanding;
    Answers later;
    auto service = startService();
    service->setMisbehaviour(slow(std::chrono::seconds(1)));
    {
        CurlHttpSession session;
        auto first = session.dataTask(request(urlOf(*service)), outstanding.completion());
        auto second = session.dataTask(request(urlOf(*service)), outstanding.completion());
        first->resume();
        second->resume();
        ASSERT_TRUE(eventually([&] { return counted(*service, "basic") == 2; }));

        session.invalidateAndCancel();
        ASSERT_TRUE(outstanding.waitFor(2));
        session.dataTask(request(urlOf(*service)), later.completion())->resume();
        ASSERT_TRUE(later.waitFor(1));
    }
    const auto ended = outstanding.all();
    ASSERT_EQ(ended.size(), 2u);
    for (const auto& answer : ended)
        EXPECT_TRUE(answer.error && answer.error->cancelled);
    ASSERT_EQ(later.all().size(), 1u);
    EXPECT_TRUE(later.all()[0].error && later.all()[0].error->cancelled);
    EXPECT_EQ(counted(*service, "basic"), 2);
}

TEST_F(CurlHttpSessionTest, DestructionEndsWhatIsLeftAsCancelled) {
    Answers answers;
    auto service = startService();
    service->setMisbehaviour(slow(std::chrono::seconds(1)));
    auto session = std::make_unique<CurlHttpSession>();
    session->dataTask(request(urlOf(*service)), answers.completion())->resume();
    auto neverResumed = session->dataTask(request(urlOf(*service)), answers.completion());
    ASSERT_TRUE(eventually([&] { return counted(*service, "basic") == 1; }));

    session.reset();

    const auto all = answers.all();
    ASSERT_EQ(all.size(), 2u);
    for (const auto& answer : all)
        EXPECT_TRUE(answer.error && answer.error->cancelled);
    neverResumed->resume();
    neverResumed->cancel();
    EXPECT_EQ(answers.all().size(), 2u);
}

TEST_F(CurlHttpSessionTest, CanBeReleasedFromItsOwnCompletion) {
    auto service = startService();
    auto session = std::make_unique<CurlHttpSession>();
    std::atomic<bool> released = false;
    session
        ->dataTask(request(urlOf(*service)),
                   [&](TransportAnswer) {
                       session.reset();
                       released = true;
                   })
        ->resume();
    EXPECT_TRUE(eventually([&] { return released.load(); }));
}

TEST_F(CurlHttpSessionTest, ReusesTheConnectionAcrossExchanges) {
    auto service = startService(httpsOptions());
    CurlHttpSession session(CurlHttpSession::Options{.caFile = localCert()});

    const TransportAnswer first = fetch(session, request(urlOf(*service, true)));
    ASSERT_EQ(first.httpStatus, 200);
    const auto token = nlohmann::json::parse(*first.body)["session"]["token"].get<std::string>();
    for (int poll = 0; poll < 3; ++poll)
        EXPECT_EQ(fetch(session, request(urlOf(*service, true), "Bearer " + token)).httpStatus,
                  200);

    EXPECT_EQ(counted(*service, "basic"), 1);
    EXPECT_EQ(counted(*service, "bearer"), 3);
    // The password went on a connection of its own, closed after the answer.
    EXPECT_EQ(service->stats()["connections"], 2);
}

TEST_F(CurlHttpSessionTest, ANewConnectionResumesTheTlsSessionOfAnEarlierOne) {
    auto service = startService(httpsOptions());
    CurlHttpSession session(CurlHttpSession::Options{.caFile = localCert()});

    // Each password goes on a connection of its own: the second resumes the first's session.
    for (int fetchNumber = 0; fetchNumber < 2; ++fetchNumber)
        ASSERT_EQ(fetch(session, request(urlOf(*service, true))).httpStatus, 200);

    EXPECT_EQ(service->stats()["connections"], 2);
    EXPECT_EQ(service->stats()["resumed_tls_requests"], 1);
}

// Context switches of the session's thread: each one is a wake-up.
long wakeUpsOfSessionThread() {
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name != "larchwell-http")
            continue;
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);)
            if (line.starts_with("voluntary_ctxt_switches:"))
                return std::stol(line.substr(line.find(':') + 1));
    }
    return -1;
}

TEST_F(CurlHttpSessionTest, AnIdleSessionSleeps) {
    auto service = startService();
    CurlHttpSession session;
    ASSERT_EQ(fetch(session, request(urlOf(*service))).httpStatus, 200);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    const long before = wakeUpsOfSessionThread();
    std::this_thread::sleep_for(std::chrono::seconds(2));

    ASSERT_GE(before, 0);
    EXPECT_EQ(wakeUpsOfSessionThread(), before);
}

} // namespace
} // namespace larchwell::testing

// The reference quota service: its credentials, tokens, controls and command line.

#include "HttpFixture.h"

#include <gmock/gmock.h>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Checks the quota service from the client's side: a Basic request earns a session token, Bearer
// requests spend it, and the answers' statuses, JSON and counters show what the service made of
// them. All tests but the last start the service through the fixture, with options set beforehand,
// since these are handed over at the start; later changes go through its files or its control
// endpoint. The last test spawns the program itself, learns the port from its output and ends it
// with a signal. It is what needs `environ`, which is passed on to the child.
extern char** environ;

namespace larchwell::testing {
namespace {

using nlohmann::json;
using quotaservice::QuotaService;

// A missing body becomes JSON null and malformed text a discarded value, neither throwing here, so
// a bad answer shows up in the caller's lookup or comparison.
json reportOf(const TransportAnswer& answer) {
    return json::parse(answer.body.value_or("null"), nullptr, false);
}

class QuotaServiceTest : public HttpTest {
  protected:
    // The session token that a Basic request hands out, and the status of a request with it.
    static std::string tokenOf(HttpSession& session, const QuotaService& service) {
        // Converting to a string throws if the answer has no token, so a test ends here instead of
        // going on with an empty one.
        return reportOf(fetch(session, request(urlOf(service))))["session"]["token"];
    }
    static std::optional<long> bearerStatus(HttpSession& session, const QuotaService& service,
                                            const std::string& token) {
        // Without an HTTP status the result is empty, which equals neither 200 nor 401.
        return fetch(session, request(urlOf(service), "Bearer " + token)).httpStatus;
    }
};

TEST_F(QuotaServiceTest, HandsOutTokensThatStandForTheCredentials) {
    auto options = serviceOptions();
    options.tokenLifetime = std::chrono::seconds(600);
    auto service = startService(options);
    CurlHttpSession session;

    const json report = reportOf(fetch(session, request(urlOf(*service))));
    // Read after the answer has come, so the expiry may lie slightly below now + 600; five seconds
    // either way are allowed.
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    ASSERT_TRUE(report["session"].is_object());
    const std::string token = report["session"]["token"];
    EXPECT_EQ(token.size(), 32u);
    EXPECT_EQ(report["session"]["ttl_seconds"], 600);
    EXPECT_NEAR(report["session"]["expires_at"].get<double>(), now + 600, 5);

    const TransportAnswer bearer = fetch(session, request(urlOf(*service), "Bearer " + token));
    EXPECT_EQ(bearer.httpStatus, 200);
    EXPECT_EQ(reportOf(bearer)["user"], "alice");
    EXPECT_FALSE(reportOf(bearer).contains("session"));

    // The made-up token has the 32 characters of a real one, so its length does not give it away.
    for (const std::string refused :
         {"Bearer 0123456789abcdef0123456789abcdef", "Basic YWxpY2U6d3Jvbmc=" /* alice:wrong */,
          "Basic !!!!", "Digest x"})
        EXPECT_EQ(fetch(session, request(urlOf(*service), refused)).httpStatus, 401) << refused;

    EXPECT_EQ(counted(*service, "basic"), 1);
    EXPECT_EQ(counted(*service, "bearer"), 1);
    // All four refused headers land here whatever their scheme: the wrong password does not raise
    // "basic", nor the unknown token "bearer".
    EXPECT_EQ(counted(*service, "bad"), 4);
}

TEST_F(QuotaServiceTest, RefusesATokenOnceItHasExpired) {
    auto options = serviceOptions();
    options.tokenLifetime = std::chrono::seconds(1);
    auto service = startService(options);
    CurlHttpSession session;
    const std::string token = tokenOf(session, *service);

    // The same token is tried again until its one second has passed; earlier tries may still be
    // accepted.
    EXPECT_TRUE(eventually([&] { return bearerStatus(session, *service, token) == 401; }));
}

TEST_F(QuotaServiceTest, TokenSettings) {
    struct Case {
        const char* name;
        bool issueTokens;
        std::chrono::seconds lifetime;
        json session;
    };
    // A lifetime of 0 still yields a session, with both times 0; with tokens off, the expected
    // session is JSON null.
    const Case cases[] = {
        {"no expiry", true, std::chrono::seconds(0), {{"expires_at", 0}, {"ttl_seconds", 0}}},
        {"no tokens", false, std::chrono::seconds(60), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto options = serviceOptions();
        options.issueTokens = c.issueTokens;
        options.tokenLifetime = c.lifetime;
        auto service = startService(options);
        CurlHttpSession session;

        // An absent session reads as null, which matches the "no tokens" case. The token differs
        // from run to run, so it is taken out before comparing.
        json session_ = reportOf(fetch(session, request(urlOf(*service)))).value("session", json());
        if (session_.is_object())
            session_.erase("token");
        EXPECT_EQ(session_, c.session);
    }
}

TEST_F(QuotaServiceTest, ReadsUsersAndReportsAfreshOnEveryRequest) {
    write("live/users.json", R"({"bob": {"password": "pw", "report": "bob.json"}})");
    write("live/bob.json", R"({"user": "bob", "space": {"used": 1}})");
    auto options = serviceOptions();
    options.usersFile = dir() / "live/users.json";
    auto service = startService(options);
    CurlHttpSession session;
    // Every request here sends the password itself, so no token can carry an earlier sign-in past
    // the change of users.json.
    const std::string bob = "Basic Ym9iOnB3"; // bob:pw

    EXPECT_EQ(reportOf(fetch(session, request(urlOf(*service), bob)))["space"]["used"], 1);
    write("live/bob.json", R"({"user": "bob", "space": {"used": 2}})");
    EXPECT_EQ(reportOf(fetch(session, request(urlOf(*service), bob)))["space"]["used"], 2);
    write("live/users.json", R"({"bob": {"password": "new", "report": "bob.json"}})");
    EXPECT_EQ(fetch(session, request(urlOf(*service), bob)).httpStatus, 401);
}

TEST_F(QuotaServiceTest, ControlEndpointSetsTheMisbehaviour) {
    auto service = startService();
    httplib::Client control("127.0.0.1", service->port());
    CurlHttpSession session;

    auto set =
        control.Post("/_control", R"({"mode": "status", "status": 418})", "application/json");
    ASSERT_TRUE(set);
    EXPECT_EQ(set->status, 200);
    EXPECT_EQ(fetch(session, request(urlOf(*service))).httpStatus, 418);

    // Broken JSON, an unknown mode and an impossible status; the 418 afterwards shows that a
    // refused setting leaves the previous one in force.
    for (const char* unusable :
         {"{", R"({"mode": "sideways"})", R"({"mode": "status", "status": 7})"}) {
        auto refused = control.Post("/_control", unusable, "application/json");
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->status, 400) << unusable;
    }
    EXPECT_EQ(fetch(session, request(urlOf(*service))).httpStatus, 418);

    ASSERT_TRUE(control.Post("/_control", R"({"mode": "none"})", "application/json"));
    EXPECT_EQ(fetch(session, request(urlOf(*service))).httpStatus, 200);
}

// An idle connection is kept as long as asked, then closed: what the whole program's polls on a
// kept connection need, user refreshes being at least two seconds apart.
TEST_F(QuotaServiceTest, KeepsAnIdleConnectionForTheKeepAliveTime) {
    auto options = serviceOptions();
    options.keepAlive = std::chrono::seconds(4);
    auto service = startService(options);
    CurlHttpSession session;
    // The Basic request goes on a connection of its own; the token's polls share one.
    const std::string token = tokenOf(session, *service);

    ASSERT_EQ(bearerStatus(session, *service, token), 200);
    // 2.5 s idle is within the 4 s, so the count stays at two: the Basic request's connection and
    // the polls' one.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    ASSERT_EQ(bearerStatus(session, *service, token), 200);
    EXPECT_EQ(service->stats()["connections"], 2);
    // Idle time counts anew from the last poll: 5.5 s exceeds 4 s, so the next poll needs a third
    // connection. Both sleeps keep 1.5 s from the limit.
    std::this_thread::sleep_for(std::chrono::milliseconds(5500));
    ASSERT_EQ(bearerStatus(session, *service, token), 200);
    EXPECT_EQ(service->stats()["connections"], 3);
}

// The program as the end-to-end tests run it: started, read, stopped.
TEST_F(QuotaServiceTest, ProgramPrintsItsPortAndStopsOnSigterm) {
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string program = std::string(LARCHWELL_BIN_DIR) + "/larchwell-quota-service";
    const std::string users = (dir() / "users.json").string();
    // Port 0 lets the system pick a free port, which is why the printed line must be read. The
    // array borrows the strings above, which must outlive the spawn.
    const char* argv[] = {program.c_str(), "--users", users.c_str(), "--port", "0",
                          "--mode",        "status",  "--status",    "503",    nullptr};
    pid_t pid = 0;
    ASSERT_EQ(
        posix_spawn(&pid, program.c_str(), &actions, nullptr, const_cast<char**>(argv), environ),
        0);
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's write end closed, only the child holds one: if it dies early, read returns
    // 0 and the loop ends instead of waiting out the poll.
    close(out[1]);

    std::string line;
    // Read byte by byte to stop right at the newline; the time limit applies to each byte, not to
    // the whole line.
    pollfd readable{out[0], POLLIN, 0};
    while (!line.ends_with('\n') &&
           poll(&readable, 1, static_cast<int>(patience.count() * 1000)) == 1) {
        char c = 0;
        if (read(out[0], &c, 1) != 1)
            break;
        line += c;
    }
    close(out[0]);
    ASSERT_TRUE(line.starts_with("listening on ")) << line;
    // The prefix has 13 characters and the newline is one more: "listening on 8080\n" has 18, so
    // 18 - 14 = 4 are taken, "8080".
    const std::string url = "http://127.0.0.1:" + line.substr(13, line.size() - 14) + "/quota";
    {
        // The 503 shows that --mode and --status took effect. The block ends the session before
        // the signal is sent.
        CurlHttpSession session;
        EXPECT_EQ(fetch(session, request(url)).httpStatus, 503);
    }

    kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // An unhandled SIGTERM would end the process by signal and fail WIFEXITED, so this needs the
    // program to catch it and exit with 0.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

} // namespace
} // namespace larchwell::testing

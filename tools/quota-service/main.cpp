// larchwell-quota-service: a reference quota service, for tests and for trying the program.
//
//   larchwell-quota-service --users users.json [--port 0] [--cert cert.pem --key key.pem]
//
// users.json maps user names to a password and a report file (relative to users.json):
//   {"alice": {"password": "secret", "report": "alice.json"}}
// Both files are read afresh on every request, so figures can be edited while it runs.
//
// Routes:
//   GET  /quota     Basic credentials answer the user's report plus a new session block
//                   {"token", "expires_at", "ttl_seconds"}; the token then works as a Bearer
//                   credential until it expires. Missing, wrong or expired credentials: 401.
//   GET  /_stats    {"connections", "resumed_tls_requests", "requests": {route: {basic,
//                   bearer, none, bad}}, "last_headers"} (the Authorization value cut to its
//                   scheme).
//   POST /_control  from loopback only: {"mode": "slow", "delay_ms": 500} and the like sets how
//                   an authenticated /quota is answered (modes as for --mode below).
//
// It prints "listening on <port>" once it accepts connections, and nothing else: no password or
// token is ever printed (only --token-log, a test aid, writes tokens, to the file it names).
// SIGINT or SIGTERM stops it.

#include "QuotaService.h"

#include <charconv>
#include <cstdio>
#include <iostream>
#include <optional>
#include <pthread.h>
#include <signal.h>
#include <string>
#include <string_view>

namespace {

constexpr const char* usage = R"(usage: larchwell-quota-service --users FILE [options]

  --users FILE        users and their report files (JSON, see the top of main.cpp)
  --bind ADDRESS      address to listen on (default 127.0.0.1)
  --port N            port to listen on; 0 picks a free one (default 0)
  --cert FILE         certificate chain (PEM); with --key, serves HTTPS
  --key FILE          private key (PEM)
  --token-ttl SECONDS lifetime of the session tokens handed out (default 3600; 0: no expiry)
  --no-tokens         hand out no session tokens
  --keep-alive SECONDS how long an idle connection stays open (default 1)
  --token-log FILE    append every token handed out to FILE, one a line (a test aid, so that
                      a test can search a client's output for them; off unless given)
  --mode MODE         how /quota answers: none, redirect, status, empty, malformed,
                      slow, cut, large (default none)
  --location URL      redirect: the Location header (default /moved)
  --status N          status: the status code (default 500)
  --delay-ms N        slow: the pause before each byte of the body (default 1000)
  --bytes N           large: the length of the padded body (default 2097152)
  --help              this text
)";

template <typename Number> std::optional<Number> numberFrom(std::string_view text) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

enum class Applied { usable, unusable, unknown };

// One option with its value, applied to `options`.
Applied apply(larchwell::quotaservice::QuotaService::Options& options, std::string_view flag,
              const std::string& value) {
    using namespace larchwell::quotaservice;
    bool usable = true;
    if (flag == "--users") {
        options.usersFile = value;
    } else if (flag == "--bind") {
        options.bind = value;
    } else if (flag == "--port") {
        const auto port = numberFrom<int>(value);
        usable = port && *port >= 0 && *port <= 65535;
        options.port = port.value_or(0);
    } else if (flag == "--cert") {
        options.certFile = value;
    } else if (flag == "--key") {
        options.keyFile = value;
    } else if (flag == "--token-ttl") {
        const auto seconds = numberFrom<long>(value);
        usable = seconds && *seconds >= 0;
        options.tokenLifetime = std::chrono::seconds(seconds.value_or(0));
    } else if (flag == "--keep-alive") {
        const auto seconds = numberFrom<long>(value);
        usable = seconds && *seconds >= 1;
        options.keepAlive = std::chrono::seconds(seconds.value_or(1));
    } else if (flag == "--token-log") {
        options.tokenLog = value;
    } else if (flag == "--mode") {
        const auto mode = modeNamed(value);
        usable = mode.has_value();
        options.misbehaviour.mode = mode.value_or(Misbehaviour::Mode::none);
    } else if (flag == "--location") {
        options.misbehaviour.location = value;
    } else if (flag == "--status") {
        const auto status = numberFrom<int>(value);
        usable = status && *status >= 100 && *status <= 999;
        options.misbehaviour.status = status.value_or(500);
    } else if (flag == "--delay-ms") {
        const auto delay = numberFrom<unsigned>(value);
        usable = delay.has_value();
        options.misbehaviour.delay = std::chrono::milliseconds(delay.value_or(0));
    } else if (flag == "--bytes") {
        const auto bytes = numberFrom<std::size_t>(value);
        usable = bytes.has_value();
        options.misbehaviour.bytes = bytes.value_or(0);
    } else {
        return Applied::unknown;
    }
    return usable ? Applied::usable : Applied::unusable;
}

// The options of the command line; none (after saying why) when they are unusable.
std::optional<larchwell::quotaservice::QuotaService::Options> parse(int argc, char** argv) {
    using namespace larchwell::quotaservice;
    QuotaService::Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view flag = argv[i];
        if (flag == "--help") {
            std::cout << usage;
            std::exit(0);
        }
        if (flag == "--no-tokens") {
            options.issueTokens = false;
            continue;
        }
        // Read ahead: an unknown option is named as such even when nothing follows it.
        const bool hasValue = i + 1 < argc;
        const std::string value = hasValue ? argv[i + 1] : "";
        const Applied applied = apply(options, flag, value);
        if (applied == Applied::unknown) {
            std::cerr << "unknown option " << flag << "\n" << usage;
            return std::nullopt;
        }
        if (!hasValue) {
            std::cerr << "missing value after " << flag << "\n" << usage;
            return std::nullopt;
        }
        ++i;
        if (applied == Applied::unusable) {
            std::cerr << "unusable value for " << flag << "\n";
            return std::nullopt;
        }
    }
    if (options.usersFile.empty()) {
        std::cerr << usage;
        return std::nullopt;
    }
    return options;
}

} // namespace

int main(int argc, char** argv) {
    auto options = parse(argc, argv);
    if (!options)
        return 2;

    // A client that goes away mid-answer must not end the service.
    signal(SIGPIPE, SIG_IGN);
    // Blocked before any thread starts, so that only sigwait below receives them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    larchwell::quotaservice::QuotaService service(std::move(*options));
    if (!service.start()) {
        std::cerr << "cannot listen (address in use, or unusable certificate or key)\n";
        return 1;
    }
    std::cout << "listening on " << service.port() << std::endl;

    int received = 0;
    sigwait(&stopSignals, &received);
    service.stop();
    return 0;
}

#pragma once
// A reference quota service for tests and trials: GET /quota with Basic or Bearer credentials,
// counters on GET /_stats, faults on demand through POST /_control. Runs on threads of its own.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace larchwell::quotaservice {

// How an authenticated GET /quota is answered: normally, or with a fault a client must survive.
struct Misbehaviour {
    enum class Mode {
        none,
        redirect,  // 302 to `location`
        status,    // `status`, with a short text body
        empty,     // 200 with an empty body
        malformed, // 200 with a body that is not JSON
        slow,      // the report, each byte after a pause of `delay`
        cut,       // the report's Content-Length, half of its bytes, then the connection closes
        large,     // the report padded with blanks to `bytes` (still valid JSON)
    };
    Mode mode = Mode::none;
    std::string location;
    int status = 500;
    std::chrono::milliseconds delay{1000};
    std::size_t bytes = std::size_t{2} << 20;
};

// The mode of a name as /_control and the command line spell it ("none", "redirect", ...).
std::optional<Misbehaviour::Mode> modeNamed(std::string_view name);
// A misbehaviour from {"mode": ..., "location", "status", "delay_ms", "bytes"}; none when unusable.
std::optional<Misbehaviour> misbehaviourFrom(const nlohmann::json& document);

class QuotaService {
  public:
    struct Options {
        std::string bind = "127.0.0.1";
        int port = 0; // 0: any free port
        // Both given: HTTPS with this certificate chain and key.
        std::filesystem::path certFile;
        std::filesystem::path keyFile;
        // {"alice": {"password": "...", "report": "alice.json"}}; report paths are relative to
        // the users file. Both files are read afresh on every request.
        std::filesystem::path usersFile;
        bool issueTokens = true;
        std::chrono::seconds tokenLifetime{3600}; // 0: tokens that never expire
        // How long an idle connection stays open; it also holds up stop() for this long.
        std::chrono::seconds keepAlive{1};
        // A test aid, off when empty: every token handed out is appended to this file, one a
        // line, so that a test can search a client's output and files for it.
        std::filesystem::path tokenLog;
        Misbehaviour misbehaviour;
    };

    explicit QuotaService(Options options);
    // Stops serving; waits for the requests in progress.
    ~QuotaService();
    QuotaService(const QuotaService&) = delete;
    QuotaService& operator=(const QuotaService&) = delete;

    // Binds and serves on threads of its own; false when the address or certificate is unusable.
    bool start();
    int port() const;
    void stop();

    void setMisbehaviour(Misbehaviour misbehaviour);
    // {"connections": accepted TCP connections,
    //  "resumed_tls_requests": /quota requests on a TLS session resumed from another connection,
    //  "requests": {route: {"basic": n, "bearer": n, "none": n, "bad": n}},
    //  "last_headers": {name: value} of the last /quota request, Authorization cut to its scheme}
    nlohmann::json stats() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace larchwell::quotaservice

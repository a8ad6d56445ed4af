/*
 * Runs an HTTP or HTTPS server on its own thread that answers quota requests from report files and
 * can be told to answer wrongly. A /quota request is identified by Basic credentials or an issued
 * token, its report is loaded, and misbehave() sends it in the way the current fault asks.
 * /_control replaces that fault and /_stats returns the counts. Handlers run on several threads,
 * so the fault, tokens, counts and last headers share one mutex, while the connection counters are
 * atomic.
 */
#include "QuotaService.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <httplib.h>
#include <iterator>
#include <limits>
#include <map>
#include <mutex>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <random>
#include <thread>

namespace larchwell::quotaservice {

namespace {

using nlohmann::json;

// The names a control document may use for its mode. The array size is written out, so a new entry
// needs a larger number.
constexpr std::array<std::pair<std::string_view, Misbehaviour::Mode>, 8> modeNames{{
    {"none", Misbehaviour::Mode::none},
    {"redirect", Misbehaviour::Mode::redirect},
    {"status", Misbehaviour::Mode::status},
    {"empty", Misbehaviour::Mode::empty},
    {"malformed", Misbehaviour::Mode::malformed},
    {"slow", Misbehaviour::Mode::slow},
    {"cut", Misbehaviour::Mode::cut},
    {"large", Misbehaviour::Mode::large},
}};

// The constructor zeroes the counts of these routes. A route passed to count() must be in this
// list, or its count would be null and reading it as a number would throw.
constexpr std::array<const char*, 3> routes{"/quota", "/_stats", "/_control"};

// `none` means no Authorization header at all; `bad` covers everything sent but not accepted, from
// an unknown scheme to an expired token.
enum class Credential { none, basic, bearer, bad };

// These names are the keys of the counts in the statistics, so changing one changes what /_stats
// returns.
const char* nameOf(Credential kind) {
    switch (kind) {
    case Credential::none:
        return "none";
    case Credential::basic:
        return "basic";
    case Credential::bearer:
        return "bearer";
    case Credential::bad:
        break;
    }
    return "bad";
}

// `user` is filled only for basic and bearer; a refused caller's name is not kept.
struct Caller {
    Credential kind = Credential::none;
    std::string user;
};

struct Token {
    std::string user;
    std::int64_t expiresAt = 0; // seconds since 1970; 0: never
};

std::int64_t secondsSinceEpoch() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

std::optional<std::string> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Gives nothing for text that is not valid Base64. Four characters make three bytes, less the
// padding: "YTo=" decodes to 3 bytes, of which 1 is padding, leaving the two characters "a:".
std::optional<std::string> decodeBase64(std::string_view text) {
    if (text.size() % 4 != 0)
        return std::nullopt;
    std::string out(text.size() / 4 * 3, '\0');
    const int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                       reinterpret_cast<const unsigned char*>(text.data()),
                                       static_cast<int>(text.size()));
    if (length < 0)
        return std::nullopt;
    // EVP_DecodeBlock counts the padding as zero bytes.
    const auto padding = text.size() - text.find_last_not_of('=') - 1;
    // Valid Base64 ends in at most two padding characters.
    if (padding > 2)
        return std::nullopt;
    out.resize(static_cast<std::size_t>(length) - padding);
    return out;
}

// Two hex digits for each byte, so 16 bytes give 32 characters.
std::string randomHex(std::size_t bytes) {
    std::random_device random;
    std::string out;
    for (std::size_t i = 0; i < bytes; ++i) {
        // Two digits and the terminating null; the mask below keeps the value within two digits.
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned>(random() & 0xff));
        out += pair;
    }
    return out;
}

// The time CRYPTO_memcmp takes does not depend on where the texts differ. The sizes are compared
// first because it reads the same number of bytes from both.
bool equalSecrets(std::string_view a, std::string_view b) {
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string lowercase(std::string text) {
    // The parameter is unsigned because std::tolower is undefined for negative char values.
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The last form is an IPv4 loopback address as an IPv6 socket reports it.
bool isLoopback(const std::string& address) {
    return address.starts_with("127.") || address == "::1" || address.starts_with("::ffff:127.");
}

// Counts accepted connections: the server hands every accepted socket to its task queue.
class CountingTaskQueue final : public httplib::TaskQueue {
  public:
    // A kept-alive connection holds its worker until it ends, so eight workers serve about eight
    // connections at once and later ones wait.
    explicit CountingTaskQueue(std::atomic<long>& accepted) : accepted_(accepted), pool_(8) {}

    void enqueue(std::function<void()> work) override {
        ++accepted_;
        pool_.enqueue(std::move(work));
    }
    void shutdown() override { pool_.shutdown(); }

  private:
    std::atomic<long>& accepted_;
    httplib::ThreadPool pool_;
};

} // namespace

std::optional<Misbehaviour::Mode> modeNamed(std::string_view name) {
    for (const auto& [text, mode] : modeNames)
        if (text == name)
            return mode;
    return std::nullopt;
}

// Reads a fault from a control document. Only "mode" is required; absent fields keep the defaults
// of Misbehaviour. A wrong type, a missing mode or text that did not parse makes the JSON library
// throw, which ends as nullopt.
std::optional<Misbehaviour> misbehaviourFrom(const json& document) {
    try {
        Misbehaviour result;
        const auto mode = modeNamed(document.at("mode").get<std::string>());
        if (!mode)
            return std::nullopt;
        result.mode = *mode;
        if (document.contains("location"))
            result.location = document.at("location").get<std::string>();
        if (document.contains("status"))
            result.status = document.at("status").get<int>();
        if (document.contains("delay_ms"))
            result.delay = std::chrono::milliseconds(document.at("delay_ms").get<unsigned>());
        if (document.contains("bytes"))
            result.bytes = document.at("bytes").get<std::size_t>();
        // Checked whatever the mode is, so a bad status also refuses a document that would not use
        // it.
        if (result.status < 100 || result.status > 999)
            return std::nullopt;
        return result;
    } catch (const json::exception&) {
        return std::nullopt;
    }
}

struct QuotaService::Impl {
    // `misbehaviour` copies from the member `options`, not from the moved-from `o`. That works
    // because `options` is declared first and so is initialised first.
    explicit Impl(Options o) : options(std::move(o)), misbehaviour(options.misbehaviour) {
        for (const char* route : routes)
            for (auto kind :
                 {Credential::none, Credential::basic, Credential::bearer, Credential::bad})
                requests[route][nameOf(kind)] = 0;
    }

    Options options;
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    std::atomic<bool> listenEnded{false};
    std::atomic<bool> stopping{false};
    std::atomic<long> connections{0};
    // /quota requests that came on a TLS session resumed from an earlier connection.
    std::atomic<long> resumed{0};
    int port = -1;

    // Not recursive: identify(), count(), rememberHeaders(), newSession() and statistics() take it
    // themselves, so none of them may be called while it is held.
    mutable std::mutex mutex; // guards what follows
    Misbehaviour misbehaviour;
    std::map<std::string, Token> tokens;
    json requests = json::object();
    json lastHeaders = json::array();

    // The file is read again on each call, so edits take effect without a restart. With exceptions
    // turned off, bad JSON gives a discarded value, which is not an object.
    std::optional<json> users() const {
        auto text = readFile(options.usersFile);
        if (!text)
            return std::nullopt;
        json document = json::parse(*text, nullptr, false);
        if (!document.is_object())
            return std::nullopt;
        return document;
    }

    // The user's entry of the users file, if there is one with a password.
    std::optional<json> entryOf(const std::string& user) const {
        auto all = users();
        if (!all)
            return std::nullopt;
        auto entry = all->find(user);
        if (entry == all->end() || !entry->is_object() || !entry->contains("password") ||
            !(*entry)["password"].is_string())
            return std::nullopt;
        return *entry;
    }

    // Works out who is calling. A missing header gives `none`; anything that fails a check gives
    // `bad` with no user.
    Caller identify(const httplib::Request& request) {
        if (!request.has_header("Authorization"))
            return {};
        const std::string value = request.get_header_value("Authorization");
        // The scheme ends at the first space and its case does not matter. Without a space the
        // whole value is the scheme and the credential is empty.
        const auto space = value.find(' ');
        const std::string scheme = lowercase(value.substr(0, space));
        const std::string credential = space == std::string::npos ? "" : value.substr(space + 1);

        if (scheme == "basic") {
            const auto decoded = decodeBase64(credential);
            // Split at the first colon, so a password may itself contain colons: "jdoe:a:b" is
            // user "jdoe" with password "a:b".
            const auto colon = decoded ? decoded->find(':') : std::string::npos;
            if (colon == std::string::npos)
                return {Credential::bad, {}};
            const std::string user = decoded->substr(0, colon);
            const auto entry = entryOf(user);
            if (entry && equalSecrets((*entry)["password"].get<std::string>(),
                                      std::string_view(*decoded).substr(colon + 1)))
                return {Credential::basic, user};
            return {Credential::bad, {}};
        }
        if (scheme == "bearer") {
            std::lock_guard lock(mutex);
            const auto found = tokens.find(credential);
            if (found == tokens.end())
                return {Credential::bad, {}};
            // A token is refused from the very second it expires, and dropped on that first late
            // use.
            if (found->second.expiresAt != 0 && secondsSinceEpoch() >= found->second.expiresAt) {
                tokens.erase(found);
                return {Credential::bad, {}};
            }
            return {Credential::bearer, found->second.user};
        }
        return {Credential::bad, {}};
    }

    // The reads and the write need the lock together, or two requests at once could count as one.
    void count(const char* route, Credential kind) {
        std::lock_guard lock(mutex);
        requests[route][nameOf(kind)] = requests[route][nameOf(kind)].get<long>() + 1;
    }

    // Keeps the headers of the latest /quota request as name and value pairs, replacing the
    // earlier ones.
    void rememberHeaders(const httplib::Request& request) {
        json seen = json::array();
        for (const auto& [name, value] : request.headers) {
            // Added by the server itself, not sent by the client.
            if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" ||
                name == "LOCAL_PORT")
                continue;
            const bool secret = lowercase(name) == "authorization";
            // Of the credentials only the scheme is kept, such as "Basic", because /_stats hands
            // this list out.
            seen.push_back({name, secret ? value.substr(0, value.find(' ')) : value});
        }
        std::lock_guard lock(mutex);
        lastHeaders = std::move(seen);
    }

    // Issues a token for the user and returns the session block for the report. With a lifetime of
    // 300 at second 1000 it expires at 1300; a lifetime of 0 gives an expiry of 0, meaning never.
    json newSession(const std::string& user) {
        const std::int64_t lifetime = options.tokenLifetime.count();
        const std::int64_t now = secondsSinceEpoch();
        const std::int64_t expiresAt = lifetime > 0 ? now + lifetime : 0;
        std::string token = randomHex(16);
        std::lock_guard lock(mutex);
        // Tokens that are never used again would otherwise stay in the map after expiring, so each
        // new session clears them out.
        std::erase_if(tokens, [now](const auto& item) {
            return item.second.expiresAt != 0 && now >= item.second.expiresAt;
        });
        tokens[token] = {user, expiresAt};
        if (!options.tokenLog.empty())
            std::ofstream(options.tokenLog, std::ios::app) << token << '\n';
        return {{"token", token}, {"expires_at", expiresAt}, {"ttl_seconds", lifetime}};
    }

    // The user's report as written in its file, with a new session block after Basic credentials.
    std::optional<std::string> reportFor(const Caller& caller) {
        // A token outlives changes to the users file: if its user has since been removed, there is
        // no report and the answer is 500.
        const auto entry = entryOf(caller.user);
        if (!entry || !entry->contains("report") || !(*entry)["report"].is_string())
            return std::nullopt;
        // The report's path is taken relative to the folder of the users file.
        const auto path = options.usersFile.parent_path() / (*entry)["report"].get<std::string>();
        auto text = readFile(path);
        // A bearer caller gets the file's text untouched and no new session, so using a token does
        // not renew it.
        if (!text || caller.kind != Credential::basic || !options.issueTokens)
            return text;
        json report = json::parse(*text, nullptr, false);
        // A report that is not a JSON object has no place for a session and goes out as it is.
        if (!report.is_object())
            return text;
        report["session"] = newSession(caller.user);
        return report.dump();
    }

    // Sleeps `delay` in short steps; false once the service is stopping.
    bool pause(std::chrono::milliseconds delay) const {
        const auto end = std::chrono::steady_clock::now() + delay;
        // Steps of at most 20 ms let a long delay notice stop() soon after it is called.
        while (!stopping && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
                end - std::chrono::steady_clock::now(), std::chrono::milliseconds(20)));
        return !stopping;
    }

    // Requests are counted and their headers kept before any refusal, so 401 and 500 answers show
    // in the statistics too. The fault applies only once the caller is accepted and the report is
    // loaded.
    void answerQuota(const httplib::Request& request, httplib::Response& response) {
        const Caller caller = identify(request);
        count("/quota", caller.kind);
        if (request.ssl && SSL_session_reused(request.ssl))
            ++resumed;
        rememberHeaders(request);
        if (caller.kind == Credential::none || caller.kind == Credential::bad) {
            response.status = 401;
            response.set_header("WWW-Authenticate", "Basic realm=\"quota\"");
            return;
        }
        auto report = reportFor(caller);
        if (!report) {
            response.status = 500;
            return;
        }
        Misbehaviour fault;
        {
            std::lock_guard lock(mutex);
            // Copied under the lock, so a change through /_control cannot alter an answer halfway;
            // it applies to later ones.
            fault = misbehaviour;
        }
        misbehave(fault, std::move(*report), response);
    }

    void misbehave(const Misbehaviour& fault, std::string report, httplib::Response& response) {
        response.status = 200;
        // The content providers below run after this method has returned, so they share ownership
        // of the report instead of referring to a local.
        auto body = std::make_shared<const std::string>(std::move(report));
        const char* type = "application/json";
        switch (fault.mode) {
        case Misbehaviour::Mode::none:
            response.set_content(*body, type);
            return;
        case Misbehaviour::Mode::redirect:
            // The default target is not a registered route, so a client that follows it gets a
            // 404.
            response.set_redirect(fault.location.empty() ? "/moved" : fault.location, 302);
            return;
        case Misbehaviour::Mode::status:
            response.status = fault.status;
            response.set_content("misbehaving on purpose\n", "text/plain");
            return;
        case Misbehaviour::Mode::empty:
            response.set_content("", type);
            return;
        case Misbehaviour::Mode::malformed:
            response.set_content("{\"user\": ", type);
            return;
        case Misbehaviour::Mode::slow:
            response.set_content_provider(
                body->size(), type,
                [this, body, delay = fault.delay](std::size_t offset, std::size_t,
                                                  httplib::DataSink& sink) {
                    // One byte after each delay: a 100-byte report at 50 ms takes about 5 seconds.
                    // Once the service is stopping, pause() returns false and the answer ends.
                    return pause(delay) && sink.write(body->data() + offset, 1);
                });
            return;
        case Misbehaviour::Mode::cut:
            response.set_content_provider(
                body->size(), type,
                [body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                    // The announced length is the full size, but only half is sent. Of 11 bytes
                    // the first call sends 5; the next starts at offset 5 and returns false.
                    const std::size_t half = body->size() / 2;
                    // Returning false makes the server close the connection mid-body.
                    return offset < half && sink.write(body->data() + offset, half - offset);
                });
            return;
        case Misbehaviour::Mode::large:
            response.set_content_provider(
                std::max(fault.bytes, body->size()), type,
                [this, body, blanks = std::string(64 * 1024, ' ')](
                    std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                    if (stopping)
                        return false;
                    if (offset < body->size())
                        return sink.write(body->data() + offset,
                                          std::min(length, body->size() - offset));
                    return sink.write(blanks.data(), std::min(length, blanks.size()));
                });
            return;
        }
    }

    void answerStats(const httplib::Request& request, httplib::Response& response) {
        // Counted before the statistics are gathered, so the answer includes this very request.
        count("/_stats", identify(request).kind);
        response.set_content(statistics().dump(), "application/json");
    }

    // Replaces the fault for later requests and echoes the accepted document. Credentials are only
    // counted here; it is the caller's address that decides, and refused requests count as well.
    void answerControl(const httplib::Request& request, httplib::Response& response) {
        count("/_control", identify(request).kind);
        if (!isLoopback(request.remote_addr)) {
            response.status = 403;
            return;
        }
        const auto fault = misbehaviourFrom(json::parse(request.body, nullptr, false));
        if (!fault) {
            response.status = 400;
            response.set_content("expected {\"mode\": ...}\n", "text/plain");
            return;
        }
        {
            std::lock_guard lock(mutex);
            misbehaviour = *fault;
        }
        response.set_content(request.body, "application/json");
    }

    json statistics() const {
        std::lock_guard lock(mutex);
        // The two atomics are raised without the lock, so they may already include a request that
        // `requests` does not show yet.
        return {{"connections", connections.load()},
                {"resumed_tls_requests", resumed.load()},
                {"requests", requests},
                {"last_headers", lastHeaders}};
    }
};

QuotaService::QuotaService(Options options) : impl_(std::make_unique<Impl>(std::move(options))) {}

QuotaService::~QuotaService() {
    stop();
}

// Binds, starts the listening thread and returns once the server accepts connections. False means
// it could not be set up. The server object is kept even after stop(), so a second call also
// returns false.
bool QuotaService::start() {
    Impl& d = *impl_;
    if (d.server)
        return false;
    // Naming either file asks for TLS; if the pair cannot be loaded, is_valid() is false below.
    if (!d.options.certFile.empty() || !d.options.keyFile.empty())
        d.server = std::make_unique<httplib::SSLServer>(d.options.certFile.c_str(),
                                                        d.options.keyFile.c_str());
    else
        d.server = std::make_unique<httplib::Server>();
    if (!d.server->is_valid())
        return false;
    // The server takes ownership of the queue. The lambdas here may refer to `d` because it lives
    // on the heap until the destructor has stopped the server.
    d.server->new_task_queue = [&d] { return new CountingTaskQueue(d.connections); };
    d.server->set_keep_alive_timeout(d.options.keepAlive.count());
    // As many requests on one connection as a client sends back to back: the library's
    // default of 5 would hide whether a client keeps its connection (web servers in front of
    // a real service allow hundreds or thousands).
    d.server->set_keep_alive_max_count(std::numeric_limits<int>::max());
    // Head and body leave in separate writes: with Nagle's algorithm every kept-alive answer
    // would wait for the client's delayed acknowledgement, some 40 ms.
    d.server->set_tcp_nodelay(true);
    d.server->Get("/quota", [&d](const auto& rq, auto& rs) { d.answerQuota(rq, rs); });
    d.server->Get("/_stats", [&d](const auto& rq, auto& rs) { d.answerStats(rq, rs); });
    d.server->Post("/_control", [&d](const auto& rq, auto& rs) { d.answerControl(rq, rs); });

    // Port 0 lets the system pick a free port, which port() then reports. When binding fails, the
    // port stays at -1 or the library's error value.
    if (d.options.port == 0)
        d.port = d.server->bind_to_any_port(d.options.bind);
    else if (d.server->bind_to_port(d.options.bind, d.options.port))
        d.port = d.options.port;
    if (d.port <= 0)
        return false;
    d.thread = std::thread([&d] {
        d.server->listen_after_bind();
        // Tells the loop below that listening is over; without it, a server that fails at once
        // would be waited for forever.
        d.listenEnded = true;
    });
    // stop() reaches only a server that is already accepting.
    while (!d.server->is_running() && !d.listenEnded)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return !d.listenEnded;
}

int QuotaService::port() const {
    return impl_->port;
}

// `stopping` is set first so that slow and large answers give up; otherwise the join would wait
// for them to finish. A repeated call, as from the destructor, finds no thread left to join.
void QuotaService::stop() {
    Impl& d = *impl_;
    d.stopping = true;
    if (d.server)
        d.server->stop();
    if (d.thread.joinable())
        d.thread.join();
}

// Does what /_control does, but from the owning program; it may be called while requests are being
// answered.
void QuotaService::setMisbehaviour(Misbehaviour misbehaviour) {
    std::lock_guard lock(impl_->mutex);
    impl_->misbehaviour = std::move(misbehaviour);
}

nlohmann::json QuotaService::stats() const {
    return impl_->statistics();
}

} // namespace larchwell::quotaservice

#include "CurlHttpSession.h"

#include "AsciiText.h"
#include "Localization.h"
#include "SecretText.h"
#include "ServiceURL.h"
#include "ThreadName.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <curl/curl.h>
#include <functional>
#include <limits>
#include <malloc.h>
#include <mutex>
#include <netinet/in.h>
#include <openssl/crypto.h>
#include <optional>
#include <string_view>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>
#include <unordered_map>
#include <utility>
#include <vector>

namespace larchwell {

namespace {

// A report is a few hundred bytes; no server may grow our memory beyond this.
constexpr std::size_t maxBodyBytes = std::size_t{1} << 20;
// Status lines, headers and trailers of one exchange, 1xx answers included: curl bounds each
// line, not their number.
constexpr std::size_t maxHeaderBytes = std::size_t{64} << 10;
// Handles kept for later transfers: polls come one at a time.
constexpr std::size_t maxIdleHandles = 2;
// How long a parsed trust store serves new connections before the bundle is read again, so
// that a certificate added to the system's bundle is trusted within the hour.
constexpr long trustStoreLifetimeSeconds = 3600;

// One exchange. Filled by dataTask(), then touched on the session's thread only.
struct Transfer {
    Transfer(HttpRequest r, HttpSession::Completion c)
        : request(std::move(r)), completion(std::move(c)) {}

    // The request's header values may carry credentials.
    ~Transfer() {
        for (auto& header : request.headers)
            cleanse(header.second);
    }
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    HttpRequest request;
    HttpSession::Completion completion;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string body;
    bool tooLarge = false;
    std::size_t headerBytes = 0;
    bool headersTooLarge = false;
    // Plain HTTP: only a loopback peer may be connected to.
    bool loopbackOnly = false;
    bool refusedPeer = false;
    char errorText[CURL_ERROR_SIZE] = {};
};

// curl_slist_free_all with every line overwritten first: one of them is the Authorization header.
void freeHeaderList(curl_slist* list) {
    for (curl_slist* each = list; each; each = each->next)
        OPENSSL_cleanse(each->data, std::strlen(each->data));
    curl_slist_free_all(list);
}

TransportAnswer cancelledAnswer() {
    return {std::nullopt, std::nullopt, TransportError{true, {}}};
}

TransportAnswer failedAnswer(std::string description) {
    return {std::nullopt, std::nullopt, TransportError{false, std::move(description)}};
}

std::size_t receiveBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const std::size_t length = size * count;
    if (length > maxBodyBytes - transfer.body.size()) {
        transfer.tooLarge = true;
        return 0; // curl ends the exchange with CURLE_WRITE_ERROR
    }
    transfer.body.append(data, length);
    return length;
}

std::size_t receiveHeader(char*, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const std::size_t length = size * count;
    if (length > maxHeaderBytes - transfer.headerBytes) {
        transfer.headersTooLarge = true;
        return 0; // curl ends the exchange with CURLE_WRITE_ERROR
    }
    transfer.headerBytes += length;
    return length;
}

bool isLoopbackAddress(const curl_sockaddr& address) {
    if (address.family == AF_INET && address.addrlen >= sizeof(sockaddr_in)) {
        sockaddr_in in{};
        std::memcpy(&in, &address.addr, sizeof in);
        return (ntohl(in.sin_addr.s_addr) >> 24) == 127;
    }
    if (address.family == AF_INET6 && address.addrlen >= sizeof(sockaddr_in6)) {
        sockaddr_in6 in6{};
        std::memcpy(&in6, &address.addr, sizeof in6);
        return IN6_IS_ADDR_LOOPBACK(&in6.sin6_addr);
    }
    return false;
}

// The one place a connection's socket is made: plain HTTP gets none to a peer that is not a
// loopback address, whatever name led there, so no byte of the request ever leaves the machine.
curl_socket_t openSocket(void* user, curlsocktype, curl_sockaddr* address) {
    auto& transfer = *static_cast<Transfer*>(user);
    if (transfer.loopbackOnly && !isLoopbackAddress(*address)) {
        transfer.refusedPeer = true;
        return CURL_SOCKET_BAD;
    }
    return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

// Credentials of their own (Basic) are never sent on a kept-alive connection: curl sends a
// request again by itself when a reused connection dies before the answer, and the password
// would reach the service twice.
bool carriesPassword(const HttpRequest& request) {
    return std::ranges::any_of(request.headers, [](const auto& header) {
        return equalsIgnoringAsciiCase(header.first, "Authorization") &&
               startsWithIgnoringAsciiCase(header.second, "Basic ");
    });
}

// curl's own memory, overwritten before it is released: curl writes the request, Authorization
// header included, into buffers of its own and frees them as they are.
void releaseCleansed(void* block) {
    if (!block)
        return;
    // glibc's memset, which no compiler drops: curl frees buffers of 16 KiB and more at every
    // exchange, and OPENSSL_cleanse writes them 8 bytes at a time.
    explicit_bzero(block, malloc_usable_size(block));
    std::free(block);
}

void* reallocateCleansed(void* block, std::size_t size) {
    if (!block)
        return std::malloc(size);
    if (size == 0) {
        releaseCleansed(block);
        return nullptr;
    }
    const std::size_t usable = malloc_usable_size(block);
    if (size <= usable)
        return block;
    // A realloc that moves the block would leave the old one as it was.
    void* moved = std::malloc(size);
    if (!moved)
        return nullptr;
    std::memcpy(moved, block, usable);
    releaseCleansed(block);
    return moved;
}

void* allocate(std::size_t size) {
    return std::malloc(size);
}

void* allocateZeroed(std::size_t count, std::size_t size) {
    return std::calloc(count, size);
}

char* duplicate(const char* text) {
    const std::size_t size = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(std::malloc(size));
    if (copy)
        std::memcpy(copy, text, size);
    return copy;
}

// Where curl looks for trusted certificates when told nothing: its hashed directory, in which
// OpenSSL reads only the certificates a handshake needs, and its bundle, which it parses
// whole. How a connection trusts follows from which of them can be read.
enum class Trust { directory, bundle, curlDefaults };

Trust systemTrust() {
    CURL* easy = curl_easy_init();
    if (!easy)
        return Trust::curlDefaults;
    char* directory = nullptr;
    char* bundle = nullptr;
    const bool hasDirectory = curl_easy_getinfo(easy, CURLINFO_CAPATH, &directory) == CURLE_OK &&
                              directory && access(directory, R_OK | X_OK) == 0;
    const bool hasBundle = curl_easy_getinfo(easy, CURLINFO_CAINFO, &bundle) == CURLE_OK &&
                           bundle && access(bundle, R_OK) == 0;
    curl_easy_cleanup(easy);
    return hasDirectory ? Trust::directory : hasBundle ? Trust::bundle : Trust::curlDefaults;
}

// curl sends header lines verbatim: a line break in a value would add headers of its own.
bool isSafeHeaderText(std::string_view text) {
    return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

} // namespace

class CurlHttpSession::Engine {
  public:
    explicit Engine(Options options) : options_(std::move(options)) {
        // The memory functions take effect only if no one in the process set curl up before.
        curl_global_init_mem(CURL_GLOBAL_DEFAULT, &allocate, &releaseCleansed, &reallocateCleansed,
                             &duplicate, &allocateZeroed);
        multi_ = curl_multi_init();
        // A new connection resumes the TLS session of an earlier one: the key exchange and the
        // certificate chain's check are most of its cost. Lookups and connections are shared
        // through the multi handle already. Used on the session's thread only: no locks.
        // Without it (a curl without TLS), connections cost time, not correctness.
        share_ = curl_share_init();
        if (share_ &&
            curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION) != CURLSHE_OK) {
            curl_share_cleanup(share_);
            share_ = nullptr;
        }
        // Commands wake the thread through an eventfd of ours: lighter than curl's own wake-up,
        // a socket pair, which every poll would write to and read from.
        wakeup_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        // Out of memory or descriptors already; without them the loop below could only spin.
        if (!multi_ || wakeup_ < 0)
            std::abort();
        trust_ = options_.caFile.empty() ? systemTrust() : Trust::bundle;
    }

    ~Engine() {
        for (CURL* easy : idle_)
            curl_easy_cleanup(easy);
        curl_multi_cleanup(multi_);
        close(wakeup_);
        if (share_)
            curl_share_cleanup(share_);
        curl_global_cleanup();
    }

    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Runs `command` on the session's thread; dropped once the session has closed.
    void post(std::function<void()> command) {
        queue(std::move(command));
        commandArrived_.notify_one();
        wake();
    }

    // Runs `command` on the session's thread before the next posted command, without waking
    // the thread for it.
    void queue(std::function<void()> command) {
        std::lock_guard lock(mutex_);
        if (!closed_)
            inbox_.push_back(std::move(command));
    }

    void requestStop() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        commandArrived_.notify_one();
        wake();
    }

    void run() {
        nameThisThread("larchwell-http");
        while (!stopRequested()) {
            runQueued();
            int running = 0;
            CURLMcode code = curl_multi_perform(multi_, &running);
            finishCompleted();
            cleanseStackAfterPassword();
            // Sleeps until a socket or one of curl's timers needs us, or a command wakes us:
            // an idle session never wakes up.
            if (code == CURLM_OK)
                code = awaitWork();
            // curl can neither drive nor wait for what is open: it fails, and the loop sleeps
            // until the next command instead of spinning on a failure that may persist.
            if (code != CURLM_OK) {
                failAll(curl_multi_strerror(code));
                awaitCommand();
            }
        }
        // Closing: everything left ends as cancelled, also what those completions create.
        invalidated_ = true;
        for (;;) {
            cancelAll();
            std::vector<std::function<void()>> batch;
            {
                std::lock_guard lock(mutex_);
                if (inbox_.empty()) {
                    closed_ = true;
                    return;
                }
                batch.swap(inbox_);
            }
            for (auto& command : batch)
                command();
        }
    }

    void add(const std::shared_ptr<Transfer>& transfer) { open_.emplace(transfer.get(), transfer); }

    void start(Transfer* transfer) {
        if (!open_.contains(transfer) || transfer->easy)
            return; // finished already, or resumed twice
        if (invalidated_) {
            finish(transfer, cancelledAnswer());
            return;
        }
        passwordOnStack_ = passwordOnStack_ || carriesPassword(transfer->request);
        if (auto failure = configure(*transfer)) {
            finish(transfer, failedAnswer(std::move(*failure)));
            return;
        }
        if (CURLMcode code = curl_multi_add_handle(multi_, transfer->easy); code != CURLM_OK)
            finish(transfer, failedAnswer(curl_multi_strerror(code)));
    }

    void cancel(Transfer* transfer) { finish(transfer, cancelledAnswer()); }

    void invalidate() {
        invalidated_ = true;
        cancelAll();
        for (CURL* easy : idle_)
            curl_easy_cleanup(easy);
        idle_.clear();
    }

  private:
    void wake() {
        const std::uint64_t one = 1;
        // A full counter (never reached) wakes the thread as well.
        [[maybe_unused]] const ssize_t written = write(wakeup_, &one, sizeof one);
    }

    CURLMcode awaitWork() {
        curl_waitfd command{wakeup_, CURL_WAIT_POLLIN, 0};
        const CURLMcode code =
            curl_multi_poll(multi_, &command, 1, std::numeric_limits<int>::max(), nullptr);
        if (command.revents != 0) {
            std::uint64_t count = 0;
            [[maybe_unused]] const ssize_t read = ::read(wakeup_, &count, sizeof count);
        }
        return code;
    }

    bool stopRequested() {
        std::lock_guard lock(mutex_);
        return stopping_;
    }

    // Building and sending a request with a password copies it through registers that a symbol
    // resolution or a signal may save on this thread's stack: overwritten after every step while
    // such a request is open, and once after it ends, before the thread sleeps.
    void cleanseStackAfterPassword() {
        if (!passwordOnStack_)
            return;
        cleanseStack();
        passwordOnStack_ = std::ranges::any_of(
            open_, [](const auto& entry) { return carriesPassword(entry.second->request); });
    }

    void awaitCommand() {
        std::unique_lock lock(mutex_);
        commandArrived_.wait(lock, [this] { return stopping_ || !inbox_.empty(); });
    }

    void runQueued() {
        for (;;) {
            std::vector<std::function<void()>> batch;
            {
                std::lock_guard lock(mutex_);
                if (inbox_.empty())
                    return;
                batch.swap(inbox_);
            }
            for (auto& command : batch)
                command();
        }
    }

    // Sets up the easy handle; the failure's text when the request cannot be sent.
    std::optional<std::string> configure(Transfer& transfer) {
        if (auto refused = buildHeaders(transfer))
            return refused;
        transfer.easy = takeHandle(transfer);
        if (!transfer.easy || !transfer.headers)
            return curl_easy_strerror(CURLE_OUT_OF_MEMORY);
        // No setting may be silently lost: the first refusal fails the request.
        Setter set{transfer.easy};
        setExchange(set, transfer);
        setReach(set, transfer);
        setTrust(set);
        setLimits(set, transfer.request);
        if (set.code != CURLE_OK)
            return curl_easy_strerror(set.code);
        return std::nullopt;
    }

    // A handle for the transfer: one that served an earlier request, with every option reset
    // (a new one is allocated, and its buffers wiped when it goes, at every poll), or a new one
    // for a request with a password, which is cleaned up (and so wiped) with all it held once
    // it ends. Connections, lookups and TLS sessions live in the multi and share handles.
    CURL* takeHandle(const Transfer& transfer) {
        if (carriesPassword(transfer.request) || idle_.empty())
            return curl_easy_init();
        CURL* easy = idle_.back();
        idle_.pop_back();
        curl_easy_reset(easy);
        return easy;
    }

    void releaseHandle(Transfer& transfer) {
        curl_multi_remove_handle(multi_, transfer.easy);
        if (!invalidated_ && !carriesPassword(transfer.request) && idle_.size() < maxIdleHandles)
            idle_.push_back(transfer.easy);
        else
            curl_easy_cleanup(transfer.easy);
        transfer.easy = nullptr;
    }

    // Sets options one after another until curl refuses one.
    struct Setter {
        CURL* easy;
        CURLcode code = CURLE_OK;
        template <typename Value> void operator()(CURLoption option, Value value) {
            if (code == CURLE_OK)
                code = curl_easy_setopt(easy, option, value);
        }
    };

    // The request's header lines; a name or value that could end a header line refuses it.
    static std::optional<std::string> buildHeaders(Transfer& transfer) {
        bool hasAccept = false;
        for (const auto& [name, value] : transfer.request.headers) {
            if (name.empty() || name.find(':') != std::string::npos || !isSafeHeaderText(name) ||
                !isSafeHeaderText(value))
                return curl_easy_strerror(CURLE_BAD_FUNCTION_ARGUMENT);
            hasAccept = hasAccept || equalsIgnoringAsciiCase(name, "Accept");
            // "Name;" is curl's way to send a header with an empty value. Built in one buffer
            // and wiped, as the value may be a password.
            std::string line;
            line.reserve(name.size() + 2 + value.size());
            line.append(name).append(value.empty() ? ";" : ": ").append(value);
            transfer.headers = curl_slist_append(transfer.headers, line.c_str());
            cleanse(line);
        }
        // curl would add "Accept: */*" of its own.
        if (!hasAccept)
            transfer.headers = curl_slist_append(transfer.headers, "Accept:");
        return std::nullopt;
    }

    // One GET of the request's URL, its headers, and the callbacks that see what comes back.
    void setExchange(Setter& set, Transfer& transfer) {
        set(CURLOPT_PRIVATE, static_cast<void*>(&transfer));
        set(CURLOPT_ERRORBUFFER, transfer.errorText);
        set(CURLOPT_URL, transfer.request.url.c_str());
        set(CURLOPT_HTTPGET, 1L);
        set(CURLOPT_HTTPHEADER, transfer.headers);
        set(CURLOPT_WRITEFUNCTION, &receiveBody);
        set(CURLOPT_WRITEDATA, static_cast<void*>(&transfer));
        set(CURLOPT_HEADERFUNCTION, &receiveHeader);
        set(CURLOPT_HEADERDATA, static_cast<void*>(&transfer));
        set(CURLOPT_OPENSOCKETFUNCTION, &openSocket);
        set(CURLOPT_OPENSOCKETDATA, static_cast<void*>(&transfer));
        if (share_)
            set(CURLOPT_SHARE, share_);
        // A lookup that never returns is left to end on its own thread: neither a cancel nor
        // the session's end waits for getaddrinfo.
        set(CURLOPT_QUICK_EXIT, 1L);
        set(CURLOPT_NOSIGNAL, 1L);
    }

    // Where the request may go: which connections, proxies, protocols and credentials.
    static void setReach(Setter& set, Transfer& transfer) {
        const HttpRequest& request = transfer.request;
        // A new connection that resumes a TLS session is still a new connection: nothing goes
        // out twice, and the session's certificate was verified when it was made.
        if (carriesPassword(request)) {
            set(CURLOPT_FRESH_CONNECT, 1L);
            // And closed after its answer, so that Basic fetches pile up no connections beside
            // the one the bearer polls keep using.
            set(CURLOPT_FORBID_REUSE, 1L);
        }
        // A loopback service is never reached through a proxy: plain HTTP would hand it the
        // password, and a proxy's loopback is not ours. HTTPS elsewhere goes through one
        // (a CONNECT tunnel) as the environment says.
        transfer.loopbackOnly = !startsWithIgnoringAsciiCase(request.url, "https://");
        if (transfer.loopbackOnly || ServiceURL::isLoopbackHost(ServiceURL::host(request.url)))
            set(CURLOPT_PROXY, "");
        set(CURLOPT_PROTOCOLS_STR, "http,https");
        set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        set(CURLOPT_FOLLOWLOCATION, 0L);
        set(CURLOPT_NETRC, static_cast<long>(CURL_NETRC_IGNORED));
        // Credentials travel in the Authorization header only, never in the URL.
        set(CURLOPT_DISALLOW_USERNAME_IN_URL, 1L);
    }

    // The peer's certificate, verified against the system's trust store (or a test's CA).
    void setTrust(Setter& set) const {
        set(CURLOPT_SSL_VERIFYPEER, 1L);
        set(CURLOPT_SSL_VERIFYHOST, 2L);
        if (!options_.caFile.empty())
            set(CURLOPT_CAINFO, options_.caFile.c_str());
        switch (trust_) {
        case Trust::directory:
            // Without the bundle: parsing its hundred-odd certificates costs 30 ms of CPU and
            // a megabyte kept, where the directory gives the one or two a handshake needs.
            set(CURLOPT_CAINFO, static_cast<char*>(nullptr));
            break;
        case Trust::bundle:
            // From the bundle alone, which curl then parses once and keeps for the connections
            // that follow (with a directory as well it would parse it for every one).
            set(CURLOPT_CAPATH, static_cast<char*>(nullptr));
            // A curl older than 7.87 keeps no store, which costs time, not correctness.
            curl_easy_setopt(set.easy, CURLOPT_CA_CACHE_TIMEOUT, trustStoreLifetimeSeconds);
            break;
        case Trust::curlDefaults:
            break;
        }
    }

    // How long the request may take in all, to connect, and without a byte arriving.
    void setLimits(Setter& set, const HttpRequest& request) const {
        set(CURLOPT_TIMEOUT_MS, totalTimeoutMs(request.timeoutSeconds));
        set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options_.connectTimeout.count()));
        set(CURLOPT_LOW_SPEED_LIMIT, 1L);
        set(CURLOPT_LOW_SPEED_TIME, static_cast<long>(options_.stallTimeout.count()));
    }

    // curl's 0 means no limit, which is also what a non-positive interval asks for.
    static long totalTimeoutMs(double seconds) {
        if (!(seconds > 0))
            return 0;
        return std::max(1L, std::lround(std::min(seconds * 1000, 1e12)));
    }

    void finishCompleted() {
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            char* owner = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &owner);
            auto* transfer = reinterpret_cast<Transfer*>(owner);
            finish(transfer, answerOf(*transfer, message->data.result));
        }
    }

    static TransportAnswer answerOf(Transfer& transfer, CURLcode result) {
        TransportAnswer answer;
        long status = 0;
        curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
        if (status != 0) {
            answer.httpStatus = status;
            answer.body = std::move(transfer.body);
        }
        if (transfer.refusedPeer && result != CURLE_OK)
            answer.error = TransportError{false, curl_easy_strerror(result), true};
        else if (transfer.tooLarge)
            answer.error = TransportError{false, L("error.network.body_too_large")};
        else if (transfer.headersTooLarge)
            answer.error = TransportError{false, L("error.network.headers_too_large")};
        else if (result != CURLE_OK)
            answer.error = TransportError{false, transfer.errorText[0] != '\0'
                                                     ? std::string(transfer.errorText)
                                                     : std::string(curl_easy_strerror(result))};
        return answer;
    }

    // The one place a completion is called: a task leaves `open_` exactly once.
    void finish(Transfer* transfer, TransportAnswer answer) {
        auto found = open_.find(transfer);
        if (found == open_.end())
            return;
        std::shared_ptr<Transfer> owned = std::move(found->second);
        open_.erase(found);
        if (owned->easy)
            releaseHandle(*owned);
        freeHeaderList(owned->headers);
        owned->headers = nullptr;
        owned->body = {};
        // Released after the call: whatever the completion holds goes with it.
        HttpSession::Completion completion = std::move(owned->completion);
        completion(std::move(answer));
    }

    void cancelAll() {
        while (!open_.empty())
            finish(open_.begin()->first, cancelledAnswer());
    }

    void failAll(const std::string& description) {
        while (!open_.empty())
            finish(open_.begin()->first, failedAnswer(description));
    }

    const Options options_;
    CURLM* multi_ = nullptr;
    CURLSH* share_ = nullptr;
    int wakeup_ = -1;
    Trust trust_ = Trust::curlDefaults;

    std::mutex mutex_;
    std::condition_variable commandArrived_;
    std::vector<std::function<void()>> inbox_;
    bool stopping_ = false;
    bool closed_ = false;

    // The session's thread only.
    std::unordered_map<Transfer*, std::shared_ptr<Transfer>> open_;
    // Handles of finished transfers, for the next ones.
    std::vector<CURL*> idle_;
    bool invalidated_ = false;
    bool passwordOnStack_ = false;
};

class CurlHttpSession::Task final : public HttpTask {
  public:
    Task(std::weak_ptr<Engine> engine, std::shared_ptr<Transfer> transfer)
        : engine_(std::move(engine)), transfer_(std::move(transfer)) {}

    void resume() override {
        if (auto engine = engine_.lock())
            engine->post([e = engine.get(), t = transfer_] { e->start(t.get()); });
    }

    void cancel() override {
        if (auto engine = engine_.lock())
            engine->post([e = engine.get(), t = transfer_] { e->cancel(t.get()); });
    }

  private:
    std::weak_ptr<Engine> engine_;
    // Shared with the commands, so that a finished transfer's address is never reused
    // while a late command still names it.
    std::shared_ptr<Transfer> transfer_;
};

CurlHttpSession::CurlHttpSession() : CurlHttpSession(Options{}) {}

CurlHttpSession::CurlHttpSession(Options options)
    : engine_(std::make_shared<Engine>(std::move(options))) {
    thread_ = std::thread([engine = engine_] { engine->run(); });
}

CurlHttpSession::~CurlHttpSession() {
    engine_->requestStop();
    // Released from one of its own completions: the thread cannot wait for itself,
    // and keeps the engine alive until it has closed.
    if (thread_.get_id() == std::this_thread::get_id())
        thread_.detach();
    else
        thread_.join();
}

std::shared_ptr<HttpTask> CurlHttpSession::dataTask(HttpRequest request, Completion completion) {
    auto transfer = std::make_shared<Transfer>(std::move(request), std::move(completion));
    // Nothing to do there until the task is resumed, cancelled or invalidated, each of which
    // wakes the thread: a poll wakes it once to start, not twice.
    engine_->queue([engine = engine_.get(), transfer] { engine->add(transfer); });
    return std::make_shared<Task>(engine_, std::move(transfer));
}

void CurlHttpSession::invalidateAndCancel() {
    engine_->post([engine = engine_.get()] { engine->invalidate(); });
}

} // namespace larchwell

#include "CurlHttpSession.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <curl/curl.h>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <string_view>
#include <unistd.h>
#include <unordered_map>
#include <utility>
#include <vector>

namespace larchwell {

namespace {

// A report is a few hundred bytes; no server may grow our memory beyond this.
constexpr std::size_t maxBodyBytes = std::size_t{1} << 20;
constexpr const char* tooLargeText = "response body exceeds 1 MiB";
// How long a parsed trust store serves new connections before the bundle is read again, so
// that a certificate added to the system's bundle is trusted within the hour.
constexpr long trustStoreLifetimeSeconds = 3600;

// One exchange. Filled by dataTask(), then touched on the session's thread only.
struct Transfer {
    Transfer(HttpRequest r, HttpSession::Completion c)
        : request(std::move(r)), completion(std::move(c)) {}

    HttpRequest request;
    HttpSession::Completion completion;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string body;
    bool tooLarge = false;
    char errorText[CURL_ERROR_SIZE] = {};
};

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

// Whether the bundle that curl trusts when told nothing exists and can be read.
bool defaultBundleReadable() {
    CURL* easy = curl_easy_init();
    if (!easy)
        return false;
    char* path = nullptr;
    const bool readable = curl_easy_getinfo(easy, CURLINFO_CAINFO, &path) == CURLE_OK && path &&
                          access(path, R_OK) == 0;
    curl_easy_cleanup(easy);
    return readable;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(
        a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// curl sends header lines verbatim: a line break in a value would add headers of its own.
bool isSafeHeaderText(std::string_view text) {
    return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

} // namespace

class CurlHttpSession::Engine {
  public:
    explicit Engine(Options options) : options_(std::move(options)) {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        multi_ = curl_multi_init();
        // Out of memory already; without a handle the loop below could only spin.
        if (!multi_)
            std::abort();
        trustFromBundleOnly_ = !options_.caFile.empty() || defaultBundleReadable();
    }

    ~Engine() {
        curl_multi_cleanup(multi_);
        curl_global_cleanup();
    }

    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Runs `command` on the session's thread; dropped once the session has closed.
    void post(std::function<void()> command) {
        {
            std::lock_guard lock(mutex_);
            if (closed_)
                return;
            inbox_.push_back(std::move(command));
        }
        curl_multi_wakeup(multi_);
    }

    void requestStop() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        curl_multi_wakeup(multi_);
    }

    void run() {
        pthread_setname_np(pthread_self(), "larchwell-http");
        while (!stopRequested()) {
            runQueued();
            int running = 0;
            curl_multi_perform(multi_, &running);
            finishCompleted();
            // Sleeps until a socket or one of curl's timers needs us, or a command wakes us:
            // an idle session never wakes up.
            curl_multi_poll(multi_, nullptr, 0, std::numeric_limits<int>::max(), nullptr);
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
    }

  private:
    bool stopRequested() {
        std::lock_guard lock(mutex_);
        return stopping_;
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
        const HttpRequest& request = transfer.request;
        bool hasAccept = false;
        for (const auto& [name, value] : request.headers) {
            if (name.empty() || name.find(':') != std::string::npos || !isSafeHeaderText(name) ||
                !isSafeHeaderText(value))
                return curl_easy_strerror(CURLE_BAD_FUNCTION_ARGUMENT);
            hasAccept = hasAccept || equalsIgnoringCase(name, "Accept");
            // "Name;" is curl's way to send a header with an empty value.
            const std::string line = value.empty() ? name + ";" : name + ": " + value;
            transfer.headers = curl_slist_append(transfer.headers, line.c_str());
        }
        // curl would add "Accept: */*" of its own.
        if (!hasAccept)
            transfer.headers = curl_slist_append(transfer.headers, "Accept:");

        transfer.easy = curl_easy_init();
        if (!transfer.easy || !transfer.headers)
            return curl_easy_strerror(CURLE_OUT_OF_MEMORY);
        CURL* easy = transfer.easy;

        // No setting may be silently lost: the first refusal fails the request.
        CURLcode code = CURLE_OK;
        auto set = [&](CURLoption option, auto value) {
            if (code == CURLE_OK)
                code = curl_easy_setopt(easy, option, value);
        };
        set(CURLOPT_PRIVATE, static_cast<void*>(&transfer));
        set(CURLOPT_ERRORBUFFER, transfer.errorText);
        set(CURLOPT_URL, request.url.c_str());
        set(CURLOPT_HTTPGET, 1L);
        set(CURLOPT_HTTPHEADER, transfer.headers);
        set(CURLOPT_WRITEFUNCTION, &receiveBody);
        set(CURLOPT_WRITEDATA, static_cast<void*>(&transfer));
        set(CURLOPT_PROTOCOLS_STR, "http,https");
        set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        set(CURLOPT_FOLLOWLOCATION, 0L);
        set(CURLOPT_NETRC, static_cast<long>(CURL_NETRC_IGNORED));
        // Credentials travel in the Authorization header only, never in the URL.
        set(CURLOPT_DISALLOW_USERNAME_IN_URL, 1L);
        set(CURLOPT_NOSIGNAL, 1L);
        set(CURLOPT_SSL_VERIFYPEER, 1L);
        set(CURLOPT_SSL_VERIFYHOST, 2L);
        if (!options_.caFile.empty())
            set(CURLOPT_CAINFO, options_.caFile.c_str());
        // Trust from the bundle file alone: curl then parses it once and keeps the store for
        // the connections that follow. With the certificate directory as well it parses the
        // whole bundle again for every new connection (30 ms of CPU and more), and polls
        // minutes apart always meet a closed connection. Debian's directory holds the
        // certificates of its bundle; where there is no bundle, the directory stays.
        if (trustFromBundleOnly_) {
            set(CURLOPT_CAPATH, static_cast<char*>(nullptr));
            // A curl older than 7.87 keeps no store, which costs time, not correctness.
            curl_easy_setopt(easy, CURLOPT_CA_CACHE_TIMEOUT, trustStoreLifetimeSeconds);
        }
        set(CURLOPT_TIMEOUT_MS, totalTimeoutMs(request.timeoutSeconds));
        set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options_.connectTimeout.count()));
        set(CURLOPT_LOW_SPEED_LIMIT, 1L);
        set(CURLOPT_LOW_SPEED_TIME, static_cast<long>(options_.stallTimeout.count()));
        if (code != CURLE_OK)
            return curl_easy_strerror(code);
        return std::nullopt;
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
        if (transfer.tooLarge)
            answer.error = TransportError{false, tooLargeText};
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
        if (owned->easy) {
            curl_multi_remove_handle(multi_, owned->easy);
            curl_easy_cleanup(owned->easy);
            owned->easy = nullptr;
        }
        curl_slist_free_all(owned->headers);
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

    const Options options_;
    CURLM* multi_ = nullptr;
    bool trustFromBundleOnly_ = false;

    std::mutex mutex_;
    std::vector<std::function<void()>> inbox_;
    bool stopping_ = false;
    bool closed_ = false;

    // The session's thread only.
    std::unordered_map<Transfer*, std::shared_ptr<Transfer>> open_;
    bool invalidated_ = false;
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
    engine_->post([engine = engine_.get(), transfer] { engine->add(transfer); });
    return std::make_shared<Task>(engine_, std::move(transfer));
}

void CurlHttpSession::invalidateAndCancel() {
    engine_->post([engine = engine_.get()] { engine->invalidate(); });
}

} // namespace larchwell

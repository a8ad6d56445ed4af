#pragma once
// The HTTP session on libcurl: one multi handle, driven by the session's own thread, on which
// every completion runs. No redirects, cookies, .netrc or cache; only the request's headers.
// Plain HTTP connects to loopback addresses only, and a loopback service is reached directly;
// other proxies come from the environment (https_proxy, no_proxy...), as curl reads them.
// Answers are bounded (1 MiB of body, 64 KiB of headers); credentials are wiped once sent.
// A new connection resumes the TLS session of an earlier one of the same session.
// Tasks may be resumed and cancelled from any thread.

#include "HttpSession.h"

#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace larchwell {

class CurlHttpSession final : public HttpSession {
  public:
    struct Options {
        // Time allowed to set up a connection, TLS handshake included.
        std::chrono::milliseconds connectTimeout = std::chrono::seconds(45);
        // An exchange that moves no byte for this long fails (curl counts whole seconds).
        std::chrono::seconds stallTimeout{45};
        // A CA bundle trusted in place of the system's; only tests give one.
        std::string caFile;
    };

    CurlHttpSession();
    explicit CurlHttpSession(Options options);
    // Ends what is left as cancelled; when it returns, every completion has run
    // (unless it is called from a completion, on the session's own thread).
    ~CurlHttpSession() override;
    CurlHttpSession(const CurlHttpSession&) = delete;
    CurlHttpSession& operator=(const CurlHttpSession&) = delete;

    std::shared_ptr<HttpTask> dataTask(HttpRequest request, Completion completion) override;
    void invalidateAndCancel() override;

  private:
    class Engine;
    class Task;

    std::shared_ptr<Engine> engine_;
    std::thread thread_;
};

} // namespace larchwell

#pragma once
// Port: an HTTP session whose tasks finish on the session's own thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace larchwell {

// A transport failure as the HTTP session reports it.
struct TransportError {
    bool cancelled = false;  // the task was cancelled (not a failure to show)
    std::string description; // the transport's own text for the failure
    // Plain HTTP would have gone to a peer that is not a loopback address, so nothing was sent.
    bool insecurePeer = false;
};

// Everything a finished request left behind; transport-neutral.
struct TransportAnswer {
    std::optional<std::string> body;
    std::optional<long> httpStatus; // none: no response, or not an HTTP one
    std::optional<TransportError> error;
};

// One GET; the session adds no header of its own. Header values may carry credentials: the
// session wipes them (SecretText.h) when it is done with the request.
struct HttpRequest {
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    double timeoutSeconds = 60;
};

class HttpTask {
  public:
    virtual ~HttpTask() = default;
    // Starts the request; the task does nothing before.
    virtual void resume() = 0;
    // Ends the task with a cancellation (if it has not finished yet).
    virtual void cancel() = 0;
};

class HttpSession {
  public:
    // Called exactly once per task, on the session's thread, also when cancelled.
    using Completion = std::function<void(TransportAnswer)>;

    virtual ~HttpSession() = default;
    virtual std::shared_ptr<HttpTask> dataTask(HttpRequest request, Completion completion) = 0;
    // Cancels every outstanding task; the session takes no new ones afterwards
    // (they finish at once as cancelled).
    virtual void invalidateAndCancel() = 0;
};

} // namespace larchwell

#pragma once
// Port: an HTTP session whose tasks finish on the session's own thread.

#include "QuotaError.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace larchwell {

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

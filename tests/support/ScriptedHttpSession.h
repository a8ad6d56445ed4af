#pragma once
// An HTTP session for tests: records every task; the test answers each one by hand.
// Completions run on the test's thread (standing in for the session's own thread).

#include "HttpSession.h"

#include <memory>
#include <vector>

namespace larchwell::testing {

class ScriptedHttpSession final : public HttpSession {
  public:
    struct Task final : HttpTask {
        HttpRequest request;
        Completion completion;
        bool resumed = false;
        bool finished = false;
        bool cancelRequested = false;

        void resume() override;
        void cancel() override;
        // Finishes the task with this answer (once; later calls do nothing).
        void answer(TransportAnswer answer);
        // Shorthand: an HTTP answer with a status and a body.
        void answer(long status, std::string body);
        std::string header(const std::string& name) const;
    };

    std::shared_ptr<HttpTask> dataTask(HttpRequest request, Completion completion) override;
    void invalidateAndCancel() override;

    // Tasks in creation order.
    std::vector<std::shared_ptr<Task>> tasks;
    bool invalidated = false;
};

} // namespace larchwell::testing

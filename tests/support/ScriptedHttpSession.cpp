/*
 * Records each request as a task and finishes it through one answer method, whether the test, a
 * cancel or the session's invalidation ends it.
 */
#include "ScriptedHttpSession.h"

namespace larchwell::testing {

void ScriptedHttpSession::Task::resume() {
    resumed = true;
}

void ScriptedHttpSession::Task::cancel() {
    cancelRequested = true;
    answer(TransportAnswer{{}, {}, TransportError{true, "cancelled"}});
}

void ScriptedHttpSession::Task::answer(TransportAnswer answer) {
    if (finished)
        return;
    // Set before the completion runs, so that an answer or a cancel made from within it finds the
    // task finished and returns.
    finished = true;
    completion(std::move(answer));
}

void ScriptedHttpSession::Task::answer(long status, std::string body) {
    answer(TransportAnswer{std::move(body), status, {}});
}

std::string ScriptedHttpSession::Task::header(const std::string& name) const {
    for (const auto& [key, value] : request.headers)
        if (key == name)
            return value;
    return {};
}

std::shared_ptr<HttpTask> ScriptedHttpSession::dataTask(HttpRequest request,
                                                        Completion completion) {
    auto task = std::make_shared<Task>();
    task->request = std::move(request);
    task->completion = std::move(completion);
    tasks.push_back(task);
    // A task made after invalidation is cancelled at once: its completion runs before dataTask
    // returns.
    if (invalidated)
        task->cancel();
    return task;
}

void ScriptedHttpSession::invalidateAndCancel() {
    invalidated = true;
    for (auto& task : tasks)
        task->cancel();
}

} // namespace larchwell::testing

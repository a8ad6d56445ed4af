/*
 * Opens the adapter module once, on a thread of its own, and hands out its factories either by
 * blocking in factories() or by a callback through whenLoaded(). The loader thread first fulfils a
 * promise, then posts a task to the main queue that marks the load as ended and runs the waiting
 * callbacks. The thread and the posted tasks share ownership of the state, so a task may still run
 * after the AdapterModule is gone.
 */
#include "AdapterModule.h"

#include "BuildConfig.h"
#include "Localization.h"
#include "ProgramModule.h"
#include "ThreadName.h"

#include <future>
#include <mutex>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace larchwell {

namespace {

// Either factories is set and failure is empty, or factories is null and failure holds the text
// for the user.
struct Loaded {
    const AdapterFactories* factories = nullptr;
    std::string failure;
};

Loaded open(const std::optional<std::filesystem::path>& path) {
    if (!path)
        return {nullptr, L("app.adapters_unusable", std::string(LARCHWELL_ADAPTER_MODULE),
                           std::string("/proc/self/exe"))};
    const auto unusable = [&path](std::string reason) {
        return Loaded{nullptr, L("app.adapters_unusable", path->string(), std::move(reason))};
    };
    const ModuleEntry opened = openModuleEntry(*path, "larchwell_adapter_factories");
    if (!opened.entry)
        return unusable(opened.failure);
    const auto entry = reinterpret_cast<decltype(&larchwell_adapter_factories)>(opened.entry);
    const AdapterFactories* factories = entry();
    // The version is the struct's first field and is compared before the makers are used, since
    // their places are known only when the layouts agree.
    if (!factories || factories->version != adapterFactoriesVersion)
        return unusable("version");
    return {factories, {}};
}

} // namespace

struct AdapterModule::State {
    std::optional<std::filesystem::path> path;
    std::shared_ptr<Queue> mainQueue;
    std::once_flag started;
    std::promise<Loaded> promise;
    // Must stay declared after promise, from which it is initialised.
    std::shared_future<Loaded> result = promise.get_future().share();
    std::thread thread;
    // Main thread only.
    std::vector<std::function<void(const AdapterFactories*)>> waiting;
    // Lags behind result: between the promise and the main queue's task the result is ready but
    // this is still false, and new callbacks join the waiting ones.
    bool ended = false;
};

std::optional<std::filesystem::path> AdapterModule::besideProgram() {
    return larchwell::besideProgram(LARCHWELL_ADAPTER_MODULE);
}

AdapterModule::AdapterModule(std::optional<std::filesystem::path> path,
                             std::shared_ptr<Queue> mainQueue)
    : state_(std::make_shared<State>()) {
    state_->path = std::move(path);
    state_->mainQueue = std::move(mainQueue);
}

// Waits for a load in progress, as destroying a joinable std::thread would terminate the program.
// Without a load there is no thread to join.
AdapterModule::~AdapterModule() {
    if (state_->thread.joinable())
        state_->thread.join();
}

// A readable file is enough here and is not opened, so a later load can still fail. Otherwise
// open() is run for its failure text.
std::optional<std::string> AdapterModule::missing() const {
    if (state_->path && access(state_->path->c_str(), R_OK) == 0)
        return std::nullopt;
    return open(state_->path).failure;
}

void AdapterModule::load() {
    std::call_once(state_->started, [state = state_] {
        state->thread = std::thread([state] {
            nameThisThread(std::string(applicationIdentifier()) + ".Adapters");
            // Below the program's other threads: right after the start the cores go to the
            // tray host taking the item, and to its first questions.
            setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
            // Set before the task is posted, so factories() can return on a main thread that is
            // itself blocked waiting, and the task's get() does not wait.
            state->promise.set_value(open(state->path));
            state->mainQueue->async([state] {
                // Set before the callbacks run, so a whenLoaded() call made inside one posts its
                // own task instead of joining a list already taken.
                state->ended = true;
                const AdapterFactories* factories = state->result.get().factories;
                for (auto& then : std::exchange(state->waiting, {}))
                    then(factories);
            });
        });
    });
}

const AdapterFactories* AdapterModule::factories() {
    load();
    return state_->result.get().factories;
}

// Does not wait. Empty means still loading or not started as well as loaded, so it does not prove
// success.
std::string AdapterModule::failure() {
    using namespace std::chrono_literals;
    if (state_->result.wait_for(0s) != std::future_status::ready)
        return {};
    return state_->result.get().failure;
}

// Does not start the load: callbacks wait until load() or factories() is called. They get null if
// the load failed.
void AdapterModule::whenLoaded(std::function<void(const AdapterFactories*)> then) {
    if (!state_->ended) {
        state_->waiting.push_back(std::move(then));
        return;
    }
    state_->mainQueue->async(
        [then = std::move(then), state = state_] { then(state->result.get().factories); });
}

} // namespace larchwell

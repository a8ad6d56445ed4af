/*
 * Lets the program hold its ports to the adapter module before that module is there. The HTTP,
 * keyring, history, desktop, codec and suffix list wrappers ask the module for its factories at
 * their first call, then forward to the port made from them, or to an absent one that fails or
 * returns nothing where there are no factories. The path monitor and the file manager's mounts
 * register with whenLoaded() instead and begin when the module calls back. Their state is shared
 * with that callback and has no lock, so it stays on the main thread, while the first-use wrappers
 * may be entered from any thread.
 */
#include "LoadedAdapters.h"

#include <functional>
#include <mutex>
#include <utility>

namespace larchwell {

namespace {

// The module's adapter, or the absent one, made once by the first call from any thread.
template <typename Port> class OnFirstUse {
  public:
    using Make = std::function<std::shared_ptr<Port>(const AdapterFactories*)>;
    // Only stores its arguments: the module is not asked for its factories until the first
    // dereference, so a wrapper costs nothing to build early.
    OnFirstUse(std::shared_ptr<AdapterModule> module, Make make)
        : module_(std::move(module)), make_(std::move(make)) {}
    Port& operator*() {
        // Threads that arrive during the first call wait here until port_ is set, and call_once()
        // makes that write visible to them, so reading port_ below needs no lock. If make_ throws,
        // the flag stays unset and the next call tries again. Only the making is guarded: calls on
        // the port itself can still run at the same time.
        std::call_once(made_, [this] { port_ = make_(module_->factories()); });
        return *port_;
    }

  private:
    // Declared before port_, so it is destroyed after it: the port is released while this
    // reference still holds the module it came from.
    std::shared_ptr<AdapterModule> module_;
    Make make_;
    std::once_flag made_;
    // Set once and never replaced, so the reference that operator* returns stays good for as long
    // as this object lives.
    std::shared_ptr<Port> port_;
};

// --- HTTP ---

class AbsentTask final : public HttpTask {
  public:
    AbsentTask(std::shared_ptr<Queue> mainQueue, std::string failure,
               HttpSession::Completion completion)
        : mainQueue_(std::move(mainQueue)), failure_(std::move(failure)),
          completion_(std::move(completion)) {}
    void resume() override { finish(false); }
    void cancel() override { finish(true); }

  private:
    // The first resume() or cancel() takes the completion out of the task, and a later call finds
    // it empty and returns. After resume() and then cancel(), for example, the completion is
    // called once, with cancelled false.
    void finish(bool cancelled) {
        if (!completion_)
            return;
        // Queued rather than called here, so the caller gets its answer on the main queue as the
        // callback of a request and not from inside resume(). The lambda owns the completion and a
        // copy of the text, so the task may be gone by the time it runs.
        mainQueue_->async(
            [completion = std::exchange(completion_, {}), cancelled, failure = failure_] {
                completion({std::nullopt, std::nullopt, TransportError{cancelled, failure}});
            });
    }

    std::shared_ptr<Queue> mainQueue_;
    std::string failure_;
    // Empty once the task has finished, which is also the mark that it has.
    HttpSession::Completion completion_;
};

class AbsentHttpSession final : public HttpSession {
  public:
    AbsentHttpSession(std::shared_ptr<Queue> mainQueue, std::string failure)
        : mainQueue_(std::move(mainQueue)), failure_(std::move(failure)) {}
    // The request is dropped unread. The completion waits in the task and is not called until the
    // task is resumed or cancelled.
    std::shared_ptr<HttpTask> dataTask(HttpRequest, Completion completion) override {
        return std::make_shared<AbsentTask>(mainQueue_, failure_, std::move(completion));
    }
    // The session keeps no list of its tasks, so there is nothing to stop here. A task made
    // earlier has its own copy of all it needs and still answers.
    void invalidateAndCancel() override {}

  private:
    std::shared_ptr<Queue> mainQueue_;
    std::string failure_;
};

class LoadedHttpSession final : public HttpSession {
  public:
    // The module is copied into both arguments, not moved into one: their order of evaluation is
    // not fixed, and a move could leave the other with a null pointer.
    LoadedHttpSession(std::shared_ptr<AdapterModule> module, std::shared_ptr<Queue> mainQueue)
        : session_(module, [module, mainQueue](const AdapterFactories* factories) {
              // failure() is read only after factories() has returned null, so the text describes
              // a load that was already tried. Every task of the absent session then reports that
              // same text.
              return factories ? factories->httpSession()
                               : std::make_shared<AbsentHttpSession>(mainQueue, module->failure());
          }) {}
    std::shared_ptr<HttpTask> dataTask(HttpRequest request, Completion completion) override {
        return (*session_).dataTask(std::move(request), std::move(completion));
    }
    // Goes through the first-use step like any other call, so it makes the session if no request
    // did so before.
    void invalidateAndCancel() override { (*session_).invalidateAndCancel(); }

  private:
    OnFirstUse<HttpSession> session_;
};

// --- keyring ---

class AbsentSecureItemStore final : public SecureItemStore {
  public:
    OSStatus update(const GenericPasswordKey&, const std::string&) override { return absent; }
    OSStatus add(const GenericPasswordKey&, const std::string&) override { return absent; }
    // The status comes with no data, so callers must look at the status first to tell an absent
    // keyring from an item that is not there.
    DataResult copyData(const GenericPasswordKey&) override { return {absent, std::nullopt}; }
    OSStatus remove(const GenericPasswordKey&) override { return absent; }
    InternetPasswordResult copyInternetPassword(const InternetPasswordQuery&) override {
        return {absent, std::nullopt, std::nullopt};
    }
    void cancel() override {}

  private:
    static constexpr OSStatus absent = KeychainStatus::notAvailable;
};

class LoadedSecureItemStore final : public SecureItemStore {
  public:
    explicit LoadedSecureItemStore(std::shared_ptr<AdapterModule> module)
        : store_(std::move(module), [](const AdapterFactories* factories) {
              return factories ? factories->secureItemStore()
                               : std::make_shared<AbsentSecureItemStore>();
          }) {}
    OSStatus update(const GenericPasswordKey& key, const std::string& data) override {
        return (*store_).update(key, data);
    }
    OSStatus add(const GenericPasswordKey& key, const std::string& data) override {
        return (*store_).add(key, data);
    }
    DataResult copyData(const GenericPasswordKey& key) override { return (*store_).copyData(key); }
    OSStatus remove(const GenericPasswordKey& key) override { return (*store_).remove(key); }
    InternetPasswordResult copyInternetPassword(const InternetPasswordQuery& query) override {
        return (*store_).copyInternetPassword(query);
    }
    // Also makes the store if this is the first call, since there is no other way to reach it.
    void cancel() override { (*store_).cancel(); }

  private:
    OnFirstUse<SecureItemStore> store_;
};

// --- history ---

class AbsentHistoryStore final : public HistoryStore {
  public:
    bool record(const std::string&, const HistorySample&) override { return false; }
    // An empty list looks the same as a user without samples; only the calls that return a bool
    // show that nothing was stored.
    std::vector<HistorySample> samplesSince(const std::string&, std::int64_t) override {
        return {};
    }
    bool thin(std::int64_t) override { return false; }
    std::optional<std::int64_t> forecastNoticeSentAt() override { return std::nullopt; }
    bool setForecastNoticeSentAt(std::int64_t) override { return false; }
    bool erase() override { return false; }
};

class LoadedHistoryStore final : public HistoryStore {
  public:
    explicit LoadedHistoryStore(std::shared_ptr<AdapterModule> module)
        : store_(std::move(module), [](const AdapterFactories* factories) {
              return factories ? factories->historyStore() : std::make_shared<AbsentHistoryStore>();
          }) {}
    bool record(const std::string& user, const HistorySample& sample) override {
        return (*store_).record(user, sample);
    }
    std::vector<HistorySample> samplesSince(const std::string& user, std::int64_t since) override {
        return (*store_).samplesSince(user, since);
    }
    bool thin(std::int64_t now) override { return (*store_).thin(now); }
    std::optional<std::int64_t> forecastNoticeSentAt() override {
        return (*store_).forecastNoticeSentAt();
    }
    bool setForecastNoticeSentAt(std::int64_t at) override {
        return (*store_).setForecastNoticeSentAt(at);
    }
    bool erase() override { return (*store_).erase(); }

  private:
    OnFirstUse<HistoryStore> store_;
};

// --- desktop programs ---

class AbsentDesktopPrograms final : public DesktopPrograms {
  public:
    explicit AbsentDesktopPrograms(std::shared_ptr<Queue> mainQueue)
        : mainQueue_(std::move(mainQueue)) {}
    std::vector<DesktopEntry> entries() override { return {}; }
    bool launch(const std::string&, const std::string&) override { return false; }
    void showFolder(const std::string&, std::function<void(bool)> done) override {
        // Reports the failure through the queue, so done never runs before showFolder() has
        // returned to a caller on the main thread.
        mainQueue_->async([done = std::move(done)] { done(false); });
    }

  private:
    std::shared_ptr<Queue> mainQueue_;
};

class LoadedDesktopPrograms final : public DesktopPrograms {
  public:
    // Only the lambda needs the queue, for the absent programs; with the module there, its own
    // factory makes them without it.
    LoadedDesktopPrograms(std::shared_ptr<AdapterModule> module, std::shared_ptr<Queue> mainQueue)
        : programs_(std::move(module), [mainQueue](const AdapterFactories* factories) {
              return factories ? factories->desktopPrograms()
                               : std::make_shared<AbsentDesktopPrograms>(mainQueue);
          }) {}
    std::vector<DesktopEntry> entries() override { return (*programs_).entries(); }
    bool launch(const std::string& entryId, const std::string& folder) override {
        return (*programs_).launch(entryId, folder);
    }
    void showFolder(const std::string& folder, std::function<void(bool)> done) override {
        (*programs_).showFolder(folder, std::move(done));
    }

  private:
    OnFirstUse<DesktopPrograms> programs_;
};

// --- SHA-256 and Base64, the Public Suffix List ---

// Nothing it makes leaves the process: without the module no request is sent.
class AbsentSecretCodec final : public SecretCodec {
  public:
    Digest sha256(std::string_view) const override { return {}; }
    // out must have room for at least one character: the terminator is written even though the
    // returned length is 0, so the buffer always reads as an empty string.
    std::size_t base64(std::string_view, char* out) const override {
        *out = '\0';
        return 0;
    }
};

// The port type is const here, so the port that OnFirstUse hands out accepts const calls alone, as
// this interface needs.
class LoadedSecretCodec final : public SecretCodec {
  public:
    explicit LoadedSecretCodec(std::shared_ptr<AdapterModule> module)
        : codec_(std::move(module), [](const AdapterFactories* factories) {
              return factories ? factories->secretCodec() : std::make_shared<AbsentSecretCodec>();
          }) {}
    Digest sha256(std::string_view bytes) const override { return (*codec_).sha256(bytes); }
    std::size_t base64(std::string_view bytes, char* out) const override {
        return (*codec_).base64(bytes, out);
    }

  private:
    // Made by the first call, which may be a const one.
    mutable OnFirstUse<const SecretCodec> codec_;
};

// Without a list nothing is confirmed.
class AbsentPublicSuffixList final : public PublicSuffixList {
  public:
    std::optional<std::string> registrableDomain(const std::string&) const override {
        return std::nullopt;
    }
};

class LoadedPublicSuffixList final : public PublicSuffixList {
  public:
    explicit LoadedPublicSuffixList(std::shared_ptr<AdapterModule> module)
        : list_(std::move(module), [](const AdapterFactories* factories) {
              return factories ? factories->publicSuffixList()
                               : std::make_shared<AbsentPublicSuffixList>();
          }) {}
    std::optional<std::string> registrableDomain(const std::string& host) const override {
        return (*list_).registrableDomain(host);
    }

  private:
    // Made by the first call, which may be a const one.
    mutable OnFirstUse<const PublicSuffixList> list_;
};

// --- monitors, which begin once the module is there ---

class LoadedPathMonitor final : public PathMonitor {
  public:
    LoadedPathMonitor(std::shared_ptr<AdapterModule> module, std::string label)
        : module_(std::move(module)), label_(std::move(label)) {}
    // A callback still waiting in the module has its own reference to the state, so the state can
    // outlive this object. The flag tells that callback not to make a monitor nobody owns.
    ~LoadedPathMonitor() override { state_->ended = true; }
    void start(std::function<void(bool)> handler) override {
        // Captures the state and a copy of the label, never this, because the wrapper may be
        // destroyed before the module calls back.
        module_->whenLoaded([state = state_, label = label_,
                             handler = std::move(handler)](const AdapterFactories* factories) {
            // Without factories the handler is never called, so a caller must not wait for a first
            // report.
            if (state->ended || !factories)
                return;
            // Stored before it is started, so that a cancel() from then on finds it and passes the
            // call on.
            state->monitor = factories->pathMonitor(label);
            state->monitor->start(handler);
        });
    }
    void cancel() override {
        // Covers both orders: before the load the flag keeps the monitor from being made, after it
        // the existing monitor is cancelled below.
        state_->ended = true;
        if (state_->monitor)
            state_->monitor->cancel();
    }

  private:
    // Main thread only.
    struct State {
        // Null until the module has loaded, and for good if it has no factories or the wrapper
        // ended first.
        std::unique_ptr<PathMonitor> monitor;
        bool ended = false;
    };
    std::shared_ptr<AdapterModule> module_;
    std::string label_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// Main thread only.
struct FileManagerState {
    // Both pointers are null until the module's callback fills them in, so the table and events
    // wrappers test them at each call.
    SystemMounts mounts;
    std::function<void()> handler; // while the events wait for the module
};

class LoadedMountTable final : public MountTable {
  public:
    explicit LoadedMountTable(std::shared_ptr<FileManagerState> state) : state_(std::move(state)) {}
    // Gives no names until the load, so an early empty list does not mean that there are no
    // shares. Nothing is cached here: the first call after the load already gets the real table's
    // answer.
    std::vector<std::string> mountedFromNames() override {
        return state_->mounts.table ? state_->mounts.table->mountedFromNames()
                                    : std::vector<std::string>{};
    }
    std::vector<Mount> mounts() override {
        return state_->mounts.table ? state_->mounts.table->mounts() : std::vector<Mount>{};
    }

  private:
    std::shared_ptr<FileManagerState> state_;
};

class LoadedMountEvents final : public MountEvents {
  public:
    explicit LoadedMountEvents(std::shared_ptr<FileManagerState> state)
        : state_(std::move(state)) {}
    // Before the load the handler is kept in the shared state, where a second start() would
    // replace it; the module's callback passes it on. After the load it goes straight to the real
    // events.
    void start(std::function<void()> handler) override {
        if (state_->mounts.events)
            state_->mounts.events->start(std::move(handler));
        else
            state_->handler = std::move(handler);
    }

  private:
    std::shared_ptr<FileManagerState> state_;
};

} // namespace

// Making this wrapper, like the others below that work on first use, asks nothing of the module.
// The first call on the result does, so that call bears whatever time factories() takes.
std::shared_ptr<HttpSession> loadedHttpSession(std::shared_ptr<AdapterModule> module,
                                               std::shared_ptr<Queue> mainQueue) {
    return std::make_shared<LoadedHttpSession>(std::move(module), std::move(mainQueue));
}

std::shared_ptr<SecureItemStore> loadedSecureItemStore(std::shared_ptr<AdapterModule> module) {
    return std::make_shared<LoadedSecureItemStore>(std::move(module));
}

std::shared_ptr<HistoryStore> loadedHistoryStore(std::shared_ptr<AdapterModule> module) {
    return std::make_shared<LoadedHistoryStore>(std::move(module));
}

std::unique_ptr<PathMonitor> loadedPathMonitor(std::shared_ptr<AdapterModule> module,
                                               std::string label) {
    return std::make_unique<LoadedPathMonitor>(std::move(module), std::move(label));
}

std::shared_ptr<DesktopPrograms> loadedDesktopPrograms(std::shared_ptr<AdapterModule> module,
                                                       std::shared_ptr<Queue> mainQueue) {
    return std::make_shared<LoadedDesktopPrograms>(std::move(module), std::move(mainQueue));
}

std::shared_ptr<const SecretCodec> loadedSecretCodec(std::shared_ptr<AdapterModule> module) {
    return std::make_shared<LoadedSecretCodec>(std::move(module));
}

std::shared_ptr<const PublicSuffixList>
loadedPublicSuffixList(std::shared_ptr<AdapterModule> module) {
    return std::make_shared<LoadedPublicSuffixList>(std::move(module));
}

// Unlike the first-use wrappers, this registers with the module at once, so the mounts begin after
// the load even if nobody has called the table yet.
SystemMounts loadedFileManagerMounts(std::shared_ptr<AdapterModule> module,
                                     std::shared_ptr<Queue> mainQueue) {
    auto state = std::make_shared<FileManagerState>();
    // A weak reference, so a waiting callback does not keep the state alive: once the caller has
    // dropped both the table and the events, lock() fails and no mounts are opened. If the
    // callback runs at once, the local state above still holds it.
    module->whenLoaded([weak = std::weak_ptr<FileManagerState>(state),
                        mainQueue = std::move(mainQueue)](const AdapterFactories* factories) {
        const auto state = weak.lock();
        if (!state || !factories)
            return;
        // Filled in before the handler is looked at, so a start() that comes later finds the real
        // events and no handler is left behind in the state.
        state->mounts = factories->fileManagerMounts(mainQueue);
        // The factory must supply events, not just a table, because they are used here without a
        // test. The exchange empties the stored handler, so it is started once.
        if (state->handler)
            state->mounts.events->start(std::exchange(state->handler, {}));
    });
    // Both objects share the one state, which lives until the last of them is destroyed, so either
    // may be dropped first.
    return {std::make_unique<LoadedMountTable>(state), std::make_unique<LoadedMountEvents>(state)};
}

} // namespace larchwell

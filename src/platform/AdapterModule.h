#pragma once
// The adapter module (larchwell-adapters.so): the adapters on libcurl, libsecret, GIO and
// SQLite, which the program loads after its start so that those libraries cost the start
// nothing. It lies at a fixed place relative to the program's own folder, never found through
// a search path, and is loaded once, on a thread of its own.

#include "AdapterFactories.h"
#include "Queue.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace larchwell {

class AdapterModule {
  public:
    // The module beside the running program (/proc/self/exe), in the build tree as installed;
    // none without /proc.
    static std::optional<std::filesystem::path> besideProgram();

    // `path` none: no module to load, every load fails. `mainQueue` runs what waits for the
    // load.
    AdapterModule(std::optional<std::filesystem::path> path, std::shared_ptr<Queue> mainQueue);
    // Waits for a load under way.
    ~AdapterModule();
    AdapterModule(const AdapterModule&) = delete;
    AdapterModule& operator=(const AdapterModule&) = delete;

    // Why the module will not load, without loading it (no file there); none when it may.
    std::optional<std::string> missing() const;
    // Starts the load on its thread; later calls do nothing. Any thread.
    void load();
    // The module's makers; none when it could not be loaded. Starts the load if need be and
    // waits for it. Any thread.
    const AdapterFactories* factories();
    // The user's text for why it could not be loaded; empty while it loads or when it did.
    std::string failure();
    // On the main thread: `then` runs on the main queue once the load has ended, with the
    // makers or none. Starts no load.
    void whenLoaded(std::function<void(const AdapterFactories*)> then);

  private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace larchwell

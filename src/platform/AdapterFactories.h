#pragma once
// The adapters on libcurl, libsecret, GIO and SQLite, and core's own on libcrypto and libpsl, as
// the adapter module hands them out: one maker per port. The module and the static platform
// library both hold them.

#include "DesktopPrograms.h"
#include "HistoryStore.h"
#include "HttpSession.h"
#include "PathMonitor.h"
#include "PublicSuffixList.h"
#include "Queue.h"
#include "SecretCodec.h"
#include "SecureItemStore.h"
#include "SystemMounts.h"

#include <memory>
#include <string>

namespace larchwell {

struct AdapterFactories {
    // The layout of this struct; a module of another build with another one is refused.
    int version;
    std::shared_ptr<HttpSession> (*httpSession)();
    std::shared_ptr<SecureItemStore> (*secureItemStore)();
    // The usage history in the user's state folder.
    std::shared_ptr<HistoryStore> (*historyStore)();
    // `label` names the monitor's thread.
    std::unique_ptr<PathMonitor> (*pathMonitor)(std::string label);
    // On the main thread.
    std::shared_ptr<DesktopPrograms> (*desktopPrograms)();
    // The shares the file manager mounts through GVfs; on the main thread, which `mainQueue`
    // runs on.
    SystemMounts (*fileManagerMounts)(std::shared_ptr<Queue> mainQueue);
    std::shared_ptr<const SecretCodec> (*secretCodec)();
    // Reads the list; any thread.
    std::shared_ptr<const PublicSuffixList> (*publicSuffixList)();
};

inline constexpr int adapterFactoriesVersion = 2;

const AdapterFactories& adapterFactories();

} // namespace larchwell

// The module's entry, looked up by this name: its makers, once GLib's types are prepared.
extern "C" const larchwell::AdapterFactories* larchwell_adapter_factories();

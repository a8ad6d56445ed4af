#pragma once
// The ports whose adapters the adapter module holds (AdapterModule.h), each made from the
// module at its first use. A call that needs the adapter waits for the load; starting a monitor
// does not, it begins once the module is there. Where the module could not be loaded, each
// answers as its component would if it were absent, until the program has reported it and quit.

#include "AdapterModule.h"
#include "DesktopPrograms.h"
#include "HistoryStore.h"
#include "HttpSession.h"
#include "PathMonitor.h"
#include "PublicSuffixList.h"
#include "SecretCodec.h"
#include "SecureItemStore.h"
#include "SystemMounts.h"

#include <memory>
#include <string>

namespace larchwell {

std::shared_ptr<HttpSession> loadedHttpSession(std::shared_ptr<AdapterModule> module,
                                               std::shared_ptr<Queue> mainQueue);
std::shared_ptr<SecureItemStore> loadedSecureItemStore(std::shared_ptr<AdapterModule> module);
std::shared_ptr<HistoryStore> loadedHistoryStore(std::shared_ptr<AdapterModule> module);
// On the main thread.
std::unique_ptr<PathMonitor> loadedPathMonitor(std::shared_ptr<AdapterModule> module,
                                               std::string label);
std::shared_ptr<DesktopPrograms> loadedDesktopPrograms(std::shared_ptr<AdapterModule> module,
                                                       std::shared_ptr<Queue> mainQueue);
std::shared_ptr<const SecretCodec> loadedSecretCodec(std::shared_ptr<AdapterModule> module);
std::shared_ptr<const PublicSuffixList>
loadedPublicSuffixList(std::shared_ptr<AdapterModule> module);
// On the main thread: the file manager's mounts, none until the module is loaded; their events
// begin then.
SystemMounts loadedFileManagerMounts(std::shared_ptr<AdapterModule> module,
                                     std::shared_ptr<Queue> mainQueue);

} // namespace larchwell

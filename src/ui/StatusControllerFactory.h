#pragma once
// Builds a status controller on the desktop's adapters: the tray item and popover, Qt's timers,
// GIO's network monitor, the libcurl session, the Secret Service keyring and the desktop's
// notification service.

#include "StatusController.h"

#include <memory>

namespace larchwell {

// On the main thread, with the application object made. The controller is not started.
std::shared_ptr<StatusController> makeStatusController();

} // namespace larchwell

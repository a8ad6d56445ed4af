#pragma once
// Builds a status controller on the desktop's adapters: the tray item and popover, Qt's timers,
// GIO's network monitor, the libcurl session and the Secret Service keyring; and the preferences
// window of an application that has none.

#include "StatusController.h"

#include <memory>

namespace larchwell {

// On the main thread, with the application object made. The controller is not started.
std::shared_ptr<StatusController> makeStatusController();

// The preferences window shown while no status controller exists, on the same keyring.
std::unique_ptr<PreferencesWindow> makePreferencesWindow(std::function<void()> onSaved);

} // namespace larchwell

#pragma once
// Builds a status controller on the desktop's adapters: the tray item and popover, Qt's timers,
// GIO's network monitor, the libcurl session, the Secret Service keyring and the desktop's
// notification service; and the preferences window of an application that has none.

#include "StatusController.h"

#include <functional>
#include <memory>

namespace larchwell {

// On the main thread, with the application object made. The controller is not started; it
// hands every result it shows to `resultShown` (the notifications and the bus, which outlive it),
// and finds the share it examines and whose trash it shows through `homeShare`.
std::shared_ptr<StatusController>
makeStatusController(std::function<void(const FetchResult&)> resultShown,
                     std::function<std::optional<Mount>()> homeShare = nullptr);

// The preferences window shown while no status controller exists, on the same keyring.
std::unique_ptr<PreferencesWindow> makePreferencesWindow(std::function<void()> onSaved);

} // namespace larchwell

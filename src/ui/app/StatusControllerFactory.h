#pragma once
// Builds a status controller on the desktop's adapters: the tray item and popover, Qt's timers,
// GIO's network monitor, the libcurl session, the Secret Service keyring and the desktop's
// notification service; and the preferences window of an application that has none.

#include "QuotaNotifications.h"
#include "StatusController.h"

#include <memory>

namespace larchwell {

// On the main thread, with the application object made. The controller is not started; it
// hands what it shows to `notifications` and records its reports in `history` (none: no
// history), which both outlive it.
std::shared_ptr<StatusController>
makeStatusController(std::shared_ptr<QuotaNotifications> notifications,
                     std::shared_ptr<UsageHistory> history);

// The usage history in the user's state folder, written on a queue of its own.
std::shared_ptr<UsageHistory> makeUsageHistory();

// The preferences window shown while no status controller exists, on the same keyring; a save
// that switches the history off erases `history` (none: nothing to erase).
std::unique_ptr<PreferencesWindow> makePreferencesWindow(std::function<void()> onSaved,
                                                         std::shared_ptr<UsageHistory> history);

} // namespace larchwell

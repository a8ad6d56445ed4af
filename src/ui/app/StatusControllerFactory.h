#pragma once
// Builds a status controller on the desktop's adapters: the tray item and popover, Qt's timers,
// GIO's network monitor, the libcurl session, the Secret Service keyring and the desktop's
// notification service; and the preferences window of an application that has none. The
// adapters on GIO, libcurl, libsecret and SQLite come from the adapter module.

#include "AdapterModule.h"
#include "StatusController.h"

#include <functional>
#include <memory>

namespace larchwell {

// What a controller hands on and asks for, all of which outlives it.
struct ControllerLinks {
    std::shared_ptr<AdapterModule> adapters;
    // Every result it shows: the notifications and the bus.
    std::function<void(const FetchResult&)> resultShown;
    // Keeps its reports and forecasts from them; none keeps no history.
    std::shared_ptr<UsageHistory> history;
    // Each update of the history it shows: the forecast's notification.
    std::function<void(const HistoryUpdate&)> historyShown;
    // The share it examines and whose trash it shows.
    std::function<std::optional<Mount>()> homeShare;
};

// On the main thread, with the application object made. The controller is not started; it
// hands on and asks for what `links` say.
std::shared_ptr<StatusController> makeStatusController(ControllerLinks links);

// The usage history in the user's state folder, written on a queue of its own.
std::shared_ptr<UsageHistory> makeUsageHistory(std::shared_ptr<AdapterModule> adapters);

// The preferences window shown while no status controller exists, on the same keyring; a save
// that switches the history off erases `history` (none: nothing to erase).
std::unique_ptr<PreferencesWindow> makePreferencesWindow(std::function<void()> onSaved,
                                                         std::shared_ptr<UsageHistory> history,
                                                         std::shared_ptr<AdapterModule> adapters);

} // namespace larchwell

#pragma once
// The program's presence in the tray while the file server's share is mounted: polls the
// quota client (at start, every 300 s, on refresh, after saving preferences, when the network
// returns), at most one fetch at a time, user-initiated fetches at least
// `minUserFetchInterval` apart, and renders every result.

#include "Application.h"
#include "DesktopPrograms.h"
#include "MountTable.h"
#include "PathMonitor.h"
#include "Popover.h"
#include "PreferencesWindow.h"
#include "Queue.h"
#include "QuotaClient.h"
#include "QuotaSearch.h"
#include "ShareTrash.h"
#include "StatusItem.h"
#include "TimerScheduler.h"
#include "UsageHistory.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace larchwell {

class StatusController : public std::enable_shared_from_this<StatusController> {
  public:
    using PreferencesFactory =
        std::function<std::unique_ptr<PreferencesWindow>(std::function<void()> onSaved)>;

    // The parts the controller owns for one start–stop cycle.
    struct Environment {
        std::shared_ptr<Queue> mainQueue;
        std::shared_ptr<QuotaClient> client;
        std::unique_ptr<StatusItem> statusItem;
        std::unique_ptr<Popover> popover;
        std::shared_ptr<TimerScheduler> timers;
        std::unique_ptr<PathMonitor> pathMonitor;
        PreferencesFactory makePreferences;
        std::shared_ptr<Application> application;
        // Called with every report and every failure the controller shows.
        std::function<void(const FetchResult&)> resultShown = nullptr;
        // The home share as mounted now (none while it is not), the programs that examine it
        // and its trash; without them the panel offers neither.
        std::function<std::optional<Mount>()> homeShare = nullptr;
        std::shared_ptr<DesktopPrograms> programs = nullptr;
        std::shared_ptr<ShareTrash> trash = nullptr;
        // Keeps the reports and forecasts from them; none keeps no history.
        std::shared_ptr<UsageHistory> history = nullptr;
        // Called with each update of the history the panel shows.
        std::function<void(const HistoryUpdate&)> historyShown = nullptr;
    };

    static constexpr double pollInterval = 300;
    // However fast refreshes come (the bus, the command line, the menu, the panel), the
    // service sees at most one user-initiated request per interval.
    static constexpr double minUserFetchInterval = 2;

    static std::shared_ptr<StatusController> create(Environment environment);
    StatusController(const StatusController&) = delete;
    StatusController& operator=(const StatusController&) = delete;

    void start();
    // Releases the monitor, the timer, the client, the popover, the preferences window and
    // the tray item. The last call on a controller.
    void stop();

    void togglePopover();
    void refreshClicked();
    void openPreferences();
    // What a save in the preferences window asks: a new session, polled at once.
    void preferencesSaved();
    void quitApp();
    // Shows the panel, or brings it to the front: beside the item, or in a window of its own
    // where no tray shows the item.
    void reveal();
    void poll(bool userInitiated);
    void handleNetworkChange(bool up);
    // Opens the home share in the disk-usage analyser.
    void examine();
    // Asks, then empties the home share's trash.
    void emptyTrashClicked();

    // For tests: whether a fetch is outstanding.
    bool isPolling() const { return polling_; }
    // What the desktop's search finds: the report shown now, none after a failure shown.
    const std::optional<QuotaSearchResult>& searchResult() const { return searchResult_; }

  private:
    explicit StatusController(Environment environment);

    void startTimerIfNeeded();
    void startUserFetchInterval();
    void userFetchIntervalEnded();
    void setStatusItemDescription(const std::string& text);
    void completeFetch(FetchResult result, const std::string& previous);
    void render(const PanelContent& content);
    void showPanel();
    void measureTrash();
    void trashMeasured(const std::string& topdir, TrashSize size);
    void emptyTrash(const std::string& topdir);
    void trashEmptied(bool complete);
    void showHistory(const Quota& quota);
    void applyHistory(const HistoryContent& content);

    Environment env_;
    std::unique_ptr<Timer> timer_;
    // Runs from the start of a user-initiated fetch for `minUserFetchInterval`.
    std::unique_ptr<Timer> userFetchInterval_;
    std::unique_ptr<PreferencesWindow> prefs_;
    bool polling_ = false;
    bool repollPending_ = false;
    // The user asked for a fetch during the interval: it runs when the interval ends.
    bool userFetchDeferred_ = false;
    bool networkUp_ = true;
    std::optional<QuotaSearchResult> searchResult_;
    // The last report's soft limit of space, which decides when the trash is mentioned.
    std::optional<double> spaceSoft_;
    // The trash last measured, and where; none until the panel first opens.
    std::optional<TrashSize> trashSize_;
    std::string trashTopdir_;
    bool trashBusy_ = false; // being measured or emptied
    std::uint64_t historyGeneration_ = 0;
};

} // namespace larchwell

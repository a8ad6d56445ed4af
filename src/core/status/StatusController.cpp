/*
 * Runs the tray item and the popover from timer ticks, network changes, clicks and fetch results.
 * Fetches start in poll(), which drops, queues or defers a request when one cannot run now;
 * completeFetch() then renders the result or puts the old title back, and serves a queued request.
 * The trash and history work beside this with their own guards: a busy flag and a generation
 * number. The state is plain members without locks, so calls and callbacks belong on the main
 * thread.
 */
#include "StatusController.h"

#include "DiskUsageAnalyser.h"
#include "Formatting.h"
#include "Settings.h"
#include "StatusTitle.h"
#include "WhileAlive.h"

#include <utility>

namespace larchwell {

// The constructor is private, which std::make_shared could not reach. The shared owner has to
// exist before start(), whose weak_from_this() would otherwise give an empty pointer.
std::shared_ptr<StatusController> StatusController::create(Environment environment) {
    return std::shared_ptr<StatusController>(new StatusController(std::move(environment)));
}

StatusController::StatusController(Environment environment) : env_(std::move(environment)) {}

void StatusController::start() {
    const PanelContent initial = initialContent();
    env_.statusItem->setTitle(initial.statusTitle);
    setStatusItemDescription(initial.statusDescription);

    env_.statusItem->setClickAction(whileAlive(this, &StatusController::togglePopover));
    env_.statusItem->setMenu({
        .showPanel = whileAlive(this, &StatusController::reveal),
        .refresh = whileAlive(this, &StatusController::refreshClicked),
        .preferences = whileAlive(this, &StatusController::openPreferences),
        .examine = whileAlive(this, &StatusController::examine),
        .quit = whileAlive(this, &StatusController::quitApp),
    });
    PanelActions actions{
        whileAlive(this, &StatusController::refreshClicked),
        whileAlive(this, &StatusController::openPreferences),
        whileAlive(this, &StatusController::quitApp),
    };
    actions.examine = whileAlive(this, &StatusController::examine);
    actions.emptyTrash = whileAlive(this, &StatusController::emptyTrashClicked);
    env_.popover->buildPanel(std::move(actions));

    // Reports arrive on the monitor's queue; only the main thread touches the controller.
    env_.pathMonitor->start([weak = weak_from_this(), mainQueue = env_.mainQueue](bool satisfied) {
        // The queue and the weak pointer are captured by value, so the monitor's queue reads no
        // member of the controller.
        mainQueue->async(whileAlive(
            weak, [satisfied](StatusController& self) { self.handleNetworkChange(satisfied); }));
    });
    poll(false);
    startTimerIfNeeded();
}

// Both timers end before the client is invalidated, so that neither starts another fetch on it.
void StatusController::stop() {
    env_.pathMonitor->cancel();
    if (timer_)
        timer_->invalidate();
    timer_.reset();
    if (userFetchInterval_)
        userFetchInterval_->invalidate();
    userFetchInterval_.reset();
    env_.client->invalidate();
    env_.popover->close();
    if (prefs_)
        prefs_->close();
    prefs_.reset();
    env_.statusItem->remove();
}

void StatusController::poll(bool userInitiated) {
    if (polling_) {
        // A tick or a network poll meeting an outstanding fetch is dropped; the user's wish is
        // kept.
        if (userInitiated)
            repollPending_ = true;
        return;
    }
    // Further requests within the interval set the same flag, so five quick clicks lead to one
    // later fetch, not five.
    if (userInitiated && userFetchInterval_) {
        userFetchDeferred_ = true;
        return;
    }
    // Tested before the interval starts, so a request made offline uses up no interval. It is not
    // kept either: the poll on the network's return takes its place.
    if (!networkUp_)
        return;
    if (userInitiated)
        startUserFetchInterval();
    // Set before fetch() is called: a completion arriving during that call would clear the flag
    // first, and setting it afterwards would block later polls.
    polling_ = true;
    env_.popover->setRefreshEnabled(false);
    env_.statusItem->setRefreshEnabled(false);

    // Taken before the fetching mark is added and handed to the completion, which needs the
    // unmarked title when it shows no result.
    const std::string previous = env_.statusItem->title();
    env_.statusItem->setTitle(markFetching(previous));

    env_.client->fetch(userInitiated,
                       whileAlive(this, [previous](StatusController& self, FetchResult result) {
                           self.completeFetch(std::move(result), previous);
                       }));
}

void StatusController::completeFetch(FetchResult result, const std::string& previous) {
    polling_ = false;
    env_.popover->setRefreshEnabled(true);
    env_.statusItem->setRefreshEnabled(true);

    bool shown = true;
    if (const auto* quota = std::get_if<Quota>(&result)) {
        const Locale locale = currentLocale();
        const PanelContent content = renderReport(*quota, locale);
        render(content);
        spaceSoft_ = quota->space ? quota->space->soft : std::nullopt;
        // The soft limit may have changed with this report, so the line is worded again. While the
        // trash is busy the line is left to that work, which writes it when it ends.
        if (trashSize_ && !trashBusy_)
            env_.popover->setTrashLine(trashLine(*trashSize_, spaceSoft_, locale));
        searchResult_ = QuotaSearchResult{statusLine(*quota, locale), content.statusDescription};
        showHistory(*quota);
    } else {
        const auto& error = std::get<QuotaError>(result);
        // Superseded work, and failures while offline, are not shown: the title comes back.
        shown = error.kind != QuotaError::Kind::cancelled && networkUp_;
        if (shown) {
            render(renderFailure(error, Settings::shareHost()));
            searchResult_.reset();
            // Nothing of the last report survives a failure, its forecast neither.
            ++historyGeneration_;
            applyHistory({});
        } else {
            // Starting a fetch changed the title but neither the tooltip nor the panel's figures,
            // so the title is what has to be restored.
            env_.statusItem->setTitle(previous);
        }
    }
    if (shown && env_.resultShown)
        env_.resultShown(result);

    // The queued request goes through poll() again and still respects the interval. With a user
    // fetch at 0 s, a second request at 0.5 s and the result at 1 s, the second fetch is deferred
    // and starts at 2 s.
    if (repollPending_) {
        repollPending_ = false;
        poll(true);
    }
}

void StatusController::startUserFetchInterval() {
    userFetchInterval_ = env_.timers->scheduleRepeating(
        minUserFetchInterval, whileAlive(this, &StatusController::userFetchIntervalEnded));
}

void StatusController::userFetchIntervalEnded() {
    // The timer repeats, but is ended at its first tick to serve as a single delay. It must be
    // gone before poll(true), which would otherwise find the interval still running and defer the
    // request again.
    userFetchInterval_->invalidate();
    userFetchInterval_.reset();
    if (std::exchange(userFetchDeferred_, false))
        poll(true);
}

void StatusController::render(const PanelContent& content) {
    env_.statusItem->setTitle(content.statusTitle);
    setStatusItemDescription(content.statusDescription);
    env_.popover->apply(content);
    env_.popover->resizeToContent();
}

void StatusController::showHistory(const Quota& quota) {
    // Only the answer for the latest result may show: a later one has been rendered since.
    const auto generation = ++historyGeneration_;
    // The generation has already been raised here, so an answer still under way from before the
    // history was switched off is dropped too.
    if (!env_.history || !Settings::keepHistory()) {
        applyHistory({});
        return;
    }
    env_.history->record(
        quota, whileAlive(this, [generation](StatusController& self, HistoryUpdate update) {
            // A record made under generation 5 is ignored once a newer report or a shown failure
            // has raised the number to 6.
            if (generation != self.historyGeneration_)
                return;
            self.applyHistory(update.content);
            if (self.env_.historyShown)
                self.env_.historyShown(update);
        }));
}

void StatusController::applyHistory(const HistoryContent& content) {
    env_.popover->setHistory(content);
    env_.popover->resizeToContent();
}

void StatusController::startTimerIfNeeded() {
    if (timer_)
        return;
    timer_ = env_.timers->scheduleRepeating(
        pollInterval, whileAlive(this, [](StatusController& self) { self.poll(false); }));
}

void StatusController::handleNetworkChange(bool up) {
    // networkUp_ starts as true, so a first report that the network is up does nothing and adds no
    // second poll to the one in start().
    if (up == networkUp_)
        return;
    networkUp_ = up;
    if (up) {
        env_.popover->setErrorLine(PanelLine{});
        env_.popover->resizeToContent();
        startTimerIfNeeded();
        poll(false);
        return;
    }
    // Stops the ticks but not a fetch already under way: if that still brings a report it is
    // rendered, while a failure only restores the title.
    if (timer_)
        timer_->invalidate();
    timer_.reset();
    env_.popover->setErrorLine(offlineNotice());
    env_.popover->resizeToContent();
}

void StatusController::setStatusItemDescription(const std::string& text) {
    env_.statusItem->setDescription(text);
}

void StatusController::togglePopover() {
    if (env_.popover->isShown())
        env_.popover->close();
    else
        showPanel();
}

void StatusController::refreshClicked() {
    poll(true);
}

void StatusController::openPreferences() {
    env_.popover->close();
    // The window is made once and then shown again on later calls, until stop() releases it.
    if (!prefs_) {
        prefs_ = env_.makePreferences(whileAlive(this, &StatusController::preferencesSaved));
    }
    prefs_->showWindow();
    env_.application->activate();
}

void StatusController::preferencesSaved() {
    // The session is reset before polling so that the new fetch starts from it. If a fetch is
    // outstanding, the poll is queued and runs after that one completes.
    env_.client->resetSession();
    poll(true);
}

void StatusController::reveal() {
    showPanel();
}

void StatusController::showPanel() {
    // Without a tray the quota must still be one activation away.
    env_.popover->show(env_.statusItem->isShown() ? PanelAnchor::trayItem : PanelAnchor::none);
    measureTrash();
}

void StatusController::examine() {
    const std::optional<Mount> share = env_.homeShare ? env_.homeShare() : std::nullopt;
    if (!share || !env_.programs)
        return;
    examineFolder(*env_.programs, share->folder,
                  whileAlive(this, [](StatusController& self, bool opened) {
                      if (opened)
                          return;
                      self.env_.popover->setErrorLine(examineFailedNotice());
                      self.showPanel();
                      self.env_.popover->resizeToContent();
                  }));
}

// Only a kernel mount has a trash of its own on the share; GVfs deletes on a share at once.
void StatusController::measureTrash() {
    if (trashBusy_ || !env_.trash || !env_.homeShare)
        return;
    const std::optional<Mount> share = env_.homeShare();
    // Forgetting the size also keeps later reports from bringing the line back and makes
    // emptyTrashClicked() do nothing.
    if (!share || share->kind != Mount::Kind::kernel) {
        trashSize_.reset();
        env_.popover->setTrashLine({});
        return;
    }
    // One flag covers measuring and emptying, so the two never overlap; trashMeasured() or
    // trashEmptied() has to clear it.
    trashBusy_ = true;
    env_.trash->measure(
        share->folder,
        whileAlive(this, [topdir = share->folder](StatusController& self, TrashSize size) {
            self.trashMeasured(topdir, size);
        }));
}

void StatusController::trashMeasured(const std::string& topdir, TrashSize size) {
    trashBusy_ = false;
    trashSize_ = size;
    // Kept together with the size, so that emptying acts on the folder whose figures the user was
    // shown.
    trashTopdir_ = topdir;
    env_.popover->setTrashLine(trashLine(size, spaceSoft_, currentLocale()));
    env_.popover->resizeToContent();
}

void StatusController::emptyTrashClicked() {
    if (trashBusy_ || !trashSize_ || !env_.trash)
        return;
    env_.popover->confirm(
        emptyTrashConfirmation(*trashSize_, currentLocale()),
        whileAlive(this, [topdir = trashTopdir_](StatusController& self, bool confirmed) {
            if (confirmed)
                self.emptyTrash(topdir);
        }));
}

void StatusController::emptyTrash(const std::string& topdir) {
    // Checked again because the answer comes later: opening the panel meanwhile may have started a
    // measurement.
    if (trashBusy_)
        return;
    trashBusy_ = true;
    // Fixed at the start, so progress is counted against one total until the work ends.
    const std::uint64_t total = trashSize_ ? trashSize_->entries : 0;
    const Locale locale = currentLocale();
    env_.popover->setTrashLine(emptyingLine(0, total, locale));
    env_.trash->empty(topdir,
                      whileAlive(this,
                                 [total, locale](StatusController& self, std::uint64_t removed) {
                                     self.env_.popover->setTrashLine(
                                         emptyingLine(removed, total, locale));
                                 }),
                      whileAlive(this, &StatusController::trashEmptied));
}

void StatusController::trashEmptied(bool complete) {
    // Must be cleared before measureTrash(), which returns at once while the flag is set.
    trashBusy_ = false;
    if (!complete) {
        env_.popover->setTrashLine(emptyingFailedLine());
        env_.popover->resizeToContent();
    } else {
        measureTrash();
    }
    // The quota counted what was deleted.
    poll(true);
}

void StatusController::quitApp() {
    env_.application->terminate();
}

} // namespace larchwell

#include "AppDelegate.h"

#include "HostMatch.h"
#include "Settings.h"
#include "WhileAlive.h"

#include <cstdlib>

namespace larchwell {

std::shared_ptr<AppDelegate> AppDelegate::create(std::unique_ptr<MountTable> mountTable,
                                                 std::unique_ptr<MountEvents> mountEvents,
                                                 ControllerFactory makeController,
                                                 PreferencesFactory makePreferences) {
    return std::shared_ptr<AppDelegate>(
        new AppDelegate(std::move(mountTable), std::move(mountEvents), std::move(makeController),
                        std::move(makePreferences)));
}

AppDelegate::AppDelegate(std::unique_ptr<MountTable> mountTable,
                         std::unique_ptr<MountEvents> mountEvents, ControllerFactory makeController,
                         PreferencesFactory makePreferences)
    : watcher_(std::move(mountTable), std::move(mountEvents)),
      makeController_(std::move(makeController)), makePreferences_(std::move(makePreferences)) {}

void AppDelegate::applicationDidFinishLaunching() {
    Settings::registerDefaults();
    // Weakly: the watcher belongs to the delegate.
    watcher_.onChange = whileAlive(this, &AppDelegate::reevaluate);
    reevaluate();
}

void AppDelegate::applicationWillTerminate() {
    if (controller_) {
        controller_->stop();
        controller_.reset();
    }
}

void AppDelegate::openPreferences() {
    // One preferences window at a time: the open one is brought to the front.
    if (controller_ && !(prefs_ && prefs_->isShown())) {
        controller_->openPreferences();
        return;
    }
    if (!prefs_) {
        prefs_ = makePreferences_(whileAlive(this, &AppDelegate::ownPreferencesSaved));
    }
    prefs_->showWindow();
}

void AppDelegate::ownPreferencesSaved() {
    // Opened while no controller existed, the window may be saved after one came: that one
    // takes the new settings as from its own window.
    const bool running = controller_ != nullptr;
    reevaluate();
    if (running && controller_)
        controller_->preferencesSaved();
}

void AppDelegate::activate() {
    if (controller_)
        controller_->reveal();
    else
        openPreferences();
}

void AppDelegate::perform(NotificationAction action) {
    switch (action) {
    case NotificationAction::openPanel:
        activate();
        return;
    case NotificationAction::openPreferences:
        openPreferences();
        return;
    case NotificationAction::examine:
        // Nothing to examine once the share is gone.
        if (controller_)
            controller_->examine();
        return;
    }
}

std::optional<QuotaSearchResult> AppDelegate::searchResult() const {
    return controller_ ? controller_->searchResult() : std::nullopt;
}

std::optional<Mount> AppDelegate::homeShare() const {
    const std::string host = HostMatch::canonical(Settings::shareHost());
    if (host.empty())
        return std::nullopt;
    const char* home = std::getenv("HOME");
    return watcher_.homeShare(host, Settings::username(), home ? home : "");
}

void AppDelegate::refresh() {
    if (controller_)
        controller_->refresh();
}

void AppDelegate::reevaluate() {
    const std::string host = HostMatch::canonical(Settings::shareHost());
    // An empty host never matches, so the mount table is not even read for it.
    if (!host.empty() && watcher_.mountedServerHosts().contains(host)) {
        if (controller_)
            return; // neither restarted nor asked to poll
        std::unique_ptr<Controller> fresh = makeController_();
        fresh->start();
        controller_ = std::move(fresh);
        return;
    }
    if (controller_) {
        controller_->stop();
        controller_.reset();
    }
}

} // namespace larchwell

/*
 * Keeps a controller running while the configured share host is among the mounted servers, and
 * none otherwise. Launch, mount changes and the delegate's own preferences window all lead to
 * reevaluate(), which compares the two and starts or stops the controller. Preferences open
 * through the controller when there is one, else in a window the delegate makes itself.
 */
#include "AppDelegate.h"

#include "HostMatch.h"
#include "Settings.h"

namespace larchwell {

std::shared_ptr<AppDelegate> AppDelegate::create(std::unique_ptr<MountTable> mountTable,
                                                 std::unique_ptr<MountEvents> mountEvents,
                                                 ControllerFactory makeController,
                                                 PreferencesFactory makePreferences) {
    // A shared_ptr must own the delegate: weak_from_this() would otherwise give an empty pointer
    // and the callbacks would do nothing.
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
    // Comes before the first reevaluate(), which reads the share host from the settings.
    Settings::registerDefaults();
    // Weakly: the watcher belongs to the delegate.
    watcher_.onChange = [weak = weak_from_this()] {
        if (const auto self = weak.lock())
            self->reevaluate();
    };
    // Picks up a share mounted before launch, without waiting for a change.
    reevaluate();
}

void AppDelegate::applicationWillTerminate() {
    if (controller_) {
        controller_->stop();
        controller_.reset();
    }
}

void AppDelegate::openPreferences() {
    if (controller_) {
        controller_->openPreferences();
        return;
    }
    // Made once and reused: reevaluate() closes this window but keeps the object.
    if (!prefs_) {
        prefs_ = makePreferences_([weak = weak_from_this()] {
            if (const auto self = weak.lock())
                self->reevaluate();
        });
    }
    prefs_->showWindow();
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
        // Stored only once start() has returned, so a throw there leaves controller_ empty.
        controller_ = std::move(fresh);
        // From here on the controller's window is the preferences window; one at a time.
        if (prefs_)
            prefs_->close();
        return;
    }
    // The share is gone or the host setting was emptied; a later match builds a new controller.
    if (controller_) {
        controller_->stop();
        controller_.reset();
    }
}

} // namespace larchwell

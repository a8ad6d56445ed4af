#pragma once
// The application's delegate: owns the share watcher for the life of the process and, exactly
// while a share of the configured file server is mounted, one started status controller; and the
// requests that reach the program from outside (the menu entry, a second start, the bus).

#include "Notifier.h"
#include "PreferencesWindow.h"
#include "QuotaSearch.h"
#include "ShareWatcher.h"

#include <functional>
#include <memory>

namespace larchwell {

class AppDelegate : public std::enable_shared_from_this<AppDelegate> {
  public:
    // What the delegate needs of a status controller (StatusController behind a small adapter):
    // one start–stop cycle.
    class Controller {
      public:
        virtual ~Controller() = default;
        virtual void start() = 0;
        virtual void stop() = 0;
        // Its own preferences window, and a user-initiated poll.
        virtual void openPreferences() = 0;
        virtual void refresh() = 0;
        // The panel: beside the item, or in a window of its own where no tray shows it.
        virtual void reveal() = 0;
        // The settings were saved elsewhere: a new session, polled at once.
        virtual void preferencesSaved() = 0;
        // The report it shows, as the desktop's search finds it; none before one or after a
        // failure.
        virtual std::optional<QuotaSearchResult> searchResult() const = 0;
        // The home share in the desktop's disk-usage analyser.
        virtual void examine() = 0;
    };
    // Makes a fresh, not yet started controller.
    using ControllerFactory = std::function<std::unique_ptr<Controller>()>;
    // Makes the preferences window used while no controller exists.
    using PreferencesFactory =
        std::function<std::unique_ptr<PreferencesWindow>(std::function<void()> onSaved)>;

    // The watcher listens from here on, but nothing is evaluated before launch has finished.
    static std::shared_ptr<AppDelegate> create(std::unique_ptr<MountTable> mountTable,
                                               std::unique_ptr<MountEvents> mountEvents,
                                               ControllerFactory makeController,
                                               PreferencesFactory makePreferences);
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    // Called once, on the main thread, when the event loop is about to run.
    void applicationDidFinishLaunching();
    // Called on the main thread before the process exits.
    void applicationWillTerminate();

    // The delegate's own window while it is open; else the controller's while one exists;
    // otherwise the delegate's own, whose save applies the activation rule once, so a corrected
    // file server shows the item at once.
    void openPreferences();
    // Polls now; nothing to do while no controller exists.
    void refresh();
    // The program asked to come forward (its menu entry, a second start, a notification's
    // default action, a search result): the panel while a controller exists, else the
    // preferences.
    void activate();
    // A notification's action.
    void perform(NotificationAction action);
    // What the desktop's search finds: nothing while no share is mounted.
    std::optional<QuotaSearchResult> searchResult() const;
    // The mount of the configured file server's home share, read afresh; none while none is.
    std::optional<Mount> homeShare() const;

  private:
    AppDelegate(std::unique_ptr<MountTable> mountTable, std::unique_ptr<MountEvents> mountEvents,
                ControllerFactory makeController, PreferencesFactory makePreferences);

    void reevaluate();
    void ownPreferencesSaved();

    std::unique_ptr<Controller> controller_;
    ShareWatcher watcher_;
    ControllerFactory makeController_;
    PreferencesFactory makePreferences_;
    // Kept once made, like the controller's; left open when a controller comes, so nothing
    // typed is lost.
    std::unique_ptr<PreferencesWindow> prefs_;
};

} // namespace larchwell

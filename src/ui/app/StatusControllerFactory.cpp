/*
 * Builds the controller, the usage history and the preferences window from the Qt classes and the
 * adapter module's parts. One main queue serves the quota client, the controller and the workers
 * that are handed it, and one keyring store serves both the client and the preferences window. A
 * shared handle joins two objects that do not know each other: each new preferences window writes
 * its widget there, and the application object reads it to bring that window forward.
 */
#include "StatusControllerFactory.h"

#include "BuildConfig.h"
#include "Clock.h"
#include "LoadedAdapters.h"
#include "PopoverWindow.h"
#include "PreferencesWindowController.h"
#include "QtMainQueue.h"
#include "QtTimerScheduler.h"
#include "SerialQueue.h"
#include "TrashWorker.h"
#include "TrayStatusItem.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>

namespace larchwell {

namespace {

// The preferences window last made, so the application can bring it to the front.
using PreferencesHandle = std::shared_ptr<QPointer<QWidget>>;

// Owns the window's controller and publishes its widget in the handle. The QPointer there turns
// null when the widget is destroyed, so the handle may outlive the window.
class DesktopPreferencesWindow final : public PreferencesWindow {
  public:
    DesktopPreferencesWindow(std::function<void()> onSaved, std::shared_ptr<SecureItemStore> store,
                             const PreferencesHandle& handle,
                             const std::shared_ptr<UsageHistory>& history)
        : controller_(std::move(onSaved), std::move(store), XdgAutostart{}, eraser(history)) {
        *handle = controller_.window();
    }
    void showWindow() override { controller_.showWindow(); }
    void close() override { controller_.close(); }
    bool isShown() const override { return controller_.window()->isVisible(); }

  private:
    // Static because the constructor calls it while controller_ is still being built. Without a
    // history the function is empty; otherwise it shares ownership, so the history lives as long
    // as the function does.
    static std::function<void()> eraser(const std::shared_ptr<UsageHistory>& history) {
        if (!history)
            return {};
        return [history] { history->erase(); };
    }

    PreferencesWindowController controller_;
};

class DesktopApplication final : public Application {
  public:
    explicit DesktopApplication(PreferencesHandle preferences)
        : preferences_(std::move(preferences)) {}

    // Queued, so the action that asked finishes before the event loop ends.
    void terminate() override {
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                                  Qt::QueuedConnection);
    }
    void activate() override {
        // Null until a window has been made, and again once it is destroyed: then there is nothing
        // to raise.
        if (QWidget* window = *preferences_) {
            window->raise();
            window->activateWindow();
        }
    }

  private:
    PreferencesHandle preferences_;
};

} // namespace

std::shared_ptr<StatusController> makeStatusController(ControllerLinks links) {
    const std::string identifier(applicationIdentifier());
    auto mainQueue = std::make_shared<QtMainQueue>();
    auto keychain = loadedSecureItemStore(links.adapters);
    auto client = QuotaClient::create({
        mainQueue,
        std::make_shared<SerialQueue>(identifier + ".Keychain"),
        loadedHttpSession(links.adapters, mainQueue),
        std::make_shared<SystemClock>(),
        keychain,
        loadedSecretCodec(links.adapters),
        loadedPublicSuffixList(links.adapters),
    });

    auto statusItem = std::make_unique<TrayStatusItem>();
    // Taken before the item is moved into the controller. The popover's callback reads the tray's
    // geometry and last click at each call, so it must not run once the item is gone.
    TrayStatusItem* tray = statusItem.get();
    auto popover = std::make_unique<PopoverWindow>(
        [tray] { return TrayItemPlace(tray->geometry(), tray->hostClick()); });
    auto preferences = std::make_shared<QPointer<QWidget>>();

    // The braces fill by position, so the order of the entries matters. links.history is copied,
    // not moved, since both the preferences function and the controller hold it.
    return StatusController::create({
        mainQueue,
        std::move(client),
        std::move(statusItem),
        std::move(popover),
        std::make_shared<QtTimerScheduler>(),
        loadedPathMonitor(links.adapters, identifier + ".NetMon"),
        [keychain, preferences, history = links.history](std::function<void()> onSaved) {
            return std::make_unique<DesktopPreferencesWindow>(std::move(onSaved), keychain,
                                                              preferences, history);
        },
        std::make_shared<DesktopApplication>(preferences),
        std::move(links.resultShown),
        std::move(links.homeShare),
        loadedDesktopPrograms(links.adapters, mainQueue),
        std::make_shared<TrashWorker>(mainQueue),
        links.history,
        std::move(links.historyShown),
    });
}

std::shared_ptr<UsageHistory> makeUsageHistory(std::shared_ptr<AdapterModule> adapters) {
    return std::make_shared<UsageHistory>(UsageHistory::Environment{
        std::make_shared<QtMainQueue>(),
        std::make_shared<SerialQueue>(std::string(applicationIdentifier()) + ".History"),
        loadedHistoryStore(std::move(adapters)),
        std::make_shared<SystemClock>(),
    });
}

std::unique_ptr<PreferencesWindow> makePreferencesWindow(std::function<void()> onSaved,
                                                         std::shared_ptr<UsageHistory> history,
                                                         std::shared_ptr<AdapterModule> adapters) {
    // Nothing else holds this handle: no application object is made here, so the caller shows the
    // window through the returned pointer.
    return std::make_unique<DesktopPreferencesWindow>(
        std::move(onSaved), loadedSecureItemStore(std::move(adapters)),
        std::make_shared<QPointer<QWidget>>(), history);
}

} // namespace larchwell

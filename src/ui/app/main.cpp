// larchwell: the tray program. Its tray item exists exactly while a share of the configured file
// server is mounted; one instance runs per session, and a later start, the menu entry or the bus
// reach it for the preferences, a refresh or quitting, and read the quota it shows.

#include "AdapterModule.h"
#include "AppDelegate.h"
#include "ApplicationIcon.h"
#include "ApplicationService.h"
#include "BuildConfig.h"
#include "Clock.h"
#include "CommandLine.h"
#include "ConsoleOutput.h"
#include "DBusNotifier.h"
#include "DisplayConnection.h"
#include "LayerShellPlacement.h"
#include "LoadedAdapters.h"
#include "Localization.h"
#include "PanelAccessibility.h"
#include "QtMainQueue.h"
#include "QtUserDefaults.h"
#include "QuotaNotifications.h"
#include "QuotaService.h"
#include "SearchProviders.h"
#include "Settings.h"
#include "StatusClient.h"
#include "StatusControllerFactory.h"
#include "SystemMounts.h"

#include <QApplication>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <malloc.h>
#include <memory>
#include <optional>
#include <unistd.h>
#include <vector>

namespace {

using namespace larchwell;

// The delegate's view of one status controller; the bus tells whether one runs.
class StartedController final : public AppDelegate::Controller {
  public:
    StartedController(std::shared_ptr<StatusController> controller, QuotaService& quota)
        : controller_(std::move(controller)), quota_(quota) {}
    // Before the start, whose first fetch may fail at once.
    void start() override {
        quota_.publish(startedSummary());
        controller_->start();
    }
    void stop() override {
        controller_->stop();
        quota_.publish(QuotaSummary{});
    }
    void openPreferences() override { controller_->openPreferences(); }
    void refresh() override { controller_->refreshClicked(); }
    void reveal() override { controller_->reveal(); }
    void preferencesSaved() override { controller_->preferencesSaved(); }
    void examine() override { controller_->examine(); }
    std::optional<QuotaSearchResult> searchResult() const override {
        return controller_->searchResult();
    }

  private:
    std::shared_ptr<StatusController> controller_;
    QuotaService& quota_;
};

// The write end of the pipe on which the signal handler reports a request to stop; the one
// thing a handler may safely touch.
int stopRequestFd = -1;

void requestStop(int) {
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const auto written = write(stopRequestFd, &byte, 1);
    errno = saved;
}

// SIGTERM (logout, systemd), SIGINT (a terminal) and SIGHUP (its closing) end the event loop
// like the quit button, so the active controller is stopped before the process exits. A second
// signal, if stopping hangs, ends the process at once (SA_RESETHAND). Handlers, unlike a signal
// mask, are not inherited by programs that Qt may start (a D-Bus daemon).
std::unique_ptr<QSocketNotifier> quitOnStopSignals() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return nullptr;
    stopRequestFd = fds[1];
    struct sigaction action = {};
    action.sa_handler = requestStop;
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &action, nullptr);

    auto notifier = std::make_unique<QSocketNotifier>(fds[0], QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, [readFd = fds[0]] {
        char bytes[16];
        while (read(readFd, bytes, sizeof bytes) > 0) {
        }
        QCoreApplication::quit();
    });
    return notifier;
}

QStringList argumentList(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

// The application object: with widgets where a display answers; without, a start can still
// hand its request to the running instance over the bus.
std::unique_ptr<QCoreApplication> makeApplication(int& argc, char** argv, bool withDisplay) {
    if (!withDisplay)
        return std::make_unique<QCoreApplication>(argc, argv);
    // Before anything asks Qt for the application's accessible interface, which is made once: a
    // screen reader at login must find the popover when it first opens.
    installPanelAccessibility();
    // While no other thread reads the environment.
    LayerShellPlacement::allowRolelessWindows();
    auto application = std::make_unique<QApplication>(argc, argv);
    // The Wayland app id and the desktop entry's name: task bars group the windows under it.
    QApplication::setDesktopFileName(QString::fromUtf8(applicationIdentifier()));
    QApplication::setWindowIcon(applicationIcon());
    // Qt takes the direction from the system locale (LANG), the texts may be in another
    // language (LANGUAGE): the windows are mirrored for the language the texts are in.
    QApplication::setLayoutDirection(textsRunRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    // Closing the preferences window, the only real window, must not end the program.
    QApplication::setQuitOnLastWindowClosed(false);
    // The autostart entry starts the program at login; a session manager restoring it as well
    // would start a second one.
    const auto restartNever = [](QSessionManager& manager) {
        manager.setRestartHint(QSessionManager::RestartNever);
    };
    QObject::connect(application.get(), &QGuiApplication::commitDataRequest, restartNever);
    QObject::connect(application.get(), &QGuiApplication::saveStateRequest, restartNever);
    return application;
}

// What this start does once its bus role is known: the exit status when it ends here (it
// handed its request over, or has nothing to do), none when it runs as the instance.
std::optional<int> endHere(const ApplicationService& service, const CommandLine& commandLine,
                           const DisplayCheck& display) {
    switch (service.role()) {
    case ApplicationService::Role::secondary:
        // A bare start (a second autostart at login) asks nothing of the running instance.
        if (!commandLine.request)
            return 0;
        return service.forward(*commandLine.request) ? 0 : 1;
    case ApplicationService::Role::alone:
        printLine(L("app.no_session_bus"));
        break;
    case ApplicationService::Role::refused:
    case ApplicationService::Role::primary:
        break;
    }
    // Nothing runs that could be asked to quit.
    if (commandLine.request == ApplicationRequest::quit)
        return 0;
    if (!display.reachable) {
        printLine(display.unreached.empty() ? L("app.no_display")
                                            : L("app.display_unreachable", display.unreached));
        return 1;
    }
    return std::nullopt;
}

// The requests of this start and of the bus; those that come in before launch has finished
// wait for it.
class Requests {
  public:
    void perform(ApplicationRequest request) {
        if (!delegate_) {
            waiting_.push_back(request);
            return;
        }
        switch (request) {
        case ApplicationRequest::activate:
            delegate_->activate();
            break;
        case ApplicationRequest::preferences:
            delegate_->openPreferences();
            break;
        case ApplicationRequest::refresh:
            delegate_->refresh();
            break;
        case ApplicationRequest::quit:
            QCoreApplication::quit();
            break;
        }
    }
    // The desktop's search: nothing to find, and nothing to show, before launch has finished.
    std::optional<QuotaSearchResult> searchResult() const {
        return delegate_ ? delegate_->searchResult() : std::nullopt;
    }
    void activate() {
        if (delegate_)
            delegate_->activate();
    }
    // This start's own request first, then those that came over the bus meanwhile.
    void launched(std::shared_ptr<AppDelegate> delegate, std::optional<ApplicationRequest> own) {
        delegate_ = std::move(delegate);
        if (own)
            perform(*own);
        for (const ApplicationRequest request : std::exchange(waiting_, {}))
            perform(request);
    }

  private:
    std::shared_ptr<AppDelegate> delegate_;
    std::vector<ApplicationRequest> waiting_;
};

// Runs the instance: the delegate with the mount table and the status controllers it makes,
// until it is asked to quit.
int runInstance(Requests& requests, std::optional<ApplicationRequest> own, QuotaService& quota) {
    const auto mainQueue = std::make_shared<QtMainQueue>();
    const auto adapters =
        std::make_shared<AdapterModule>(AdapterModule::besideProgram(), mainQueue);
    if (const auto missing = adapters->missing()) {
        printLine(*missing);
        return 1;
    }
    const auto stopSignals = quitOnStopSignals();
    Settings::useStore(std::make_shared<QtUserDefaults>());
    SystemMounts mounts = makeSystemMounts(mainQueue, loadedFileManagerMounts(adapters, mainQueue));
    // The history thins itself once a day, whichever controller records.
    const auto history = makeUsageHistory(adapters);
    // One of each for the process: a notification of a past mount is replaced, not stacked, a
    // status is told once however often the share comes back, and a missing notification
    // service is reported once.
    const auto notifier = std::make_shared<DBusNotifier>();
    const auto notifications = std::make_shared<QuotaNotifications>(notifier, history);
    // The delegate knows the mounts; its controllers ask it for the home share.
    const auto delegate = std::make_shared<std::weak_ptr<AppDelegate>>();
    const auto homeShare = [delegate]() -> std::optional<Mount> {
        const auto self = delegate->lock();
        return self ? self->homeShare() : std::nullopt;
    };
    const auto launching = AppDelegate::create(
        std::move(mounts.table), std::move(mounts.events),
        [notifications, history, homeShare, adapters, &quota] {
            ControllerLinks links;
            links.adapters = adapters;
            links.resultShown = [notifications, &quota](const FetchResult& result) {
                notifications->observe(result);
                quota.publish(resultSummary(result, currentLocale(), SystemClock().now()));
            };
            links.history = history;
            links.historyShown = [notifications](const HistoryUpdate& update) {
                notifications->observeForecast(update);
            };
            links.homeShare = homeShare;
            return std::make_unique<StartedController>(makeStatusController(std::move(links)),
                                                       quota);
        },
        [history, adapters](std::function<void()> onSaved) {
            return makePreferencesWindow(std::move(onSaved), history, adapters);
        });
    *delegate = launching;
    // A notification outlives the controller that sent it: its actions go to the delegate.
    notifier->setActionHandler([weak = std::weak_ptr<AppDelegate>(launching)](auto action) {
        if (const auto self = weak.lock())
            self->perform(action);
    });

    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                     [&launching] { launching->applicationWillTerminate(); });
    // A module that is there but does not load ends the program as a start that fails.
    adapters->whenLoaded([adapters](const AdapterFactories* factories) {
        if (factories)
            return;
        printLine(adapters->failure());
        QCoreApplication::exit(1);
    });
    // Launch has finished once the event loop runs. The tray item is made then, and the
    // adapter module loads while it registers.
    QTimer::singleShot(0, QCoreApplication::instance(), [&] {
        launching->applicationDidFinishLaunching();
        requests.launched(launching, own);
        adapters->load();
    });
    return QCoreApplication::exec();
}

} // namespace

int main(int argc, char** argv) {
    // Its threads mostly wait and allocate little: one heap for all of them, not one each.
    mallopt(M_ARENA_MAX, 1);
    // A peer that closes a connection mid-write must fail that exchange, not end the program.
    std::signal(SIGPIPE, SIG_IGN);
    // Missing texts are reported at start, not at the first text shown.
    prepareTexts();

    // The class of the windows (WM_CLASS) and the entries' StartupWMClass.
    QCoreApplication::setApplicationName(QStringLiteral("Larchwell"));
    QCoreApplication::setApplicationVersion(QString::fromUtf8(projectVersion()));
    const CommandLine commandLine = parseCommandLine(argumentList(argc, argv));
    if (commandLine.exitCode)
        return *commandLine.exitCode;
    const QString identifier = QString::fromUtf8(applicationIdentifier());
    // A reader of the running instance: no display, no name of its own, no tray item.
    if (commandLine.status) {
        const QCoreApplication reader(argc, argv);
        return printStatus(identifier, commandLine.status->format, commandLine.status->follow);
    }
    const DisplayCheck display =
        checkDisplay(commandLine.platform.toStdString(), commandLine.display.toStdString());
    const auto application = makeApplication(argc, argv, display.reachable);

    Requests requests;
    // Exported before the application's name is taken, like the application's own object.
    const SearchProviders search(
        ApplicationService::objectPath(identifier),
        {[&requests] { return requests.searchResult(); }, [&requests] { requests.activate(); }});
    // Outlives the service, which exports it.
    QuotaService quota(QDBusConnection::sessionBus(), ApplicationService::objectPath(identifier));
    const ApplicationService service(
        identifier, [&requests](ApplicationRequest request) { requests.perform(request); },
        {&quota});
    if (const auto status = endHere(service, commandLine, display))
        return *status;
    return runInstance(requests, commandLine.request, quota);
}

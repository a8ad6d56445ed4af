// larchwell: the tray program. Its tray item exists exactly while a share of the configured file
// server is mounted; one instance runs per session, and a later start, the menu entry or the bus
// reach it for the preferences, a refresh or quitting.

#include "AppDelegate.h"
#include "ApplicationIcon.h"
#include "ApplicationService.h"
#include "BuildConfig.h"
#include "CommandLine.h"
#include "DBusNotifier.h"
#include "Localization.h"
#include "PanelAccessibility.h"
#include "QtMainQueue.h"
#include "QtUserDefaults.h"
#include "Settings.h"
#include "StatusControllerFactory.h"
#include "SystemMounts.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

using namespace larchwell;

// The delegate's view of one status controller.
class StartedController final : public AppDelegate::Controller {
  public:
    explicit StartedController(std::shared_ptr<StatusController> controller)
        : controller_(std::move(controller)) {}
    void start() override { controller_->start(); }
    void stop() override { controller_->stop(); }
    void openPreferences() override { controller_->openPreferences(); }
    void refresh() override { controller_->refreshClicked(); }

  private:
    std::shared_ptr<StatusController> controller_;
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

void printLine(const std::string& text) {
    const std::string line = text + '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
}

// Qt's X11 and Wayland platforms abort the process when they find no display; a platform that
// needs none (offscreen, for one) may be chosen explicitly.
bool displayAvailable() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        if (const char* value = std::getenv(name); value && value[0] != '\0')
            return true;
    }
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    return platform && platform[0] != '\0' && !std::strstr(platform, "xcb") &&
           !std::strstr(platform, "wayland");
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
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLine commandLine = parseCommandLine(arguments);
    if (commandLine.exitCode)
        return *commandLine.exitCode;
    if (!displayAvailable()) {
        printLine(L("app.no_display"));
        return 1;
    }

    // Before anything asks Qt for the application's accessible interface, which is made once: a
    // screen reader at login must find the popover when it first opens.
    installPanelAccessibility();
    QApplication application(argc, argv);
    const QString identifier = QString::fromUtf8(applicationIdentifier());
    // The Wayland app id and the desktop entry's name: task bars group the windows under it.
    QApplication::setDesktopFileName(identifier);
    QApplication::setWindowIcon(applicationIcon());
    // Closing the preferences window, the only real window, must not end the program.
    QApplication::setQuitOnLastWindowClosed(false);

    // Requests that come in before launch has finished wait for it.
    std::shared_ptr<AppDelegate> delegate;
    std::vector<ApplicationRequest> waiting;
    const auto perform = [&application, &delegate, &waiting](ApplicationRequest request) {
        if (!delegate) {
            waiting.push_back(request);
            return;
        }
        switch (request) {
        case ApplicationRequest::activate:
        case ApplicationRequest::preferences:
            delegate->openPreferences();
            break;
        case ApplicationRequest::refresh:
            delegate->refresh();
            break;
        case ApplicationRequest::quit:
            // Queued, so the caller has its answer before the event loop ends.
            QMetaObject::invokeMethod(&application, &QCoreApplication::quit, Qt::QueuedConnection);
            break;
        }
    };
    const ApplicationService service(identifier, perform);
    switch (service.role()) {
    case ApplicationService::Role::secondary:
        return service.forward(commandLine.request.value_or(ApplicationRequest::activate)) ? 0 : 1;
    case ApplicationService::Role::alone:
        printLine(L("app.no_session_bus"));
        break;
    case ApplicationService::Role::primary:
        break;
    }
    // Nothing runs that could be asked to quit.
    if (commandLine.request == ApplicationRequest::quit)
        return 0;
    const auto stopSignals = quitOnStopSignals();

    Settings::useStore(std::make_shared<QtUserDefaults>());
    SystemMounts mounts = makeSystemMounts(std::make_shared<QtMainQueue>());
    // One for the process: a notification of a past mount is replaced, not stacked, and a
    // missing notification service is reported once.
    const auto notifier = std::make_shared<DBusNotifier>();
    const auto launching = AppDelegate::create(
        std::move(mounts.table), std::move(mounts.events),
        [notifier] { return std::make_unique<StartedController>(makeStatusController(notifier)); },
        makePreferencesWindow);

    QObject::connect(&application, &QCoreApplication::aboutToQuit,
                     [&launching] { launching->applicationWillTerminate(); });
    // Launch has finished once the event loop runs; then this start's own request, then those
    // that came over the bus meanwhile.
    QTimer::singleShot(0, &application, [&] {
        launching->applicationDidFinishLaunching();
        delegate = launching;
        if (commandLine.request)
            perform(*commandLine.request);
        for (const ApplicationRequest request : std::exchange(waiting, {}))
            perform(request);
    });
    return QApplication::exec();
}

// larchwell: the tray program. No window of its own and no command line; its tray item exists
// exactly while a share of the configured file server is mounted.

#include "AppDelegate.h"
#include "BuildConfig.h"
#include "DBusNotifier.h"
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
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

using namespace larchwell;

// The delegate's view of one status controller.
class StartedController final : public AppDelegate::Controller {
  public:
    explicit StartedController(std::shared_ptr<StatusController> controller)
        : controller_(std::move(controller)) {}
    void start() override { controller_->start(); }
    void stop() override { controller_->stop(); }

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

} // namespace

int main(int argc, char** argv) {
    // A peer that closes a connection mid-write must fail that exchange, not end the program.
    std::signal(SIGPIPE, SIG_IGN);

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Larchwell"));
    QApplication::setDesktopFileName(QString::fromUtf8(applicationIdentifier()));
    // Closing the preferences window, the only real window, must not end the program.
    QApplication::setQuitOnLastWindowClosed(false);
    const auto stopSignals = quitOnStopSignals();

    Settings::useStore(std::make_shared<QtUserDefaults>());
    SystemMounts mounts = makeSystemMounts(std::make_shared<QtMainQueue>());
    // One for the process: a notification of a past mount is replaced, not stacked, and a
    // missing notification service is reported once.
    const auto notifier = std::make_shared<DBusNotifier>();
    const auto delegate =
        AppDelegate::create(std::move(mounts.table), std::move(mounts.events), [notifier] {
            return std::make_unique<StartedController>(makeStatusController(notifier));
        });

    QObject::connect(&application, &QCoreApplication::aboutToQuit,
                     [&delegate] { delegate->applicationWillTerminate(); });
    // Launch has finished once the event loop runs.
    QTimer::singleShot(0, &application, [&delegate] { delegate->applicationDidFinishLaunching(); });
    return QApplication::exec();
}

#include "StatusClient.h"

#include "ApplicationService.h"
#include "ConsoleOutput.h"
#include "Localization.h"
#include "QuotaProperties.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QSocketNotifier>
#include <cstdio>
#include <memory>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace larchwell {
namespace {

constexpr int noInstanceStatus = 3;
// Longer than a second start waits: a reader may meet the instance busy for a moment.
constexpr int readTimeoutMs = 3000;

// What the instance answered: its summary; none when no instance runs; or why it failed.
struct Reading {
    std::optional<QuotaSummary> summary;
    QString failure;
};

Reading readSummary(const QDBusConnection& bus, const QString& identifier) {
    if (!bus.isConnected())
        return {};
    QDBusMessage call = QDBusMessage::createMethodCall(
        identifier, ApplicationService::objectPath(identifier),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"));
    call << quotaInterfaceName;
    // The installed service file would have the bus start the program for this call.
    call.setAutoStartService(false);
    const QDBusMessage reply = bus.call(call, QDBus::Block, readTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        const QString error = reply.errorName();
        if (error == u"org.freedesktop.DBus.Error.ServiceUnknown" ||
            error == u"org.freedesktop.DBus.Error.NameHasNoOwner")
            return {};
        return {std::nullopt, reply.errorMessage()};
    }
    const auto summary =
        reply.arguments().isEmpty()
            ? std::nullopt
            : quotaSummary(qdbus_cast<QVariantMap>(reply.arguments().constFirst()));
    if (!summary)
        return {std::nullopt, QStringLiteral("unexpected properties of ") + quotaInterfaceName};
    return {summary, {}};
}

void print(const std::optional<QuotaSummary>& summary, StatusFormat format) {
    writeText(stdout, statusLine(summary, format, currentLocale()) + '\n');
}

// Prints a line whenever the instance announces a change that alters it, and ends the event
// loop when the instance's name goes.
class Follower final : public QObject {
    Q_OBJECT

  public:
    Follower(QDBusConnection bus, QString identifier, StatusFormat format)
        : bus_(std::move(bus)), identifier_(std::move(identifier)), format_(format),
          watcher_(identifier_, bus_, QDBusServiceWatcher::WatchForUnregistration) {
        connect(&watcher_, &QDBusServiceWatcher::serviceUnregistered, this, [this] {
            show(std::nullopt);
            QCoreApplication::exit(noInstanceStatus);
        });
        // A bar that goes closes its end of the pipe: its error condition ends the following
        // at once, not at the next change. A terminal is left alone (typing would wake it).
        struct stat out = {};
        if (fstat(STDOUT_FILENO, &out) == 0 && S_ISFIFO(out.st_mode)) {
            readerGone_ = std::make_unique<QSocketNotifier>(STDOUT_FILENO, QSocketNotifier::Read);
            connect(readerGone_.get(), &QSocketNotifier::activated, this, [] {
                pollfd pipe = {STDOUT_FILENO, 0, 0};
                if (poll(&pipe, 1, 0) > 0 && (pipe.revents & (POLLERR | POLLHUP)))
                    QCoreApplication::exit(1);
            });
        }
        bus_.connect(identifier_, ApplicationService::objectPath(identifier_),
                     QStringLiteral("org.freedesktop.DBus.Properties"),
                     QStringLiteral("PropertiesChanged"), this,
                     SLOT(propertiesChanged(QDBusMessage)));
    }

    // The line of the state now; false when reading failed (said on stderr).
    bool showNow() {
        const Reading reading = readSummary(bus_, identifier_);
        if (!reading.failure.isEmpty()) {
            printLine(L("app.forward_failed", reading.failure.toStdString()));
            return false;
        }
        show(reading.summary);
        return true;
    }
    bool running() const { return running_; }

  private Q_SLOTS:
    void propertiesChanged(const QDBusMessage& message) {
        if (message.arguments().value(0).toString() == quotaInterfaceName)
            showNow();
    }

  private:
    void show(const std::optional<QuotaSummary>& summary) {
        running_ = summary.has_value();
        const std::string line = statusLine(summary, format_, currentLocale());
        if (line == last_)
            return;
        last_ = line;
        writeText(stdout, line + '\n');
        // The reader went (the bar closed its end): nothing is left to follow for.
        if (std::ferror(stdout))
            QCoreApplication::exit(1);
    }

    QDBusConnection bus_;
    QString identifier_;
    StatusFormat format_;
    QDBusServiceWatcher watcher_;
    std::unique_ptr<QSocketNotifier> readerGone_;
    std::string last_;
    bool running_ = false;
};

} // namespace

int printStatus(const QString& identifier, StatusFormat format, bool follow) {
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!follow) {
        const Reading reading = readSummary(bus, identifier);
        if (!reading.failure.isEmpty()) {
            printLine(L("app.forward_failed", reading.failure.toStdString()));
            return 1;
        }
        print(reading.summary, format);
        return reading.summary && reading.summary->mounted ? 0 : noInstanceStatus;
    }
    // Subscribed before the first reading, so no change falls between the two.
    Follower follower(bus, identifier, format);
    if (!follower.showNow() || std::ferror(stdout))
        return 1;
    if (!follower.running())
        return noInstanceStatus;
    return QCoreApplication::exec();
}

} // namespace larchwell

#include "StatusClient.moc"

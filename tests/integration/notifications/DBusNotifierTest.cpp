// The notifier against a real notification server (dunst, see with-notification-server): what
// it shows, replacing in place, actions chosen in the server coming back, and actions
// claimed by another bus client ignored. Without a server (the suite named so, run apart):
// the program goes on, with one line on standard error.

#include "DBusNotifier.h"

#include "EventLoop.h"
#include "Localization.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QProcess>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace larchwell {
namespace {

using testing::waitUntil;

const QString server = QStringLiteral("org.freedesktop.Notifications");
const QString serverPath = QStringLiteral("/org/freedesktop/Notifications");
const QString dunstInterface = QStringLiteral("org.dunstproject.cmd0");

Notification quota(const std::string& body, Notification::Urgency urgency) {
    return {Notification::Kind::quota,
            "Soft limit reached",
            body,
            urgency,
            {{NotificationAction::openPanel, "Show Quota"}}};
}

Notification credentials() {
    return {Notification::Kind::credentials,
            "Cannot sign in",
            "The quota service rejected your user name or password.",
            Notification::Urgency::normal,
            {{NotificationAction::openPanel, "Show Quota"},
             {NotificationAction::openPreferences, "Open Preferences"}}};
}

// How many notifications dunst shows now (displayedLength), or holds before showing them
// (waitingLength). Asked on the notifier's connection after what it sent: dunst has taken
// those calls in by the time it answers.
int dunstLength(const char* property) {
    QDBusMessage get = QDBusMessage::createMethodCall(
        server, serverPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    get << dunstInterface << QString::fromLatin1(property);
    const QDBusReply<QDBusVariant> reply = QDBusConnection::sessionBus().call(get);
    return reply.isValid() ? reply.value().variant().toInt() : -1;
}

int displayed() {
    return dunstLength("displayedLength");
}

// Once the notification is shown, the reply to its Notify (which came before the answer to
// the round trip that found it shown) reaches the notifier: it knows the id.
bool shownAndKnown(int count) {
    if (!waitUntil([count] { return displayed() == count; }))
        return false;
    QCoreApplication::processEvents();
    return true;
}

// Returns once every signal `sender` sent before has been handed to this process's receivers:
// a signal of the test's own, sent after them, has arrived. Sent again until it does, as the
// bus may take the match rule after the first.
bool signalsHandled(QDBusConnection& sender) {
    QTimer arrived;
    const QString path = QStringLiteral("/org/larchwell/Test");
    const QString interface = QStringLiteral("org.larchwell.Test");
    if (!QDBusConnection::sessionBus().connect(QString(), path, interface, QStringLiteral("Sync"),
                                               &arrived, SLOT(start())))
        return false;
    const bool handled = waitUntil([&] {
        sender.send(QDBusMessage::createSignal(path, interface, QStringLiteral("Sync")));
        return arrived.isActive();
    });
    QDBusConnection::sessionBus().disconnect(QString(), path, interface, QStringLiteral("Sync"),
                                             &arrived, SLOT(start()));
    return handled;
}

// Asks dunst as its own controls do (dunstctl action, dunstctl context).
void dunst(const QString& method, const QVariantList& arguments = {}) {
    QDBusMessage call = QDBusMessage::createMethodCall(server, serverPath, dunstInterface, method);
    call.setArguments(arguments);
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call);
    ASSERT_NE(reply.type(), QDBusMessage::ErrorMessage) << reply.errorMessage().toStdString();
}

class DBusNotifierTest : public ::testing::Test {
  protected:
    void SetUp() override {
        notifier.setActionHandler([this](NotificationAction action) { chosen.push_back(action); });
    }
    void TearDown() override { dunst(QStringLiteral("NotificationCloseAll")); }

    DBusNotifier notifier;
    std::vector<NotificationAction> chosen;
};

TEST_F(DBusNotifierTest, ANotificationOfTheSameKindReplacesTheShownOne) {
    notifier.notify(quota("Space: 92% of hard limit", Notification::Urgency::normal));
    ASSERT_TRUE(shownAndKnown(1));
    notifier.notify(quota("Space: 100% of hard limit", Notification::Urgency::critical));
    // Taken in place or queued to be shown: once nothing waits, it is one or the other.
    ASSERT_TRUE(waitUntil([] { return dunstLength("waitingLength") == 0; }));
    EXPECT_EQ(displayed(), 1) << "replaced, not stacked";
    notifier.notify(credentials());
    EXPECT_TRUE(waitUntil([] { return displayed() == 2; })) << "another kind stands apart";
}

TEST_F(DBusNotifierTest, ActionsChosenInTheServerComeBack) {
    notifier.notify(credentials());
    ASSERT_TRUE(shownAndKnown(1));
    dunst(QStringLiteral("NotificationAction"), {0u}); // a click on it
    ASSERT_TRUE(waitUntil([this] { return !chosen.empty(); }));
    EXPECT_EQ(chosen, std::vector<NotificationAction>{NotificationAction::openPanel});

    notifier.notify(credentials());
    ASSERT_TRUE(shownAndKnown(1));
    dunst(QStringLiteral("ContextMenuCall")); // its menu, with "Open Preferences" chosen
    ASSERT_TRUE(waitUntil([this] { return chosen.size() == 2; }));
    EXPECT_EQ(chosen.back(), NotificationAction::openPreferences);
}

// Any client may emit a signal named ActionInvoked; only the server that showed the
// notification is heard.
TEST_F(DBusNotifierTest, AnActionClaimedByAnotherClientIsIgnored) {
    notifier.notify(credentials());
    ASSERT_TRUE(shownAndKnown(1));
    QDBusConnection stranger =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("stranger"));
    ASSERT_TRUE(stranger.isConnected());
    for (uint id = 0; id < 64; ++id) // dunst counts its ids up from 1
        for (const QString& key : {QStringLiteral("default"), QStringLiteral("open-preferences")}) {
            QDBusMessage forged =
                QDBusMessage::createSignal(serverPath, server, QStringLiteral("ActionInvoked"));
            forged << id << key;
            stranger.send(forged);
        }
    EXPECT_TRUE(signalsHandled(stranger));
    QDBusConnection::disconnectFromBus(QStringLiteral("stranger"));
    EXPECT_TRUE(chosen.empty());

    dunst(QStringLiteral("NotificationAction"), {0u});
    EXPECT_TRUE(waitUntil([this] { return chosen.size() == 1; })) << "the server still is heard";
}

// Run apart: it replaces the server that with-notification-server started. The new server
// counts its ids from 1 again, and gives them to other programs' notifications: an id of the
// old one is not asked to be replaced there.
TEST(DBusNotifierServerReplaced, AnIdOfThePreviousServerIsNotReplacedOnTheNewOne) {
    DBusNotifier notifier;
    notifier.notify(quota("Space: 92% of hard limit", Notification::Urgency::normal));
    ASSERT_TRUE(shownAndKnown(1));

    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    const QDBusReply<uint> pid = bus->servicePid(server);
    ASSERT_TRUE(pid.isValid());
    kill(static_cast<pid_t>(pid.value()), SIGTERM);
    ASSERT_TRUE(waitUntil([bus] { return !bus->isServiceRegistered(server).value(); }));
    QProcess replacement;
    replacement.start(QStringLiteral("dunst"),
                      {QStringLiteral("-config"), qEnvironmentVariable("LARCHWELL_DUNSTRC")});
    ASSERT_TRUE(waitUntil([bus] { return bus->isServiceRegistered(server).value(); }, 30));

    QDBusConnection other =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("other"));
    for (int i = 0; i < 3; ++i) { // ids 1 to 3, the old server's among them
        QDBusMessage call =
            QDBusMessage::createMethodCall(server, serverPath, server, QStringLiteral("Notify"));
        call << QStringLiteral("other") << 0u << QString() << QStringLiteral("Another program")
             << QStringLiteral("its notification %1").arg(i) << QStringList() << QVariantMap()
             << -1; // told apart, or dunst would stack them as duplicates
        const QDBusReply<uint> id = other.call(call);
        ASSERT_TRUE(id.isValid()) << id.error().message().toStdString();
    }
    const auto onScreen = [] { return displayed() + dunstLength("waitingLength"); };
    ASSERT_TRUE(waitUntil([&] { return onScreen() == 3; }));

    notifier.notify(quota("Space: 100% of hard limit", Notification::Urgency::critical));
    EXPECT_TRUE(waitUntil([&] { return onScreen() == 4; }))
        << "a new notification; the other program's stay";
    QDBusConnection::disconnectFromBus(QStringLiteral("other"));
    replacement.terminate();
    replacement.waitForFinished();
}

// Run on a bus without a notification server.
TEST(DBusNotifierWithoutServer, GoesOnAndSaysSoOnceOnStandardError) {
    char path[] = "/tmp/larchwell-stderr.XXXXXX";
    const int capture = mkstemp(path);
    ASSERT_GE(capture, 0);
    unlink(path);
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    dup2(capture, STDERR_FILENO);
    {
        DBusNotifier notifier;
        for (int i = 0; i < 3; ++i)
            notifier.notify(credentials());
        // The bus answers at once that no one owns the name; the first answer is said, and the
        // one notification waiting behind it goes out then. Its answer comes before that of a
        // later round trip to the bus, and reaches the notifier with the next events.
        EXPECT_TRUE(waitUntil([capture] { return lseek(capture, 0, SEEK_END) > 0; }));
        QDBusConnection::sessionBus().interface()->serviceOwner(
            QStringLiteral("org.freedesktop.DBus"));
        QCoreApplication::processEvents();
    }
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);

    std::string written(4096, '\0');
    const ssize_t length = pread(capture, written.data(), written.size(), 0);
    close(capture);
    ASSERT_GE(length, 0);
    written.resize(static_cast<std::size_t>(length));
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 1) << written;
    // In the user's language: the localised text up to its second argument, the error's name.
    const std::string said = L("app.notifications_unavailable", server.toStdString(), "\n");
    EXPECT_EQ(written.substr(0, said.find('\n')), said.substr(0, said.find('\n'))) << written;
}

} // namespace
} // namespace larchwell

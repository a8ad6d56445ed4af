#pragma once
// Desktop notifications over D-Bus (org.freedesktop.Notifications on the session bus): one
// notification of each kind, replaced in place, and the user's choice of action handed back.
// Without a notification server the program goes on; one line on standard error says so.

#include "Notifier.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <map>
#include <optional>
#include <vector>

class QDBusMessage;

namespace larchwell {

class DBusNotifier final : public QObject, public Notifier {
    Q_OBJECT

  public:
    // On the main thread, once the application object exists.
    explicit DBusNotifier(QDBusConnection bus = QDBusConnection::sessionBus());
    // Withdraws the notifications still shown: their actions would find no one to act.
    ~DBusNotifier() override;

    void notify(const Notification& notification) override;
    void setActionHandler(std::function<void(NotificationAction)> handler) override;

  private slots:
    void serverChanged(const QString& name, const QString& oldOwner, const QString& newOwner);
    void actionInvoked(uint id, const QString& key, const QDBusMessage& message);
    void notificationClosed(uint id, uint reason, const QDBusMessage& message);

  private:
    // A notification the server took: its id, the unique bus name of the server that gave
    // the id (the only sender whose signals about it count) and its actions.
    struct Shown {
        uint id = 0;
        QString server;
        std::vector<Notification::Action> actions;
    };
    // One kind's place on the screen. Until the server has answered with an id, a newer
    // notification of the kind waits, so it can replace the one sent, not stack on it.
    struct Slot {
        Shown shown;
        bool awaitingId = false;
        std::optional<Notification> next;
    };
    void send(const Notification& notification);
    void answered(Notification::Kind kind, const QDBusMessage& reply,
                  std::vector<Notification::Action> actions);
    void reportUnavailable(const QString& why);
    Shown* find(uint id, const QDBusMessage& message);
    // The id to replace: the one shown, if the server now is the one that gave it.
    uint replaceable(const Shown& shown) const;

    QDBusConnection bus_;
    // The unique bus name of the server now, as far as known: an id of another server, which a
    // new one may have given to another program's notification, is neither replaced nor closed.
    QString server_;
    std::map<Notification::Kind, Slot> slots_;
    std::function<void(NotificationAction)> handler_;
    bool reportedUnavailable_ = false;
};

} // namespace larchwell

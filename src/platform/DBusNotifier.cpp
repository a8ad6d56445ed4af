#include "DBusNotifier.h"

#include "BuildConfig.h"
#include "ConsoleOutput.h"
#include "Localization.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QVariantMap>

namespace larchwell {
namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");

// The protocol's key for a click on the notification itself is "default".
QString actionKey(std::size_t index, NotificationAction action) {
    if (index == 0)
        return QStringLiteral("default");
    switch (action) {
    case NotificationAction::openPanel:
        return QStringLiteral("open-panel");
    case NotificationAction::openPreferences:
        return QStringLiteral("open-preferences");
    case NotificationAction::examine:
        return QStringLiteral("examine");
    }
    return {};
}

// The protocol wants this hint as a byte, hence uchar: 2 is critical, 1 is normal.
uchar urgency(Notification::Urgency urgency) {
    return urgency == Notification::Urgency::critical ? 2 : 1;
}

} // namespace

DBusNotifier::DBusNotifier(QDBusConnection bus) : bus_(std::move(bus)) {
    auto* watcher =
        new QDBusServiceWatcher(service, bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this, &DBusNotifier::serverChanged);
    // Qt delivers these only from the current owner of the server's name.
    bus_.connect(service, path, interface, QStringLiteral("ActionInvoked"), this,
                 SLOT(actionInvoked(uint, QString, QDBusMessage)));
    bus_.connect(service, path, interface, QStringLiteral("NotificationClosed"), this,
                 SLOT(notificationClosed(uint, uint, QDBusMessage)));
}

DBusNotifier::~DBusNotifier() {
    for (const auto& [kind, slot] : slots_) {
        if (replaceable(slot.shown) == 0)
            continue;
        QDBusMessage close = QDBusMessage::createMethodCall(service, path, interface,
                                                            QStringLiteral("CloseNotification"));
        close << slot.shown.id;
        bus_.send(close);
    }
}

void DBusNotifier::setActionHandler(std::function<void(NotificationAction)> handler) {
    handler_ = std::move(handler);
}

void DBusNotifier::notify(const Notification& notification) {
    if (!bus_.isConnected()) {
        reportUnavailable(QStringLiteral("no session bus"));
        return;
    }
    Slot& slot = slots_[notification.kind];
    if (slot.awaitingId) {
        // Only the latest one waits: if B and C arrive while A is unanswered, C overwrites B and
        // then replaces A on the screen.
        slot.next = notification;
        return;
    }
    send(notification);
}

void DBusNotifier::send(const Notification& notification) {
    Slot& slot = slots_[notification.kind];
    slot.awaitingId = true;

    QStringList actions;
    for (std::size_t i = 0; i < notification.actions.size(); ++i)
        actions << actionKey(i, notification.actions[i].action)
                << QString::fromStdString(notification.actions[i].label);
    QVariantMap hints;
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(urgency(notification.urgency)));
    const QString identifier = QString::fromUtf8(applicationIdentifier());
    hints.insert(QStringLiteral("desktop-entry"), identifier);

    QDBusMessage call =
        QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Notify"));
    call << QStringLiteral("Larchwell") << replaceable(slot.shown) << identifier
         << QString::fromStdString(notification.summary)
         << QString::fromStdString(notification.body) << actions << hints << -1;

    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, kind = notification.kind,
             offered = notification.actions](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                answered(kind, finished->reply(), offered);
            });
}

void DBusNotifier::answered(Notification::Kind kind, const QDBusMessage& reply,
                            std::vector<Notification::Action> actions) {
    Slot& slot = slots_[kind];
    slot.awaitingId = false;
    const QDBusReply<uint> id(reply);
    if (id.isValid()) {
        slot.shown = {id.value(), reply.service(), std::move(actions)};
        // The first answer names the server; later changes come from the watcher.
        if (server_.isEmpty())
            server_ = reply.service();
    } else
        reportUnavailable(id.error().name());
    if (slot.next) {
        const Notification next = std::move(*slot.next);
        slot.next.reset();
        send(next);
    }
}

void DBusNotifier::serverChanged(const QString&, const QString&, const QString& newOwner) {
    server_ = newOwner;
}

uint DBusNotifier::replaceable(const Shown& shown) const {
    return shown.id != 0 && shown.server == server_ ? shown.id : 0;
}

void DBusNotifier::reportUnavailable(const QString& why) {
    if (reportedUnavailable_)
        return;
    reportedUnavailable_ = true;
    printLine(L("app.notifications_unavailable", service.toStdString(), why.toStdString()));
}

// The notification of this id, if the signal comes from the server that showed it.
DBusNotifier::Shown* DBusNotifier::find(uint id, const QDBusMessage& message) {
    // Ids are unique only within one server, so after a server restart an old id could match
    // another notification; comparing the sender rules that out.
    for (auto& [kind, slot] : slots_)
        if (slot.shown.id != 0 && slot.shown.id == id && slot.shown.server == message.service())
            return &slot.shown;
    return nullptr;
}

void DBusNotifier::actionInvoked(uint id, const QString& key, const QDBusMessage& message) {
    const Shown* notification = find(id, message);
    if (!notification)
        return;
    for (std::size_t i = 0; i < notification->actions.size(); ++i) {
        const NotificationAction action = notification->actions[i].action;
        if (actionKey(i, action) == key) {
            if (handler_)
                handler_(action);
            return;
        }
    }
}

void DBusNotifier::notificationClosed(uint id, uint, const QDBusMessage& message) {
    // Gone from the screen: the next one of its kind is a new notification.
    if (Shown* closed = find(id, message))
        *closed = {};
}

} // namespace larchwell

/*
 * Routes a method call on the exported object in handleMessage: the caller check comes first, then
 * calls to the standard properties interface are answered by propertiesReply, and the rest go to
 * the interface that interfaceNamed finds. Returning true means a reply was already sent here;
 * false leaves the message to Qt. Property values are fetched from the interfaces at each request,
 * so nothing is cached.
 */
#include "ApplicationObject.h"

#include "BusCaller.h"

#include <QDBusVariant>

namespace larchwell {
namespace {

const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

} // namespace

ApplicationObject::ApplicationObject(std::vector<BusInterface*> interfaces)
    : interfaces_(std::move(interfaces)) {}

QString ApplicationObject::introspect(const QString&) const {
    QString xml;
    for (const BusInterface* interface : interfaces_)
        xml += interface->introspection();
    return xml;
}

bool ApplicationObject::handleMessage(const QDBusMessage& message,
                                      const QDBusConnection& connection) {
    if (message.type() != QDBusMessage::MethodCallMessage)
        return false;
    // This must stay ahead of both branches below, or property reads and method calls would be
    // answered unchecked.
    if (!callers_.isThisUser(connection, message)) {
        connection.send(message.createErrorReply(QDBusError::AccessDenied,
                                                 QStringLiteral("another user's request")));
        return true;
    }
    if (message.interface() == propertiesInterface) {
        connection.send(propertiesReply(message));
        return true;
    }
    if (BusInterface* interface = interfaceNamed(message.interface())) {
        connection.send(interface->call(message));
        return true;
    }
    // Introspectable and Peer, and what nothing here answers: Qt's own replies.
    return false;
}

BusInterface* ApplicationObject::interfaceNamed(const QString& name) const {
    // A D-Bus call may omit its interface, which gives an empty name; that matches nothing, so
    // handleMessage passes such a call on to Qt.
    for (BusInterface* interface : interfaces_)
        if (!name.isEmpty() && interface->name() == name)
            return interface;
    return nullptr;
}

QDBusMessage ApplicationObject::propertiesReply(const QDBusMessage& message) const {
    const QVariantList arguments = message.arguments();
    const QString member = message.member();
    const QString signature = message.signature();
    // The exact signatures also guard the at() calls below: "s" ensures one argument, "ss" and
    // "ssv" at least two.
    const bool get = member == u"Get" && signature == u"ss";
    const bool getAll = member == u"GetAll" && signature == u"s";
    const bool set = member == u"Set" && signature == u"ssv";
    if (!get && !getAll && !set)
        return message.createErrorReply(QDBusError::UnknownMethod,
                                        QStringLiteral("no method %1(%2)").arg(member, signature));

    const QString name = arguments.at(0).toString();
    QVariantMap properties;
    if (name.isEmpty()) {
        // An empty interface name merges the properties of all interfaces; where two share a
        // property name, the later interface's value wins.
        for (const BusInterface* interface : interfaces_)
            properties.insert(interface->properties());
    } else if (const BusInterface* interface = interfaceNamed(name)) {
        properties = interface->properties();
    } else {
        return message.createErrorReply(QDBusError::UnknownInterface,
                                        QStringLiteral("no interface ") + name);
    }
    if (getAll)
        return message.createReply(QVariant::fromValue(properties));

    // GetAll has returned by now, so a second argument exists. Set on an unknown name gets
    // UnknownProperty, on a known one PropertyReadOnly.
    const QString property = arguments.at(1).toString();
    if (!properties.contains(property))
        return message.createErrorReply(QDBusError::UnknownProperty,
                                        QStringLiteral("no property ") + property);
    if (set)
        return message.createErrorReply(QDBusError::PropertyReadOnly,
                                        property + QStringLiteral(" is read-only"));
    // Get must reply with type v; without the QDBusVariant a string would travel as a plain s.
    return message.createReply(QVariant::fromValue(QDBusVariant(properties.value(property))));
}

} // namespace larchwell

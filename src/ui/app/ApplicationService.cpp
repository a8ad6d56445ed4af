#include "ApplicationService.h"

#include "ActivationToken.h"
#include "ConsoleOutput.h"
#include "Localization.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QMetaObject>

namespace larchwell {
namespace {

const QString interfaceName = QStringLiteral("org.freedesktop.Application");
// The second start must be done within a second, answered or not.
constexpr int forwardTimeoutMs = 900;

// A launcher's activation token lets the compositor give the window the focus. A startup
// identifier (X11) cannot be handed to Qt after start; the entries ask for no startup
// notification, so launchers make none.
std::optional<QByteArray> activationToken(const QVariantMap& platformData) {
    return plausibleActivationToken(
        platformData.value(QStringLiteral("activation-token")).toString());
}

// What GApplication sends from a launched process: its own token and startup identifier.
QVariantMap ownPlatformData() {
    QVariantMap data;
    const std::pair<const char*, QString> variables[] = {
        {"XDG_ACTIVATION_TOKEN", QStringLiteral("activation-token")},
        {"DESKTOP_STARTUP_ID", QStringLiteral("desktop-startup-id")},
    };
    for (const auto& [variable, key] : variables) {
        if (const auto value = plausibleActivationToken(qEnvironmentVariable(variable)))
            data.insert(key, QString::fromLatin1(*value));
    }
    return data;
}

// The object's interfaces: this one first, then the others.
std::vector<BusInterface*> withFirst(BusInterface* first, std::vector<BusInterface*> more) {
    more.insert(more.begin(), first);
    return more;
}

} // namespace

QString ApplicationService::objectPath(const QString& identifier) {
    QString path = u'/' + identifier;
    path.replace(u'.', u'/').replace(u'-', u'_');
    return path;
}

ApplicationService::ApplicationService(const QString& identifier,
                                       std::function<void(ApplicationRequest)> handle,
                                       std::vector<BusInterface*> more)
    : identifier_(identifier), bus_(QDBusConnection::sessionBus()),
      object_(withFirst(this, std::move(more))), handle_(std::move(handle)) {
    if (!bus_.isConnected())
        return;
    // Exported before the name is taken, so a call that follows the name finds the object.
    bus_.registerVirtualObject(objectPath(identifier_), &object_);
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
        bus_.interface()->registerService(identifier_, QDBusConnectionInterface::DontQueueService,
                                          QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
        role_ = Role::primary;
        return;
    }
    bus_.unregisterObject(objectPath(identifier_));
    // Only a name that another process owns makes this start hand over; a bus that refuses
    // the name (its policy, a sandbox) or does not answer leaves it running alone.
    if (reply.isValid()) {
        role_ = Role::secondary;
        return;
    }
    printLine(L("app.bus_name_refused", identifier_.toStdString(),
                reply.error().message().toStdString()));
    role_ = Role::refused;
}

ApplicationService::~ApplicationService() {
    if (role_ == Role::primary) {
        bus_.unregisterObject(objectPath(identifier_));
        bus_.unregisterService(identifier_);
    }
}

bool ApplicationService::forward(ApplicationRequest request) const {
    const QString action = actionName(request);
    QDBusMessage call = QDBusMessage::createMethodCall(
        identifier_, objectPath(identifier_), interfaceName,
        action.isEmpty() ? QStringLiteral("Activate") : QStringLiteral("ActivateAction"));
    if (action.isEmpty())
        call << ownPlatformData();
    else
        call << action << QVariantList() << ownPlatformData();
    const QDBusMessage reply = bus_.call(call, QDBus::Block, forwardTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return true;
    printLine(L("app.forward_failed", reply.errorMessage().toStdString()));
    return false;
}

QString ApplicationService::name() const {
    return interfaceName;
}

QString ApplicationService::introspection() const {
    return QStringLiteral(R"(<interface name="org.freedesktop.Application">
  <method name="Activate"><arg type="a{sv}" name="platform_data" direction="in"/></method>
  <method name="ActivateAction">
    <arg type="s" name="action_name" direction="in"/>
    <arg type="av" name="parameter" direction="in"/>
    <arg type="a{sv}" name="platform_data" direction="in"/>
  </method>
</interface>
)");
}

QDBusMessage ApplicationService::call(const QDBusMessage& message) {
    const QVariantList arguments = message.arguments();
    std::optional<ApplicationRequest> request;
    QVariantMap platformData;
    if (message.member() == u"Activate" && message.signature() == u"a{sv}") {
        request = ApplicationRequest::activate;
        platformData = qdbus_cast<QVariantMap>(arguments.at(0));
    } else if (message.member() == u"ActivateAction" && message.signature() == u"sava{sv}") {
        const QString action = arguments.at(0).toString();
        request = requestNamed(action);
        if (!request)
            return message.createErrorReply(QDBusError::InvalidArgs,
                                            QStringLiteral("no action ") + action);
        platformData = qdbus_cast<QVariantMap>(arguments.at(2));
    } else {
        return message.createErrorReply(
            QDBusError::UnknownMethod,
            QStringLiteral("no method %1(%2)").arg(message.member(), message.signature()));
    }
    perform(*request, activationToken(platformData));
    return message.createReply();
}

void ApplicationService::perform(ApplicationRequest request, std::optional<QByteArray> token) {
    // After the reply has gone: the request may hold the main thread (the keyring asking to be
    // unlocked), and the caller waits for no more than that the request arrived.
    QMetaObject::invokeMethod(
        this,
        [this, request, token = std::move(token)] {
            withActivationToken(token, [this, request] { handle_(request); });
        },
        Qt::QueuedConnection);
}

} // namespace larchwell

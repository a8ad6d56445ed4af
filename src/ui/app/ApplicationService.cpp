#include "ApplicationService.h"

#include "ActivationToken.h"
#include "BusCaller.h"
#include "ConsoleOutput.h"
#include "Localization.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QMetaObject>
#include <unistd.h>

namespace larchwell {
namespace {

const QString interfaceName = QStringLiteral("org.freedesktop.Application");
// The second start must be done within a second, answered or not.
constexpr int forwardTimeoutMs = 900;

// The interface as launchers call it; Open is not offered (the program opens no files).
class ApplicationAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

  public:
    explicit ApplicationAdaptor(ApplicationService* service)
        : QDBusAbstractAdaptor(service), service_(service) {}

  public Q_SLOTS:
    void Activate(const QVariantMap& platformData) { service_->activate(platformData); }
    void ActivateAction(const QString& name, const QVariantList& parameter,
                        const QVariantMap& platformData) {
        service_->activateAction(name, parameter, platformData);
    }

  private:
    ApplicationService* service_;
};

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

} // namespace

QString ApplicationService::objectPath(const QString& identifier) {
    QString path = u'/' + identifier;
    path.replace(u'.', u'/').replace(u'-', u'_');
    return path;
}

ApplicationService::ApplicationService(const QString& identifier,
                                       std::function<void(ApplicationRequest)> handle)
    : identifier_(identifier), bus_(QDBusConnection::sessionBus()), handle_(std::move(handle)) {
    if (!bus_.isConnected())
        return;
    new ApplicationAdaptor(this);
    // Exported before the name is taken, so a call that follows the name finds the object.
    bus_.registerObject(objectPath(identifier_), this);
    role_ = takeName();
    if (role_ != Role::primary)
        bus_.unregisterObject(objectPath(identifier_));
}

ApplicationService::Role ApplicationService::takeName() {
    QDBusConnectionInterface* bus = bus_.interface();
    // Twice: an owner may quit between the bus's answer and the question who it is.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
            bus->registerService(identifier_, QDBusConnectionInterface::DontQueueService,
                                 QDBusConnectionInterface::DontAllowReplacement);
        if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered)
            return Role::primary;
        // A bus that refuses the name (its policy, a sandbox) or does not answer leaves this
        // start running alone.
        if (!reply.isValid()) {
            printLine(L("app.bus_name_refused", identifier_.toStdString(),
                        reply.error().message().toStdString()));
            return Role::refused;
        }
        const QDBusReply<QString> owner = bus->serviceOwner(identifier_);
        if (!owner.isValid())
            continue;
        // Only this user's instance gets this start's request and activation token: another
        // user's process holding the name first is no instance of ours. Asked of the owner's
        // unique name, which the request then goes to, so no later owner can take it.
        const QDBusReply<uint> uid = bus->serviceUid(owner.value());
        if (uid.isValid() && uid.value() == getuid()) {
            owner_ = owner.value();
            return Role::secondary;
        }
        break;
    }
    printLine(L("app.bus_name_taken", identifier_.toStdString()));
    return Role::refused;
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
        owner_, objectPath(identifier_), interfaceName,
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

void ApplicationService::activate(const QVariantMap& platformData) {
    if (!callerIsThisUser(*this))
        return;
    perform(ApplicationRequest::activate, activationToken(platformData));
}

void ApplicationService::activateAction(const QString& name, const QVariantList&,
                                        const QVariantMap& platformData) {
    if (!callerIsThisUser(*this))
        return;
    const auto request = requestNamed(name);
    if (!request) {
        sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("no action ") + name);
        return;
    }
    perform(*request, activationToken(platformData));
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

#include "ApplicationService.moc"

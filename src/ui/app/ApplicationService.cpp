#include "ApplicationService.h"

#include "BusCaller.h"
#include "ConsoleOutput.h"
#include "Localization.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QMetaObject>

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

// A launcher's activation token lets the compositor give the window the focus; Qt's Wayland
// plugin takes it from the environment when the window next asks to be activated. A startup
// identifier (X11) cannot be handed to Qt after start; the entries ask for no startup
// notification, so launchers make none.
void takeActivationToken(const QVariantMap& platformData) {
    const QString token = platformData.value(QStringLiteral("activation-token")).toString();
    if (!token.isEmpty())
        qputenv("XDG_ACTIVATION_TOKEN", token.toUtf8());
}

// What GApplication sends from a launched process: its own token and startup identifier.
QVariantMap ownPlatformData() {
    QVariantMap data;
    const std::pair<const char*, QString> variables[] = {
        {"XDG_ACTIVATION_TOKEN", QStringLiteral("activation-token")},
        {"DESKTOP_STARTUP_ID", QStringLiteral("desktop-startup-id")},
    };
    for (const auto& [variable, key] : variables) {
        const QString value = qEnvironmentVariable(variable);
        if (!value.isEmpty())
            data.insert(key, value);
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

void ApplicationService::activate(const QVariantMap& platformData) {
    if (!callerIsThisUser(*this))
        return;
    takeActivationToken(platformData);
    perform(ApplicationRequest::activate);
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
    takeActivationToken(platformData);
    perform(*request);
}

void ApplicationService::perform(ApplicationRequest request) {
    // After the reply has gone: the request may hold the main thread (the keyring asking to be
    // unlocked), and the caller waits for no more than that the request arrived.
    QMetaObject::invokeMethod(
        this, [this, request] { handle_(request); }, Qt::QueuedConnection);
}

} // namespace larchwell

#include "ApplicationService.moc"

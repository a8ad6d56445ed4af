#pragma once
// One instance per session: the first start owns the application identifier's name on the
// session bus and answers org.freedesktop.Application there (what launchers, gapplication and
// KDBusService call); a later start hands its request to it.

#include "ApplicationObject.h"
#include "ApplicationRequest.h"
#include "BusInterface.h"

#include <QDBusConnection>
#include <QObject>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <vector>

namespace larchwell {

class ApplicationService final : public QObject, public BusInterface {
    Q_OBJECT

  public:
    enum class Role {
        primary,   // owns the name; requests arrive through the handler
        secondary, // another process owns it
        alone,     // no session bus: runs without one
        refused,   // the bus did not give the name (said on stderr): runs alone
    };

    // The object path of an application identifier: "/" and the identifier with its dots as
    // slashes (org.larchwell.Larchwell: /org/larchwell/Larchwell).
    static QString objectPath(const QString& identifier);

    // Exports the interface, and `more` (not owned; they outlive this), on the session bus and
    // asks for the name; `handle` runs on the main thread for every request that arrives, once
    // the caller has its answer.
    ApplicationService(const QString& identifier, std::function<void(ApplicationRequest)> handle,
                       std::vector<BusInterface*> more = {});
    ~ApplicationService() override;
    Role role() const { return role_; }

    // Hands the request to the owner of the name, with the activation token and startup
    // identifier of this start; false (with a line on stderr) when it did not answer.
    bool forward(ApplicationRequest request) const;

    // org.freedesktop.Application: Activate and ActivateAction, with platform data as launchers
    // send it. Open is not offered (the program opens no files).
    QString name() const override;
    QString introspection() const override;
    QDBusMessage call(const QDBusMessage& message) override;

  private:
    // Runs the request with the caller's activation token, if it gave a plausible one.
    void perform(ApplicationRequest request, std::optional<QByteArray> token);

    QString identifier_;
    QDBusConnection bus_;
    ApplicationObject object_;
    std::function<void(ApplicationRequest)> handle_;
    Role role_ = Role::alone;
};

} // namespace larchwell

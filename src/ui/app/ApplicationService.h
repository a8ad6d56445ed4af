#pragma once
// One instance per session: the first start owns the application identifier's name on the
// session bus and answers org.freedesktop.Application there (what launchers, gapplication and
// KDBusService call); a later start hands its request to it, if it runs as the same user.

#include "ApplicationRequest.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QVariantMap>
#include <functional>
#include <optional>

namespace larchwell {

class ApplicationService final : public QObject, protected QDBusContext {
    Q_OBJECT

  public:
    enum class Role {
        primary,   // owns the name; requests arrive through the handler
        secondary, // another process of this user owns it
        alone,     // no session bus: runs without one
        refused,   // the bus did not give the name, or another user's process owns it (said
                   // on stderr): runs alone
    };

    // The object path of an application identifier: "/" and the identifier with its dots as
    // slashes (org.larchwell.Larchwell: /org/larchwell/Larchwell).
    static QString objectPath(const QString& identifier);

    // Exports the interface on the session bus and asks for the name; `handle` runs on the main
    // thread for every request that arrives, once the caller has its answer.
    ApplicationService(const QString& identifier, std::function<void(ApplicationRequest)> handle);
    ~ApplicationService() override;
    Role role() const { return role_; }

    // Hands the request to the owner of the name, with the activation token and startup
    // identifier of this start; false (with a line on stderr) when it did not answer.
    bool forward(ApplicationRequest request) const;

    // org.freedesktop.Application; platform data as launchers send it.
    void activate(const QVariantMap& platformData);
    void activateAction(const QString& name, const QVariantList& parameter,
                        const QVariantMap& platformData);

  private:
    // Asks for the name: the role it gives, said on stderr where it is not ours.
    Role takeName();
    // Runs the request with the caller's activation token, if it gave a plausible one.
    void perform(ApplicationRequest request, std::optional<QByteArray> token);

    QString identifier_;
    QDBusConnection bus_;
    std::function<void(ApplicationRequest)> handle_;
    Role role_ = Role::alone;
    // The unique name of this user's instance, for a secondary start.
    QString owner_;
};

} // namespace larchwell

#pragma once
// One interface of the program's object on the session bus, as ApplicationObject hands it the
// calls of processes of the same user.

#include <QDBusMessage>
#include <QString>
#include <QVariantMap>

namespace larchwell {

class BusInterface {
  public:
    virtual ~BusInterface() = default;
    virtual QString name() const = 0;
    // Its <interface> element, for Introspect.
    virtual QString introspection() const = 0;
    // The reply (or error) to a call of one of its methods.
    virtual QDBusMessage call(const QDBusMessage& message) = 0;
    // Its properties, all read-only.
    virtual QVariantMap properties() const { return {}; }
};

} // namespace larchwell

#pragma once
// The program's object on the session bus: every call to it, property reads included (which
// Qt's adaptors answer without asking), is answered only to a process of the same user, and
// then handed to the interface it names.

#include "BusCaller.h"
#include "BusInterface.h"

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <vector>

namespace larchwell {

class ApplicationObject final : public QDBusVirtualObject {
    Q_OBJECT

  public:
    // The interfaces are not owned; they outlive the object's registration.
    explicit ApplicationObject(std::vector<BusInterface*> interfaces);

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

  private:
    BusInterface* interfaceNamed(const QString& name) const;
    QDBusMessage propertiesReply(const QDBusMessage& message) const;

    std::vector<BusInterface*> interfaces_;
    CallerCheck callers_;
};

} // namespace larchwell

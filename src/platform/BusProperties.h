#pragma once
// org.freedesktop.DBus.Properties for an exported object, answered to its own user only. Qt
// answers Properties itself for every adaptor's properties, to any caller; an adaptor of this
// interface on the object takes those calls instead, checks the caller and reads the same
// properties. Give it to every object whose adaptors declare properties.

#include <QDBusAbstractAdaptor>
#include <QDBusVariant>
#include <QStringList>
#include <QVariantMap>

class QDBusContext;

namespace larchwell {

class BusProperties final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.DBus.Properties")
    // Qt describes the standard interface itself; a description of ours would repeat it.
    Q_CLASSINFO("D-Bus Introspection", "")

  public:
    // For the adaptors of `object`, whose QDBusContext `context` is (Qt delivers an adaptor's
    // calls in the context of the object it belongs to). Owned by `object`.
    BusProperties(QObject* object, const QDBusContext& context);

  public slots:
    QDBusVariant Get(const QString& interfaceName, const QString& propertyName);
    QVariantMap GetAll(const QString& interfaceName);
    // Every property exported is read-only.
    void Set(const QString& interfaceName, const QString& propertyName, const QDBusVariant& value);

  signals:
    void PropertiesChanged(const QString& interfaceName, const QVariantMap& changedProperties,
                           const QStringList& invalidatedProperties);

  private:
    // The adaptor exporting `interfaceName` to this user; an error reply and none for another
    // user or an unknown interface.
    const QDBusAbstractAdaptor* adaptor(const QString& interfaceName) const;

    const QDBusContext& context_;
};

} // namespace larchwell

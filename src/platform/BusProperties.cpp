/*
 * Answers property calls by finding the sibling adaptor that declares the requested interface and
 * reading its properties through Qt's meta-object. Get, GetAll and Set all go through adaptor()
 * first, which checks the caller before it looks anything up. Each failure sends its own error
 * reply, after which the method's return value no longer matters.
 */
#include "BusProperties.h"

#include "BusCaller.h"

#include <QDBusContext>
#include <QMetaProperty>

namespace larchwell {
namespace {

QString interfaceOf(const QDBusAbstractAdaptor& adaptor) {
    const QMetaObject* meta = adaptor.metaObject();
    const int index = meta->indexOfClassInfo("D-Bus Interface");
    return index < 0 ? QString() : QString::fromLatin1(meta->classInfo(index).value());
}

// The adaptor's own properties, not QObject's.
template <typename Visit> void forEachProperty(const QDBusAbstractAdaptor& adaptor, Visit visit) {
    const QMetaObject* meta = adaptor.metaObject();
    // Property indices count inherited ones first, so starting at the base class's count skips
    // objectName.
    for (int i = QDBusAbstractAdaptor::staticMetaObject.propertyCount(); i < meta->propertyCount();
         ++i)
        visit(meta->property(i));
}

} // namespace

BusProperties::BusProperties(QObject* object, const QDBusContext& context)
    : QDBusAbstractAdaptor(object), context_(context) {}

const QDBusAbstractAdaptor* BusProperties::adaptor(const QString& interfaceName) const {
    if (!callerIsThisUser(context_))
        return nullptr;
    for (const QObject* child : parent()->children()) {
        const auto* candidate = qobject_cast<const QDBusAbstractAdaptor*>(child);
        // This object is a child of the same parent too; leaving it out means a request for the
        // Properties interface itself gets UnknownInterface.
        if (candidate && candidate != this && interfaceOf(*candidate) == interfaceName)
            return candidate;
    }
    context_.sendErrorReply(QDBusError::UnknownInterface,
                            QStringLiteral("no interface ") + interfaceName);
    return nullptr;
}

QDBusVariant BusProperties::Get(const QString& interfaceName, const QString& propertyName) {
    const QDBusAbstractAdaptor* exporting = adaptor(interfaceName);
    // adaptor() has already sent the error, and sendErrorReply makes Qt drop the empty value
    // returned here.
    if (!exporting)
        return {};
    QVariant value;
    forEachProperty(*exporting, [&](const QMetaProperty& property) {
        if (propertyName == QLatin1String(property.name()))
            value = property.read(exporting);
    });
    // The value stays invalid when no name matched, which is how an unknown property is told from
    // one that was read.
    if (!value.isValid())
        context_.sendErrorReply(QDBusError::UnknownProperty,
                                QStringLiteral("no property ") + propertyName);
    return QDBusVariant(value);
}

QVariantMap BusProperties::GetAll(const QString& interfaceName) {
    const QDBusAbstractAdaptor* exporting = adaptor(interfaceName);
    if (!exporting)
        return {};
    QVariantMap values;
    forEachProperty(*exporting, [&](const QMetaProperty& property) {
        values.insert(QString::fromLatin1(property.name()), property.read(exporting));
    });
    return values;
}

void BusProperties::Set(const QString& interfaceName, const QString& propertyName,
                        const QDBusVariant&) {
    // Caller and interface are checked first, so another user gets AccessDenied; the property name
    // is not looked up, and an unknown one is reported as read-only too.
    if (!adaptor(interfaceName))
        return;
    context_.sendErrorReply(QDBusError::PropertyReadOnly,
                            QStringLiteral("read-only property ") + propertyName);
}

} // namespace larchwell

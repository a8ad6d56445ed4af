/*
 * Keeps the last published summary, serves it as properties and signals which of them changed.
 * publish compares the property maps from before and after, so an unchanged summary sends nothing.
 */
#include "QuotaService.h"

#include "QuotaProperties.h"

#include <QFile>
#include <QStringList>

namespace larchwell {

QuotaService::QuotaService(QDBusConnection bus, QString objectPath)
    : bus_(std::move(bus)), objectPath_(std::move(objectPath)) {}

void QuotaService::publish(const QuotaSummary& summary) {
    const QVariantMap before = quotaProperties(summary_);
    // Replaced before the signal goes out, so a reader that reacts with GetAll gets the new
    // values.
    summary_ = summary;
    const QVariantMap after = quotaProperties(summary_);
    QStringList changed;
    // Both maps have the same keys, so walking one is enough. If only the percentage goes from 40
    // to 41, the list holds just "Percent".
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        if (before.value(it.key()) != it.value())
            changed << it.key();
    if (changed.isEmpty())
        return;
    // Names only, no values: a signal reaches every connection of the bus, and the figures go
    // only to a reader of the same user.
    QDBusMessage signal =
        QDBusMessage::createSignal(objectPath_, QStringLiteral("org.freedesktop.DBus.Properties"),
                                   QStringLiteral("PropertiesChanged"));
    // The empty map is where changed values would go; the names go in the third argument, the
    // invalidated properties.
    signal << name() << QVariantMap() << changed;
    bus_.send(signal);
}

QString QuotaService::name() const {
    return quotaInterfaceName;
}

QString QuotaService::introspection() const {
    // The installed interface file, built into the program.
    QFile file(QStringLiteral(":/larchwell/org.larchwell.Larchwell.Quota1.xml"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString xml = QString::fromUtf8(file.readAll());
    const QString end = QStringLiteral("</interface>");
    const qsizetype from = xml.indexOf(QStringLiteral("<interface"));
    const qsizetype to = xml.indexOf(end);
    // Cuts out the element with both its tags, since introspect joins such pieces. With from 100
    // and to 900, the length is 900 + 12 - 100 = 812.
    return xml.mid(from, to + end.size() - from) + u'\n';
}

QDBusMessage QuotaService::call(const QDBusMessage& message) {
    return message.createErrorReply(QDBusError::UnknownMethod,
                                    QStringLiteral("no method ") + message.member());
}

QVariantMap QuotaService::properties() const {
    return quotaProperties(summary_);
}

} // namespace larchwell

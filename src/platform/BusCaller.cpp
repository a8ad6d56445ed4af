#include "BusCaller.h"

#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <unistd.h>

namespace larchwell {

bool callerIsThisUser(const QDBusConnection& connection, const QDBusMessage& message) {
    const QDBusReply<uint> uid = connection.interface()->serviceUid(message.service());
    return uid.isValid() && uid.value() == getuid();
}

bool callerIsThisUser(const QDBusContext& context) {
    if (callerIsThisUser(context.connection(), context.message()))
        return true;
    context.sendErrorReply(QDBusError::AccessDenied, QStringLiteral("another user's request"));
    return false;
}

} // namespace larchwell

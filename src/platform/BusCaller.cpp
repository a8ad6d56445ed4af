#include "BusCaller.h"

#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <unistd.h>

namespace larchwell {

bool callerIsThisUser(const QDBusContext& context) {
    const QDBusReply<uint> uid =
        context.connection().interface()->serviceUid(context.message().service());
    if (uid.isValid() && uid.value() == getuid())
        return true;
    context.sendErrorReply(QDBusError::AccessDenied, QStringLiteral("another user's request"));
    return false;
}

} // namespace larchwell

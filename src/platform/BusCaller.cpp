/*
 * Asks the bus daemon for the user id behind a message's sender and compares it with this
 * process's own. One free function asks at every call, the overload for adaptors adds the error
 * reply, and CallerCheck remembers earlier answers. A bus that gives no answer counts as a refusal
 * throughout.
 */
#include "BusCaller.h"

#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <optional>
#include <unistd.h>

namespace larchwell {
namespace {

constexpr std::size_t callersKept = 8;

// None when the bus gave no answer.
std::optional<bool> askedBus(const QDBusConnection& connection, const QDBusMessage& message) {
    const QDBusReply<uint> uid = connection.interface()->serviceUid(message.service());
    if (!uid.isValid())
        return std::nullopt;
    return uid.value() == getuid();
}

} // namespace

bool callerIsThisUser(const QDBusConnection& connection, const QDBusMessage& message) {
    return askedBus(connection, message).value_or(false);
}

bool CallerCheck::isThisUser(const QDBusConnection& connection, const QDBusMessage& message) {
    const QString caller = message.service();
    for (const auto& [name, same] : known_)
        if (name == caller)
            return same;
    const std::optional<bool> same = askedBus(connection, message);
    // Only a unique name stays with its connection; a question left unanswered is asked again.
    if (same && caller.startsWith(u':')) {
        // Makes room before adding, so a ninth caller pushes out the one added first; a lookup
        // that hits does not renew an entry's place.
        if (known_.size() == callersKept)
            known_.erase(known_.begin());
        known_.emplace_back(caller, *same);
    }
    return same.value_or(false);
}

bool callerIsThisUser(const QDBusContext& context) {
    if (callerIsThisUser(context.connection(), context.message()))
        return true;
    // The refusal is already answered here, so the adaptor's method only has to return.
    context.sendErrorReply(QDBusError::AccessDenied, QStringLiteral("another user's request"));
    return false;
}

} // namespace larchwell

#pragma once
// Who may call the methods the program exports on the session bus: its own user only.

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QString>
#include <utility>
#include <vector>

namespace larchwell {

// Whether the process that sent `message` runs as this user. A session bus admits only its
// user as a rule; one configured otherwise must not let another user act on the program or
// read the user's quota.
bool callerIsThisUser(const QDBusConnection& connection, const QDBusMessage& message);

// The same for the call being delivered to an adaptor; a call from any other user is answered
// with an error (AccessDenied) here.
bool callerIsThisUser(const QDBusContext& context);

// The same check for an object that answers many calls: the bus is asked once per caller. A
// unique name is never given to another connection while the bus runs, and a connection's user
// does not change.
class CallerCheck {
  public:
    bool isThisUser(const QDBusConnection& connection, const QDBusMessage& message);

  private:
    // The last few callers, newest last: a poll's reader and the desktop's few clients.
    std::vector<std::pair<QString, bool>> known_;
};

} // namespace larchwell

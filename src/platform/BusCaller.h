#pragma once
// Who may call the methods the program exports on the session bus: its own user only.

#include <QDBusContext>

namespace larchwell {

// Whether the call being delivered comes from a process of this user; a call from any other
// is answered with an error (AccessDenied) here. A session bus admits only its user as a rule;
// one configured otherwise must not let another user read the quota, open windows or end the
// program.
bool callerIsThisUser(const QDBusContext& context);

} // namespace larchwell

#pragma once
// `--status` and `--follow`: the running instance's quota, read over the session bus and
// printed as one line, or once more at every change until the instance ends. It takes no name
// on the bus and has the bus start nothing, so it never becomes an instance of its own.

#include "StatusExport.h"

#include <QString>

namespace larchwell {

// Exit statuses: 0 printed; 1 the instance did not answer; 3 no instance runs, or (without
// `follow`) no share is mounted. Following runs the event loop of the application object.
int printStatus(const QString& identifier, StatusFormat format, bool follow);

} // namespace larchwell

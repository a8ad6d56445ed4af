#pragma once
// The program's command line: what a start asks of the running instance (or of itself when it is
// the first), and the options that answer at once (--help, --version, a usage error). Qt's own
// options (-platform, -display, -session, -style, ...) pass through to the application object.
// --status and --follow only read the running instance's quota.

#include "ApplicationRequest.h"
#include "StatusExport.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace larchwell {

// --status, or --follow: print the running instance's quota once, or at every change.
struct StatusQuery {
    StatusFormat format = StatusFormat::text;
    bool follow = false;
    bool operator==(const StatusQuery&) const = default;
};

struct CommandLine {
    // Set when the process ends at once with this status (0 help or version, 2 usage error).
    std::optional<int> exitCode;
    // None when the start names no action: the first instance starts silently (login), a second
    // does nothing.
    std::optional<ApplicationRequest> request;
    // The values of Qt's -platform and -display, empty when not given.
    QString platform;
    QString display;
    // Set for --status or --follow, which go with no request.
    std::optional<StatusQuery> status;
};

// Parses `arguments` (the program's name first) and prints help, the version or the usage error.
CommandLine parseCommandLine(const QStringList& arguments);

} // namespace larchwell

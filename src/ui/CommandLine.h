#pragma once
// The program's command line: what a start asks of the running instance (or of itself when it is
// the first), and the options that answer at once (--help, --version, a usage error).

#include "ApplicationRequest.h"

#include <QStringList>
#include <optional>

namespace larchwell {

struct CommandLine {
    // Set when the process ends at once with this status (0 help or version, 2 usage error).
    std::optional<int> exitCode;
    // None when the start names no action: the first instance starts silently (login), a second
    // activates the first.
    std::optional<ApplicationRequest> request;
};

// Parses `arguments` (the program's name first) and prints help, the version or the usage error.
CommandLine parseCommandLine(const QStringList& arguments);

} // namespace larchwell

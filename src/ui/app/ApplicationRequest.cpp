/*
 * Turns requests into bus action names and back; the reverse compares against the forward mapping,
 * so each name is spelled once.
 */
#include "ApplicationRequest.h"

namespace larchwell {

QString actionName(ApplicationRequest request) {
    switch (request) {
    case ApplicationRequest::activate:
        break;
    case ApplicationRequest::preferences:
        return QStringLiteral("preferences");
    case ApplicationRequest::refresh:
        return QStringLiteral("refresh");
    case ApplicationRequest::quit:
        return QStringLiteral("quit");
    }
    // For activate: forward() takes the empty name as its cue to call Activate.
    return {};
}

std::optional<ApplicationRequest> requestNamed(const QString& name) {
    for (const auto request :
         {ApplicationRequest::preferences, ApplicationRequest::refresh, ApplicationRequest::quit}) {
        if (name == actionName(request))
            return request;
    }
    return std::nullopt;
}

} // namespace larchwell

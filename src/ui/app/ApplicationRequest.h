#pragma once
// What a start, the menu entry or the bus asks of the program: the application's actions.

#include <QString>
#include <optional>

namespace larchwell {

enum class ApplicationRequest { activate, preferences, refresh, quit };

// The action names on the bus (org.freedesktop.Application's ActivateAction).
QString actionName(ApplicationRequest request);
std::optional<ApplicationRequest> requestNamed(const QString& name);

} // namespace larchwell

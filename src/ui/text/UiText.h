#pragma once
// The localised text of a key (L) as Qt shows it.

#include <QString>
#include <string_view>

namespace larchwell {

QString uiText(std::string_view key);

} // namespace larchwell

#pragma once
// Case rules of protocol text (URI schemes, header names): ASCII only, whatever the locale.

#include <string>
#include <string_view>

namespace larchwell {

std::string asciiLowercased(std::string_view text);
bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b);
bool startsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix);

} // namespace larchwell

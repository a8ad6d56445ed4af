#pragma once
// The user's preferred languages, read from the environment the way gettext reads it.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace larchwell {

// Value of an environment variable, or none when it is unset.
using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;

// Names of the localisation folders (without ".lproj") to search, most preferred first.
// The messages locale is the first non-empty one of LC_ALL, LC_MESSAGES and LANG. When it is
// unset or the C locale ("C", "POSIX", also with an encoding such as "C.UTF-8") the answer is
// English and LANGUAGE is ignored, as gettext does. Otherwise a non-empty LANGUAGE (a
// colon-separated list) takes the place of the locale, unless none of its entries is usable. Each
// entry loses its encoding and modifier ("de_DE.UTF-8@euro" is "de_DE") and yields itself, its
// hyphenated form and its bare language ("de_DE", "de-DE", "de"); a "C" or "POSIX" entry means
// English. Entries with characters outside letters, digits, "_" and "-" are skipped, so no entry
// can name a path.
std::vector<std::string> preferredLocalizations(const EnvironmentLookup& environment);

// A locale name without its encoding and modifier ("de_DE.UTF-8@euro" -> "de_DE").
std::string_view localeWithoutEncoding(std::string_view name);
// Whether a locale name is the C locale ("C", "POSIX", also with an encoding).
bool isCLocale(std::string_view name);

} // namespace larchwell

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
// other spelling and its bare language ("de_DE", "de-DE", "de"; "pt-BR", "pt_BR", "pt"); a "C" or
// "POSIX" entry means English. Chinese also yields its script before the bare language ("zh_CN"
// and "zh" yield "zh_Hans", "zh_TW" and "zh_HK" yield "zh_Hant" and not the bare "zh"), and a
// Portuguese without a table of its own is followed by Brazilian Portuguese ("pt_BR"). Entries with
// characters outside letters, digits, "_" and "-" are skipped, so no entry can name a path.
std::vector<std::string> preferredLocalizations(const EnvironmentLookup& environment);

// A locale name without its encoding and modifier ("de_DE.UTF-8@euro" -> "de_DE").
std::string_view localeWithoutEncoding(std::string_view name);
// Whether a locale name is the C locale ("C", "POSIX", also with an encoding).
bool isCLocale(std::string_view name);

} // namespace larchwell

/*
 * Turns the locale variables into an ordered list of folder names without duplicates.
 * preferredLocalizations settles on one locale, lets LANGUAGE stand in for it, and passes each
 * entry to addEntry, which appends the variants through add. The list is empty when the chosen
 * locale is itself unusable as a plain name.
 */
#include "PreferredLanguages.h"

#include <algorithm>
#include <string_view>

namespace larchwell {
namespace {

constexpr std::string_view english = "en";

std::optional<std::string> nonEmpty(const EnvironmentLookup& environment, const char* name) {
    auto value = environment(name);
    if (value && value->empty())
        return std::nullopt;
    return value;
}

bool isPlainName(std::string_view name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '-';
    });
}

// A repeated name keeps its first, more preferred place: "de_DE:de_AT" gives de_DE, de-DE, de,
// de_AT, de-AT.
void add(std::vector<std::string>& names, std::string name) {
    if (std::find(names.begin(), names.end(), name) == names.end())
        names.push_back(std::move(name));
}

void addEntry(std::vector<std::string>& names, std::string_view entry) {
    if (isCLocale(entry)) {
        add(names, std::string(english));
        return;
    }
    const auto name = localeWithoutEncoding(entry);
    if (!isPlainName(name))
        return;
    add(names, std::string(name));
    // Only the first separator ends the language: "zh_Hant_TW" yields "zh_Hant_TW", "zh-Hant-TW"
    // and "zh".
    const auto territory = name.find_first_of("_-");
    if (territory == std::string_view::npos)
        return;
    std::string hyphenated(name);
    std::replace(hyphenated.begin(), hyphenated.end(), '_', '-');
    add(names, std::move(hyphenated));
    add(names, std::string(name.substr(0, territory)));
}

} // namespace

std::vector<std::string> preferredLocalizations(const EnvironmentLookup& environment) {
    auto locale = nonEmpty(environment, "LC_ALL");
    if (!locale)
        locale = nonEmpty(environment, "LC_MESSAGES");
    if (!locale)
        locale = nonEmpty(environment, "LANG");
    if (!locale || isCLocale(*locale))
        return {std::string(english)};

    std::vector<std::string> names;
    if (const auto list = nonEmpty(environment, "LANGUAGE")) {
        std::string_view rest = *list;
        while (!rest.empty()) {
            // The last entry has no colon, so npos makes substr take all that is left. An empty
            // entry, as in "de::fr", fails isPlainName and adds nothing.
            const auto colon = rest.find(':');
            addEntry(names, rest.substr(0, colon));
            rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
        }
    }
    if (names.empty()) // no LANGUAGE, or nothing usable in it
        addEntry(names, *locale);
    return names;
}

// The result is a view into the argument, whose characters must outlive it.
std::string_view localeWithoutEncoding(std::string_view name) {
    return name.substr(0, name.find_first_of(".@"));
}

bool isCLocale(std::string_view name) {
    const auto base = localeWithoutEncoding(name);
    return base == "C" || base == "POSIX";
}

} // namespace larchwell

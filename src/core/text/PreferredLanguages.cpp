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

// A tag as the folders may spell it: "pt_BR" and "pt-BR".
void addSpellings(std::vector<std::string>& names, std::string_view tag) {
    std::string underscored(tag);
    std::replace(underscored.begin(), underscored.end(), '-', '_');
    std::string hyphenated(tag);
    std::replace(hyphenated.begin(), hyphenated.end(), '_', '-');
    add(names, std::string(tag));
    add(names, std::move(underscored));
    add(names, std::move(hyphenated));
}

// Chinese is shipped by script, not by region: the script a tag names ("zh_Hant_TW"), or the one
// its region writes; none for a region not listed.
std::optional<std::string_view> chineseScript(std::string_view tag) {
    std::vector<std::string_view> subtags;
    for (std::size_t start = 0; start <= tag.size();) {
        const auto end = std::min(tag.find_first_of("_-", start), tag.size());
        subtags.push_back(tag.substr(start, end - start));
        start = end + 1;
    }
    for (std::size_t i = 1; i < subtags.size(); ++i) {
        const auto subtag = subtags[i];
        if (subtag == "Hans" || subtag == "Hant")
            return subtag;
        if (subtag == "CN" || subtag == "SG" || subtag == "MY")
            return "Hans";
        if (subtag == "TW" || subtag == "HK" || subtag == "MO")
            return "Hant";
    }
    if (subtags.size() == 1)
        return "Hans"; // plain "zh" is the mainland's written language
    return std::nullopt;
}

// Where a language has no table of its own, the regional one that reads best: Portuguese from
// Portugal reads Brazilian Portuguese far better than English.
std::optional<std::string_view> standIn(std::string_view language) {
    if (language == "pt")
        return "pt_BR";
    return std::nullopt;
}

void addEntry(std::vector<std::string>& names, std::string_view entry) {
    if (isCLocale(entry)) {
        add(names, std::string(english));
        return;
    }
    const auto name = localeWithoutEncoding(entry);
    if (!isPlainName(name))
        return;
    addSpellings(names, name);
    const auto language = name.substr(0, name.find_first_of("_-"));
    if (language == "zh") {
        const auto script = chineseScript(name);
        if (script)
            addSpellings(names, "zh_" + std::string(*script));
        // A bare "zh" table is Simplified Chinese, which a reader of Traditional does not want.
        if (script == "Hant")
            return;
    }
    add(names, std::string(language));
    if (const auto stand = standIn(language))
        addSpellings(names, *stand);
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

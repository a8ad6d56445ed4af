/*
 * Turns keys into texts from tables that the constructor reads in the caller's order of
 * preference. Both lookups walk those tables, fall back to the English one and end at the key
 * itself; the result passes through formatString unless text() is asked for it as written. The
 * tables do not change after construction, so pointers into them stay valid between the steps. The
 * English table is settled at the first lookup that needs it, under a once flag that concurrent
 * const calls share.
 */
#include "TextLookup.h"

#include "RegularFile.h"
#include "StringFormat.h"

#include <memory>
#include <system_error>
#include <unicode/locid.h>
#include <unicode/plurrule.h>

namespace larchwell {
namespace {

constexpr std::string_view englishLocalization = "en";

std::filesystem::path localizationFolder(const std::filesystem::path& bundle,
                                         std::string_view name) {
    return bundle / (std::string(name) + ".lproj");
}

bool isDirectory(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

// A missing or unreadable table has no texts, nor has anything in its place that is no regular
// file; one too large for a table is not read beyond the limit, and the parser refuses it.
StringsTable loadTable(const std::filesystem::path& folder) {
    // The extra byte tells a file over the limit from one of exactly the limit; cut at the limit
    // itself, it would pass for a whole table.
    const auto bytes = readRegularFile(folder / "Localizable.strings", maxStringsTableBytes + 1);
    return bytes ? parseStringsTable(*bytes) : StringsTable{};
}

const std::string* find(const StringsTable& table, std::string_view key) {
    const auto found = table.entries.find(std::string(key));
    return found == table.entries.end() ? nullptr : &found->second;
}

// ICU's category name for `count` in `language` ("other" when ICU has no rules for it).
std::string pluralCategory(const std::string& language, double count) {
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::PluralRules> rules(
        icu::PluralRules::forLocale(icu::Locale(language.c_str()), status));
    if (U_FAILURE(status) || !rules)
        return "other";
    std::string category;
    rules->select(count).toUTF8String(category);
    return category;
}

} // namespace

TextLookup::TextLookup(std::filesystem::path bundle, const std::vector<std::string>& localizations)
    : bundle_(std::move(bundle)) {
    // A folder without a usable table still gets an entry, an empty one, which the lookups pass
    // over.
    for (const auto& name : localizations) {
        const auto folder = localizationFolder(bundle_, name);
        if (isDirectory(folder))
            tables_.emplace_back(name, loadTable(folder));
    }
}

const StringsTable* TextLookup::english() const {
    std::call_once(englishOnce_, [this] {
        // A user's table named exactly "en" is reused rather than read again; "en-GB" does not
        // match, so en.lproj is then read as well.
        for (const auto& [name, table] : tables_) {
            if (name == englishLocalization) {
                english_ = &table;
                return;
            }
        }
        const auto folder = localizationFolder(bundle_, englishLocalization);
        if (!isDirectory(folder))
            return;
        englishTable_ = loadTable(folder);
        english_ = &*englishTable_;
    });
    return english_;
}

std::string TextLookup::text(std::string_view key, std::span<const FormatArg> args,
                             bool formatted) const {
    const std::string* found = nullptr;
    for (const auto& entry : tables_) {
        if ((found = find(entry.second, key)))
            break;
    }
    // A text equal to its key counts as untranslated. If the English table lacks the key too,
    // found becomes null and the key is used, which is the same text.
    if (!found || *found == key) {
        if (const auto* table = english())
            found = find(*table, key);
    }
    const std::string_view result = found ? std::string_view(*found) : key;
    return formatted ? formatString(result, args) : std::string(result);
}

// The count only picks the category; a number to be shown must be in args. For "files" and 1, an
// English table holding "files.other" is asked for "files.one" first, then for "files.other".
std::string TextLookup::pluralText(std::string_view key, double count,
                                   std::span<const FormatArg> args) const {
    const std::string other = std::string(key) + ".other";
    const StringsTable* table = nullptr;
    std::string language;
    for (const auto& [name, candidate] : tables_) {
        if (find(candidate, other)) {
            table = &candidate;
            language = name;
            break;
        }
    }
    if (!table) {
        table = english();
        language = std::string(englishLocalization);
        if (!table || !find(*table, other))
            return formatString(key, args);
    }
    const std::string* found =
        find(*table, std::string(key) + "." + pluralCategory(language, count));
    // Not null after this: the table was chosen for holding this entry.
    if (!found)
        found = find(*table, other);
    return formatString(*found, args);
}

} // namespace larchwell

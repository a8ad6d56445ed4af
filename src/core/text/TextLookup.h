#pragma once
// Texts by key from one bundle directory: the user's languages first, then English, then the key.

#include "Localization.h"
#include "StringsTable.h"

#include <filesystem>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace larchwell {

class TextLookup {
  public:
    // Reads <bundle>/<name>.lproj/Localizable.strings for each of `localizations` that exists
    // as a folder, most preferred first. Each table is read once and kept; a malformed one keeps
    // the entries before its fault.
    TextLookup(std::filesystem::path bundle, const std::vector<std::string>& localizations);

    // The first of the user's tables that has the key gives the text; if that text is the key
    // itself (or none has it), the English table (en.lproj) is asked, and failing that the key
    // is the text. With `formatted` the text is a format for `args` (see formatString);
    // otherwise it is returned as written.
    std::string text(std::string_view key, std::span<const FormatArg> args, bool formatted) const;

    // A text that depends on a count: the first table (the user's, then English) holding
    // "<key>.other" gives it, as "<key>.<category>" with the count's plural category by ICU's
    // rules for that table's language ("one", "few", "other"...), else as "<key>.other". The
    // format then takes `args`; without any table the key is the text.
    std::string pluralText(std::string_view key, double count,
                           std::span<const FormatArg> args) const;

  private:
    // en.lproj's table, read at the first lookup that needs it; null without an en.lproj.
    const StringsTable* english() const;

    std::filesystem::path bundle_;
    std::vector<std::pair<std::string, StringsTable>> tables_;
    mutable std::once_flag englishOnce_;
    mutable std::optional<StringsTable> englishTable_;
    mutable const StringsTable* english_ = nullptr;
};

} // namespace larchwell

#include "Localization.h"

#include "PreferredLanguages.h"
#include "ResourceBundle.h"
#include "TextLookup.h"

#include <cstdio>
#include <cstdlib>

namespace larchwell::detail {
namespace {

// The process-wide lookup, set up at the first call from whichever thread: the bundle search
// runs, and its diagnostic is written, exactly once per process.
const TextLookup& processLookup() {
    static const TextLookup lookup = [] {
        auto search = findLocalizationBundle(currentMainBundle());
        if (search.diagnostic) {
            const std::string line = *search.diagnostic + '\n';
            std::fwrite(line.data(), 1, line.size(), stderr);
        }
        const auto localizations = preferredLocalizations([](const char* name) {
            const char* value = std::getenv(name);
            return value ? std::optional<std::string>(value) : std::nullopt;
        });
        return TextLookup(std::move(search.directory), localizations);
    }();
    return lookup;
}

} // namespace

std::string localizedText(std::string_view key, std::span<const FormatArg> args, bool formatted) {
    return processLookup().text(key, args, formatted);
}

std::string localizedPluralText(std::string_view key, std::int64_t count,
                                std::span<const FormatArg> args) {
    return processLookup().pluralText(key, static_cast<double>(count), args);
}

} // namespace larchwell::detail

namespace larchwell {

void prepareTexts() {
    detail::processLookup();
}

} // namespace larchwell

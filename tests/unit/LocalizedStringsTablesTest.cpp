/*
 * Checks the translated string tables in the source tree against the list of keys the program
 * looks up. Each language folder's table is parsed, its keys are compared with the list in both
 * directions, and the placeholders of each text are reduced to a string of argument kinds that
 * must equal the listed one. Further tests go from environment variables to the chosen language,
 * and from a key with arguments to the finished text. A key added to the program needs an entry in
 * the list and a text in every table, or the tests fail.
 */
#include "PreferredLanguages.h"
#include "StringsTable.h"
#include "TextLookup.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <unicode/locid.h>
#include <unicode/plurrule.h>
#include <vector>

namespace larchwell {
namespace {

// Every key the program looks up, with the kinds of its arguments in the order they are passed:
// '@' a string, 'd' an integer; empty for a text shown as written.
const std::map<std::string, std::string> programKeys = {
    {"status.ok", ""},
    {"status.approach_soft", ""},
    {"status.soft", ""},
    {"status.approach_hard", ""},
    {"status.hard", ""},
    {"title.home", ""},
    {"title.home.user", "@"},
    {"tray.tooltip", "@@@@"},
    {"gauge.space", ""},
    {"gauge.files", ""},
    {"usage.of_hard", ""},
    {"usage.of_nagging", ""},
    {"table.action_required", ""},
    {"table.limit", ""},
    {"table.used", ""},
    {"table.nagging", ""},
    {"table.hard", ""},
    {"action.free_space", ""},
    {"action.reduce_files", ""},
    {"action.both", ""},
    {"button.refresh", ""},
    {"button.preferences", ""},
    {"button.quit", ""},
    {"error.offline_paused", ""},
    {"error.tip", "@"},
    {"error.auth_paused", ""},
    {"error.http", "d"},
    {"error.network", "@"},
    {"error.decode", "@"},
    {"error.bad_url", ""},
    {"error.insecure_url", ""},
    {"error.not_configured", ""},
    {"error.keychain_denied", ""},
    {"error.file_server_domain", ""},
    {"error.unauthorized", ""},
    {"error.redirect", ""},
    {"error.empty_body", ""},
    {"error.network.body_too_large", ""},
    {"error.network.headers_too_large", ""},
    {"prefs.title", ""},
    {"prefs.service_url", ""},
    {"prefs.file_server", ""},
    {"prefs.username", ""},
    {"prefs.password", ""},
    {"prefs.info", ""},
    {"prefs.save", ""},
    {"prefs.cancel", ""},
    {"prefs.keychain_error", "d"},
    {"prefs.settings_error", ""},
    {"prefs.username_colon", ""},
    {"error.file_server_domain.tip", ""},
    {"prefs.keychain_error.not_available", ""},
    {"prefs.keychain_error.cancelled", ""},
    {"prefs.keychain_error.auth_failed", ""},
    {"prefs.keychain_error.io", ""},
    {"prefs.keychain_error.no_answer", ""},
    {"prefs.locked", ""},
    {"prefs.autostart", ""},
    {"prefs.autostart_error", ""},
    {"app.managed_settings_error", "@"},
    {"app.no_display", ""},
    {"app.no_session_bus", ""},
    {"app.description", ""},
    {"app.option.show", ""},
    {"app.option.preferences", ""},
    {"app.option.refresh", ""},
    {"app.option.quit", ""},
    {"app.unexpected_argument", "@"},
    {"app.option.help", ""},
    {"app.option.version", ""},
    {"prefs.notifications", ""},
    {"prefs.keep_history", ""},
    {"prefs.erase_history", ""},
    {"prefs.erase_history.info", ""},
    {"prefs.erase_history.confirm", ""},
    {"notify.body", "@@@"},
    {"notify.credentials", ""},
    {"notify.action.open", ""},
    {"notify.action.preferences", ""},
    {"button.examine", ""},
    {"notify.action.examine", ""},
    {"examine.failed", ""},
    {"trash.size", "@"},
    {"trash.size.at_least", "@"},
    {"trash.empty", ""},
    {"trash.emptying", "@"},
    {"trash.failed", ""},
    {"trash.confirm.title", ""},
    {"trash.confirm.text", "@"},
    {"trash.confirm.text.at_least", "@"},
    {"trash.confirm.empty", ""},
    {"trash.confirm.cancel", ""},
    {"error.keychain_locked", ""},
    {"error.keychain_no_answer", ""},
    {"app.unknown_option", "@"},
    {"app.unexpected_value", "@"},
    {"app.bus_name_refused", "@@"},
    {"app.bus_name_taken", "@"},
    {"app.forward_failed", "@"},
    {"app.display_unreachable", "@"},
    {"app.adapters_unusable", "@@"},
    {"app.layer_shell_unusable", "@@"},
    {"app.notifications_unavailable", "@@"},
    {"search.keywords", ""},
    {"search.status", "@@@"},
    {"search.status.label", "@@"},
    {"app.option.status", ""},
    {"app.option.follow", ""},
    {"app.option.format", ""},
    {"app.option.format.value", ""},
    {"app.status.not_running", ""},
    {"app.status.not_mounted", ""},
    {"app.unknown_format", "@"},
    {"app.missing_value", "@"},
    {"app.format_without_status", ""},
    {"app.options_conflict", "@@"},
    {"forecast.soft.days.one", "d"},
    {"forecast.soft.days.other", "d"},
    {"forecast.soft.weeks.one", "d"},
    {"forecast.soft.weeks.other", "d"},
    {"forecast.soft.months.one", "d"},
    {"forecast.soft.months.other", "d"},
    {"forecast.hard.days.one", "d"},
    {"forecast.hard.days.other", "d"},
    {"forecast.hard.weeks.one", "d"},
    {"forecast.hard.weeks.other", "d"},
    {"forecast.hard.months.one", "d"},
    {"forecast.hard.months.other", "d"},
    {"notify.forecast.soft.days.one", "d"},
    {"notify.forecast.soft.days.other", "d"},
    {"notify.forecast.hard.days.one", "d"},
    {"notify.forecast.hard.days.other", "d"},
    {"history.chart.space", "@@"},
    {"history.chart.files", "@@"},
};

// LARCHWELL_SOURCE_DIR has to be defined by the build as a string. The tests read the tables in
// the source tree, not an installed copy.
const std::filesystem::path resources = std::filesystem::path(LARCHWELL_SOURCE_DIR) / "resources";

// The argument kinds a format takes, by position; none when a placeholder is not one of
// %@ %d %ld %lld (each possibly numbered), or an argument is taken twice, with two kinds, or
// skipped.
std::optional<std::string> argumentKinds(const std::string& format) {
    // Sorted by position, so a translation may reorder its arguments: "%2$d of %1$@" is stored as
    // 1 '@' and 2 'd' and gives "@d", the same as "%@ has %d".
    std::map<std::size_t, char> kinds;
    std::size_t next = 1;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%')
            continue;
        // "%%" is a literal percent sign and takes no argument. A '%' at the very end also gets
        // past this test and is refused below, where the conversion letter is missing.
        if (++i < format.size() && format[i] == '%')
            continue;
        // Zero means that no number was read. The cast to unsigned char matters, because
        // std::isdigit is undefined for negative values and the bytes of UTF-8 text can be
        // negative as char.
        std::size_t position = 0;
        while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i])))
            position = position * 10 + static_cast<std::size_t>(format[i++] - '0');
        // Digits count as a position only when '$' follows, so a field width such as "%5d" is
        // refused.
        if (position != 0) {
            if (i >= format.size() || format[i++] != '$')
                return std::nullopt;
        } else {
            // Placeholders without a number take the positions 1, 2, 3 in turn. Numbered ones do
            // not advance this counter, so "%1$@ %@" claims position 1 twice and is refused.
            position = next++;
        }
        // The length does not affect the kind: %d, %ld and %lld all count as 'd'.
        while (i < format.size() && format[i] == 'l')
            ++i;
        if (i >= format.size() || (format[i] != '@' && format[i] != 'd'))
            return std::nullopt;
        // emplace does not replace an existing entry, so a position used a second time is refused
        // even if the kind is the same.
        if (!kinds.emplace(position, format[i]).second)
            return std::nullopt;
    }
    std::string result;
    for (const auto& [position, kind] : kinds) {
        // The map runs in ascending order and result holds one letter per position so far, so the
        // next position must be one more than its length. A text with only "%2$@" fails here, as 2
        // is not 1.
        if (position != result.size() + 1)
            return std::nullopt;
        result += kind;
    }
    return result;
}

// The languages the bundle ships: one folder `<language>.lproj` each.
std::vector<std::string> languages() {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(resources))
        if (entry.is_directory() && entry.path().extension() == ".lproj")
            found.push_back(entry.path().stem().string());
    // The directory iterator gives no particular order; sorting makes the test's output the same
    // on every run.
    std::sort(found.begin(), found.end());
    return found;
}

// The table of `language` holds exactly the program's keys, each with its arguments.
// The plural categories ICU's rules give the language of a table's folder ("pt_BR").
std::set<std::string> pluralCategories(const std::string& language) {
    UErrorCode status = U_ZERO_ERROR;
    // forLocale and getKeywords both hand over objects the caller must delete, hence the unique
    // pointers.
    const std::unique_ptr<icu::PluralRules> rules(
        icu::PluralRules::forLocale(icu::Locale(language.c_str()), status));
    std::set<std::string> found;
    // An empty set means that no additional plural form is accepted, so a failure in ICU shows up
    // as unknown keys and does not pass unnoticed.
    if (U_FAILURE(status))
        return found;
    const std::unique_ptr<icu::StringEnumeration> keywords(rules->getKeywords(status));
    // The enumeration may be null, and next returns null at its end. The null first argument says
    // that the length of the keyword is not wanted.
    while (const char* keyword = keywords ? keywords->next(nullptr, status) : nullptr)
        found.insert(keyword);
    return found;
}

// Returns void because the ASSERT macros leave the function with a plain return. They end the
// check of this one language, and the caller goes on with the next.
void expectProgramsKeys(const std::string& language) {
    std::ifstream file(resources / (language + ".lproj") / "Localizable.strings", std::ios::binary);
    ASSERT_TRUE(file);
    std::stringstream bytes;
    bytes << file.rdbuf();
    const auto table = parseStringsTable(bytes.str());
    ASSERT_FALSE(table.error) << "line " << table.error->line;

    // Beside "<key>.one" and "<key>.other", a table may hold the counted text in every other
    // plural category its language has ("few", "many"...), with the same arguments.
    const auto categories = pluralCategories(language);
    // First direction: a key the table holds must be known to the program or be a further plural
    // form of a known one.
    for (const auto& [key, text] : table.entries) {
        if (programKeys.count(key))
            continue;
        // For "forecast.soft.days.few" the part before the last dot leads to
        // "forecast.soft.days.other", which is listed, and "few" must be a category of the
        // language. Polish has it, so the key passes there; in an English table it would be
        // unknown.
        const auto dot = key.rfind('.');
        const auto other = programKeys.find(key.substr(0, dot) + ".other");
        // The test for npos comes first. Without a dot, substr(0, dot) yields the whole key and
        // dot + 1 wraps round to 0, so the parts would mean nothing.
        const bool counted = dot != std::string::npos && other != programKeys.end() &&
                             categories.count(key.substr(dot + 1));
        EXPECT_TRUE(counted) << "unknown key " << key;
        if (counted) {
            // An additional form must take the same arguments as the ".other" form, since the
            // program passes the same ones whichever form is picked.
            EXPECT_EQ(argumentKinds(text), other->second) << key << ": " << text;
        }
    }
    // Second direction: every listed key must be in the table. That includes the ".one" forms in
    // languages whose plural rules have no such category, such as Japanese.
    for (const auto& [key, kinds] : programKeys) {
        SCOPED_TRACE(key);
        const auto found = table.entries.find(key);
        // Ends the check of this language at the first missing key, because the lines below read
        // through the iterator.
        ASSERT_NE(found, table.entries.end());
        const auto& text = found->second;
        EXPECT_FALSE(text.empty());
        // A text equal to its key counts as not translated.
        EXPECT_NE(text, key);
        if (kinds.empty())
            EXPECT_EQ(text.find('%'), std::string::npos) << text; // shown as written
        else
            EXPECT_EQ(argumentKinds(text), kinds) << text;
    }
}

// Every table found is checked as the test runs, so a table added later needs no change here.
TEST(LocalizedStringsTables, HoldExactlyTheProgramsKeysWithTheirArguments) {
    // The named languages must be there, so a folder that is lost or renamed fails the test and
    // does not merely shorten the loop below.
    const auto found = languages();
    for (const char* language :
         {"en", "de", "fr", "es", "it", "nl", "pl", "pt_BR", "ja", "zh_Hans", "ar"})
        EXPECT_NE(std::find(found.begin(), found.end(), language), found.end()) << language;
    for (const auto& language : found) {
        SCOPED_TRACE(language);
        expectProgramsKeys(language);
    }
}

// The user's environment as desktops set it finds the shipped table of that language.
TEST(LocalizedStringsTables, TheUsersLocaleFindsItsTable) {
    struct Row {
        std::map<std::string, std::string> environment;
        const char* language;
    };
    // LANGUAGE goes before LANG, and its list is tried in order: "sv:nl" ends at nl. A region
    // without its own table uses another of the same language, so pt_PT gets pt_BR. Script matters
    // too: zh_TW is written in traditional characters and falls back to en, not to zh_Hans.
    const Row rows[] = {
        {{{"LANG", "es_ES.UTF-8"}}, "es"},
        {{{"LANG", "es_MX.UTF-8"}}, "es"},
        {{{"LANG", "it_IT.UTF-8"}}, "it"},
        {{{"LANG", "nl_BE.UTF-8"}}, "nl"},
        {{{"LANG", "pl_PL.UTF-8"}}, "pl"},
        {{{"LANG", "pt_BR.UTF-8"}}, "pt_BR"},
        {{{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "pt_BR"}}, "pt_BR"},
        {{{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "pt-BR"}}, "pt_BR"},
        {{{"LANG", "pt_PT.UTF-8"}}, "pt_BR"},
        {{{"LANG", "pt"}}, "pt_BR"},
        {{{"LANG", "ja_JP.UTF-8"}}, "ja"},
        {{{"LANG", "zh_CN.UTF-8"}}, "zh_Hans"},
        {{{"LANG", "zh_SG.UTF-8"}}, "zh_Hans"},
        {{{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "zh-Hans"}}, "zh_Hans"},
        {{{"LANG", "zh_TW.UTF-8"}}, "en"},
        {{{"LANG", "ar_EG.UTF-8"}}, "ar"},
        {{{"LANG", "ar_SA.UTF-8"}, {"LANGUAGE", "ar:en"}}, "ar"},
        {{{"LANG", "sv_SE.UTF-8"}, {"LANGUAGE", "sv:nl"}}, "nl"},
    };
    for (const auto& row : rows) {
        // The lookup function stands in for getenv and reads the row's map, so the test neither
        // depends on the real environment nor changes it. A name missing from the map counts as
        // unset.
        const auto names = preferredLocalizations([&](const char* name) {
            const auto found = row.environment.find(name);
            return found == row.environment.end() ? std::nullopt
                                                  : std::optional<std::string>(found->second);
        });
        EXPECT_EQ(TextLookup(resources, names).language(), row.language)
            << ::testing::PrintToString(row.environment);
    }
}

TEST(LocalizedStringsTables, TooltipTakesItsFourArgumentsInOrder) {
    // In the order user, space, files, status. The percent signs here belong to the arguments and
    // must come out unchanged, not be read as placeholders.
    const FormatArg args[] = {"ann", "42 %", "7 %", "OK"};
    EXPECT_EQ(TextLookup(resources, {"en"}).text("tray.tooltip", args, true),
              "ann: space 42 %, files 7 % – OK");
    EXPECT_EQ(TextLookup(resources, {"de"}).text("tray.tooltip", args, true),
              "ann: Speicherplatz 42 %, Dateien 7 % – OK");
    // The French text has a no-break space before the colon, written as an escape so that it can
    // be told from an ordinary space.
    EXPECT_EQ(TextLookup(resources, {"fr"}).text("tray.tooltip", args, true),
              "ann\u00A0: espace 42 %, fichiers 7 % – OK");
}

// French sets a no-break space before a colon or semicolon, so neither starts a line.
TEST(LocalizedStringsTables, FrenchHasANoBreakSpaceBeforeColonAndSemicolon) {
    std::ifstream file(resources / "fr.lproj" / "Localizable.strings", std::ios::binary);
    ASSERT_TRUE(file);
    std::stringstream bytes;
    bytes << file.rdbuf();
    const auto table = parseStringsTable(bytes.str());
    ASSERT_FALSE(table.error);
    for (const auto& [key, text] : table.entries) {
        // Looks for an ordinary space before the mark. A no-break space is the bytes C2 A0 in
        // UTF-8 and does not contain that byte, so it passes.
        EXPECT_EQ(text.find(" :"), std::string::npos) << key << ": " << text;
        EXPECT_EQ(text.find(" ;"), std::string::npos) << key << ": " << text;
    }
}

} // namespace
} // namespace larchwell

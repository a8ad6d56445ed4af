/*
 * Writes small string tables into temporary bundles, one <language>.lproj/Localizable.strings per
 * language, and checks which text TextLookup answers with. A lookup goes through the preferred
 * languages in order, then English, and finally returns the key itself, so a missing text shows up
 * as its key. On top of that come placeholder formatting and plural forms. The last two tests
 * leave the temporary bundles and read the shipped tables and the process-wide lookup behind L().
 */
#include "TextLookup.h"

#include "Localization.h"
#include "TemporaryDirectory.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace larchwell {
namespace {

using Args = std::vector<FormatArg>;

// GoogleTest constructs the fixture anew for each test, so a test may overwrite a table without
// affecting the others.
class TextLookupTest : public ::testing::Test {
  protected:
    // The tables overlap on purpose: some keys exist in one language only, "both" in all three,
    // and the German "same" merely repeats its key.
    TextLookupTest() {
        temp.write("en.lproj/Localizable.strings", R"strings(
            "only.english" = "English only";
            "same" = "Same in English";
            "both" = "Both (en)";
            "percent" = "100%% sure";
            "greeting" = "Hello %@, you have %d files";
        )strings");
        // The German greeting numbers its placeholders to swap their order: the file count, second
        // argument, comes first in the sentence.
        temp.write("de.lproj/Localizable.strings", R"strings(
            "same" = "same";
            "both" = "Beide (de)";
            "percent" = "100%% sicher";
            "greeting" = "%2$d Dateien für %1$@";
            "only.german" = "Nur deutsch";
        )strings");
        // With a single entry, French passes nearly every lookup on to the next language.
        temp.write("fr.lproj/Localizable.strings", R"strings("both" = "Les deux (fr)";)strings");
    }

    // Makes a new TextLookup for each call, after the test body has written its tables. With
    // formatted left false, the text comes back exactly as stored.
    std::string text(const std::vector<std::string>& languages, const char* key,
                     const Args& args = {}, bool formatted = false) const {
        return TextLookup(temp.path(), languages).text(key, args, formatted);
    }

    // Protected because each TEST_F body is a member of a derived class and writes to it directly.
    testing::TemporaryDirectory temp;
};

TEST_F(TextLookupTest, UserLanguageThenEnglishThenTheKey) {
    // Three spellings of the same preference, while the bundle has only de.lproj.
    const std::vector<std::string> german = {"de_DE", "de-DE", "de"};
    EXPECT_EQ(text(german, "both"), "Beide (de)");
    EXPECT_EQ(text(german, "only.german"), "Nur deutsch");
    EXPECT_EQ(text(german, "only.english"), "English only");
    EXPECT_EQ(text(german, "same"), "Same in English"); // a text equal to its key is a miss
    EXPECT_EQ(text(german, "nowhere"), "nowhere");
    // Each preferred language is asked in turn before English.
    EXPECT_EQ(text({"fr", "de"}, "only.german"), "Nur deutsch");
    // Both languages have this key, so the order of preference decides.
    EXPECT_EQ(text({"fr", "de"}, "both"), "Les deux (fr)");
    // Italian has no table and is passed over. With the empty list below, English answers without
    // being asked for.
    EXPECT_EQ(text({"it", "en"}, "both"), "Both (en)");
    EXPECT_EQ(text({}, "both"), "Both (en)");
}

TEST_F(TextLookupTest, FormatsOnlyWhenArgumentsAreGiven) {
    // Without formatting, even "%%" stays doubled.
    EXPECT_EQ(text({"de"}, "percent"), "100%% sicher");
    // Formatting turns "%%" into "%" although the text has no placeholder for the argument.
    EXPECT_EQ(text({"de"}, "percent", {FormatArg{"unused"}}, true), "100% sicher");
    EXPECT_EQ(text({"de"}, "greeting", {FormatArg{"ann"}, FormatArg{std::int64_t{3}}}, true),
              "3 Dateien für ann");
    // The first argument is itself "%d". It is inserted as plain text, and the 3 goes to the
    // placeholder of the table's own text.
    EXPECT_EQ(text({"en"}, "greeting", {FormatArg{"%d"}, FormatArg{std::int64_t{3}}}, true),
              "Hello %d, you have 3 files");
    // A missing key is its own format.
    EXPECT_EQ(text({"en"}, "no.%@.key", {FormatArg{"x"}}, true), "no.x.key");
}

TEST_F(TextLookupTest, WithoutEnglishOrBundleKeysShow) {
    testing::TemporaryDirectory germanOnly;
    // The text equals its key, which counts as a miss, and there is no English table to ask next;
    // the result is the key either way.
    germanOnly.write("de.lproj/Localizable.strings", R"("same" = "same";)");
    EXPECT_EQ(TextLookup(germanOnly.path(), {"de"}).text("same", {}, false), "same");
    EXPECT_EQ(TextLookup(germanOnly.path(), {"de"}).text("only.english", {}, false),
              "only.english");
    // A bundle directory that does not exist is no error: the lookup can be constructed and
    // answers with keys.
    EXPECT_EQ(TextLookup(temp.path() / "missing", {"de"}).text("both", {}, false), "both");
}

TEST_F(TextLookupTest, ABrokenTableKeepsItsEntriesBeforeTheFault) {
    // Replaces the fixture's German table. The unquoted oops is the fault: "both" before it
    // survives, while "greeting" is lost and English answers for it.
    temp.write("de.lproj/Localizable.strings", R"("both" = "Beide"; "greeting" = oops;)");
    EXPECT_EQ(text({"de"}, "both"), "Beide");
    EXPECT_EQ(text({"de"}, "greeting"), "Hello %@, you have %d files");
}

// The plural category comes from ICU's rules for the language of the table that answers, so
// Polish gets its "few" and "many", French counts 0 as one, and English falls back to "other".
TEST(TextLookupPlurals, FormFollowsTheLanguageOfTheText) {
    testing::TemporaryDirectory temp;
    temp.write("en.lproj/Localizable.strings", R"strings(
        "files.one" = "%d file"; "files.other" = "%d files";
    )strings");
    temp.write("fr.lproj/Localizable.strings", R"strings(
        "files.one" = "%d fichier"; "files.other" = "%d fichiers";
    )strings");
    // For whole numbers Polish uses one, few and many: 3 and 22 are few, 5 and 12 are many.
    // "pliku" belongs to "other", so it must not appear in the cases below.
    temp.write("pl.lproj/Localizable.strings", R"strings(
        "files.one" = "%d plik"; "files.few" = "%d pliki"; "files.many" = "%d plików";
        "files.other" = "%d pliku";
    )strings");
    // German has no table here: English answers, by English rules.
    const struct {
        const char* language;
        std::int64_t count;
        const char* text;
    } cases[] = {
        {"en", 1, "1 file"},    {"en", 0, "0 files"},    {"en", 2, "2 files"},
        {"fr", 0, "0 fichier"}, {"fr", 1, "1 fichier"},  {"fr", 2, "2 fichiers"},
        {"pl", 1, "1 plik"},    {"pl", 3, "3 pliki"},    {"pl", 5, "5 plików"},
        {"pl", 22, "22 pliki"}, {"pl", 12, "12 plików"}, {"de", 1, "1 file"},
        {"de", 0, "0 files"},
    };
    for (const auto& c : cases) {
        // The count is passed twice: once to choose the form and once as the argument that fills
        // %d.
        const FormatArg args[] = {FormatArg{c.count}};
        EXPECT_EQ(TextLookup(temp.path(), {c.language}).pluralText("files", c.count, args), c.text)
            << c.language << " " << c.count;
    }
    // A category the table lacks falls back to "other"; no table at all shows the key.
    temp.write("pl.lproj/Localizable.strings", R"("files.other" = "%d pliku";)");
    const FormatArg five[] = {FormatArg{std::int64_t{5}}};
    EXPECT_EQ(TextLookup(temp.path(), {"pl"}).pluralText("files", 5, five), "5 pliku");
    // The bare key is shown, without a category suffix such as ".many".
    EXPECT_EQ(TextLookup(temp.path(), {"pl"}).pluralText("nothing", 5, five), "nothing");
}

// The shipped tables in their own languages.
TEST(TextLookupPlurals, ShippedForecastTexts) {
    // Reads the tables in the source tree through a path set by the build. The sentences below are
    // literal, so rewording a shipped text means changing it here as well; a missing translation
    // fails too, because English would answer.
    const auto resources = std::filesystem::path(LARCHWELL_SOURCE_DIR) / "resources";
    const auto line = [&](const char* language, std::int64_t days) {
        const FormatArg args[] = {FormatArg{days}};
        return TextLookup(resources, {language}).pluralText("forecast.soft.days", days, args);
    };
    EXPECT_EQ(line("en", 1), "At this rate, the soft limit is reached in about 1 day");
    EXPECT_EQ(line("en", 12), "At this rate, the soft limit is reached in about 12 days");
    EXPECT_EQ(line("de", 1), "Bei diesem Tempo ist die Warngrenze in etwa 1 Tag erreicht");
    EXPECT_EQ(line("de", 3), "Bei diesem Tempo ist die Warngrenze in etwa 3 Tagen erreicht");
    EXPECT_EQ(line("fr", 1), "À ce rythme, le seuil d’alerte sera atteint dans environ 1 jour");
    EXPECT_EQ(line("fr", 12), "À ce rythme, le seuil d’alerte sera atteint dans environ 12 jours");
}

// The process-wide lookup finds the bundle the build places beside the test program.
TEST(Localization, FindsTheBundleBesideTheProgram) {
    // Compares with the key, not with a wording, so the test holds in whichever language answers.
    EXPECT_NE(L("button.quit"), "button.quit");
    EXPECT_NE(L("error.http", 503), "error.http");
}

} // namespace
} // namespace larchwell

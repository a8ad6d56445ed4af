/*
 * Checks how a text is found for a key: the preferred languages in order, then English, then the
 * key itself. The fixture writes small language folders into a temporary directory, and its text()
 * helper asks a new TextLookup on each call. Formatting is a separate step that a flag turns on.
 * The last test uses the process-wide lookup and so depends on the bundle that lies beside the
 * test program.
 */
#include "TextLookup.h"

#include "Localization.h"
#include "TemporaryDirectory.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace larchwell {
namespace {

using Args = std::vector<FormatArg>;

// The three tables overlap on purpose: "both" is in all of them, "only.english" and "only.german"
// in one each, and the German "same" has its own key as its text.
class TextLookupTest : public ::testing::Test {
  protected:
    TextLookupTest() {
        temp.write("en.lproj/Localizable.strings", R"strings(
            "only.english" = "English only";
            "same" = "Same in English";
            "both" = "Both (en)";
            "percent" = "100%% sure";
            "greeting" = "Hello %@, you have %d files";
        )strings");
        temp.write("de.lproj/Localizable.strings", R"strings(
            "same" = "same";
            "both" = "Beide (de)";
            "percent" = "100%% sicher";
            "greeting" = "%2$d Dateien für %1$@";
            "only.german" = "Nur deutsch";
        )strings");
        temp.write("fr.lproj/Localizable.strings", R"strings("both" = "Les deux (fr)";)strings");
    }

    std::string text(const std::vector<std::string>& languages, const char* key,
                     const Args& args = {}, bool formatted = false) const {
        // A new lookup for each call sees the files as they are now, so a test may rewrite a table
        // first.
        return TextLookup(temp.path(), languages).text(key, args, formatted);
    }

    testing::TemporaryDirectory temp;
};

TEST_F(TextLookupTest, UserLanguageThenEnglishThenTheKey) {
    // The directory has no folder for the first two names, so they miss and "de" supplies the
    // texts.
    const std::vector<std::string> german = {"de_DE", "de-DE", "de"};
    EXPECT_EQ(text(german, "both"), "Beide (de)");
    EXPECT_EQ(text(german, "only.german"), "Nur deutsch");
    EXPECT_EQ(text(german, "only.english"), "English only");
    EXPECT_EQ(text(german, "same"), "Same in English"); // a text equal to its key is a miss
    EXPECT_EQ(text(german, "nowhere"), "nowhere");
    // Each preferred language is asked in turn before English.
    EXPECT_EQ(text({"fr", "de"}, "only.german"), "Nur deutsch");
    EXPECT_EQ(text({"fr", "de"}, "both"), "Les deux (fr)");
    // There is no Italian folder; a language without a table is passed over.
    EXPECT_EQ(text({"it", "en"}, "both"), "Both (en)");
    EXPECT_EQ(text({}, "both"), "Both (en)");
}

TEST_F(TextLookupTest, FormatsOnlyWhenArgumentsAreGiven) {
    // Without formatting the text comes back as stored, with both percent signs; with it, as in
    // the next check, "%%" turns into "%" even though the argument is unused.
    EXPECT_EQ(text({"de"}, "percent"), "100%% sicher");
    EXPECT_EQ(text({"de"}, "percent", {FormatArg{"unused"}}, true), "100% sicher");
    // The German text names its arguments by number, so the count, given second, comes out first.
    EXPECT_EQ(text({"de"}, "greeting", {FormatArg{"ann"}, FormatArg{std::int64_t{3}}}, true),
              "3 Dateien für ann");
    // The inserted "%d" stays as it is and does not use up the 3.
    EXPECT_EQ(text({"en"}, "greeting", {FormatArg{"%d"}, FormatArg{std::int64_t{3}}}, true),
              "Hello %d, you have 3 files");
    // A missing key is its own format.
    EXPECT_EQ(text({"en"}, "no.%@.key", {FormatArg{"x"}}, true), "no.x.key");
}

TEST_F(TextLookupTest, WithoutEnglishOrBundleKeysShow) {
    // A directory without an English folder, so there is no fallback between the German table and
    // the key.
    testing::TemporaryDirectory germanOnly;
    germanOnly.write("de.lproj/Localizable.strings", R"("same" = "same";)");
    EXPECT_EQ(TextLookup(germanOnly.path(), {"de"}).text("same", {}, false), "same");
    EXPECT_EQ(TextLookup(germanOnly.path(), {"de"}).text("only.english", {}, false),
              "only.english");
    EXPECT_EQ(TextLookup(temp.path() / "missing", {"de"}).text("both", {}, false), "both");
}

TEST_F(TextLookupTest, ABrokenTableKeepsItsEntriesBeforeTheFault) {
    // Replaces the table from the constructor. The unquoted value ends the parse, so "both" is
    // kept and "greeting" falls through to English.
    temp.write("de.lproj/Localizable.strings", R"("both" = "Beide"; "greeting" = oops;)");
    EXPECT_EQ(text({"de"}, "both"), "Beide");
    EXPECT_EQ(text({"de"}, "greeting"), "Hello %@, you have %d files");
}

// The process-wide lookup finds the bundle the build places beside the test program.
TEST(Localization, FindsTheBundleBesideTheProgram) {
    // A key that isn't found comes back unchanged, so a differing text proves that a table was
    // read.
    EXPECT_NE(L("button.quit"), "button.quit");
    EXPECT_NE(L("error.http", 503), "error.http");
}

} // namespace
} // namespace larchwell

// Runs inside tests/integration/with-keyring: the preferences' load and save
// against gnome-keyring and a settings file of their own.
#include "BuildConfig.h"
#include "PreferencesSave.h"
#include "QtUserDefaults.h"
#include "RunProgram.h"
#include "ScopedSettingsStore.h"
#include "SecretServiceStore.h"
#include "Settings.h"
#include "TemporaryDirectory.h"

#include <gtest/gtest.h>

namespace larchwell {
namespace {

using Kind = PreferencesSaveOutcome::Kind;

// The password as another keyring client finds it, or none.
std::optional<std::string> lookedUpFromOutside(const std::string& account) {
    // secret-tool runs as a separate process, so the answer comes from the keyring itself and not
    // from anything this process holds. A non-zero exit counts as no password.
    const testing::ProgramResult result =
        testing::runProgram({"secret-tool", "lookup", "service",
                             std::string(applicationIdentifier()), "account", account});
    if (result.exitCode != 0)
        return std::nullopt;
    return result.output;
}

class PreferencesKeyringTest : public ::testing::Test {
  protected:
    // The fixture's members exist before SetUp runs, so the defaults are registered with this
    // test's own settings store already in place.
    void SetUp() override { Settings::registerDefaults(); }

    PreferencesSaveOutcome save(const std::string& user, const std::string& password) {
        return savePreferences({"https://quota.example.net/", "files.example.net", user, password},
                               keyring);
    }

    testing::TemporaryDirectory directory;
    // Declared after `directory`, so it is built when the path exists and destroyed before the
    // directory object is.
    testing::ScopedSettingsStore settings{
        std::make_shared<QtUserDefaults>(directory.path() / "settings.conf")};
    SecretServiceStore keyring;
};

TEST_F(PreferencesKeyringTest, SaveReopenRenameAndClearThePassword) {
    ASSERT_EQ(save("alice", "first pass").kind, Kind::saved);
    EXPECT_EQ(lookedUpFromOutside("alice"), "first pass");
    // The server address was saved with a trailing slash and loads without it.
    EXPECT_EQ(loadPreferences(keyring),
              (PreferencesFields{"https://quota.example.net", "files.example.net", "alice",
                                 "first pass"}));

    ASSERT_EQ(save("alice", "second pass").kind, Kind::saved);
    EXPECT_EQ(lookedUpFromOutside("alice"), "second pass") << "replaced, not added beside";

    // The spaces around the name are trimmed before it is used as the account. Changing the user
    // also removes the item of the former one, so alice's password does not stay behind.
    ASSERT_EQ(save(" bob ", "bobs pass").kind, Kind::saved);
    EXPECT_EQ(lookedUpFromOutside("alice"), std::nullopt);
    EXPECT_EQ(lookedUpFromOutside("bob"), "bobs pass");
    EXPECT_EQ(loadPreferences(keyring).userName, "bob");
    EXPECT_EQ(loadPreferences(keyring).password, "bobs pass");

    // Saving an empty password deletes the stored item, which is why the outside lookup finds none
    // instead of an empty text.
    ASSERT_EQ(save("bob", "").kind, Kind::saved);
    EXPECT_EQ(lookedUpFromOutside("bob"), std::nullopt);
    EXPECT_EQ(loadPreferences(keyring).password, "");

    // "again" first puts an item back, so that the next save has something to remove. With an
    // empty user name the given password is not kept: bob's item goes, and none is filed under the
    // empty account.
    ASSERT_EQ(save("bob", "again").kind, Kind::saved);
    ASSERT_EQ(save("", "dropped").kind, Kind::saved);
    EXPECT_EQ(lookedUpFromOutside("bob"), std::nullopt);
    EXPECT_EQ(lookedUpFromOutside(""), std::nullopt);
    EXPECT_EQ(loadPreferences(keyring),
              (PreferencesFields{"https://quota.example.net", "files.example.net", "", ""}));
}

} // namespace
} // namespace larchwell

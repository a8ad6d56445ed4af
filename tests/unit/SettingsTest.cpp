/*
 * Holds Settings to its order of lookup for a key: the user's stored string, then the
 * organisation's value, then the build default, unless the organisation has locked the key. The
 * tests read and write through the static Settings calls, and reach behind them into a
 * FakeUserDefaults, whose maps they edit to play the user, another process or an administrator.
 * The store in use is state shared by those static calls, so the fixture hands its fake over
 * before the defaults are registered. The last test does without the fixture and starts from a
 * null store.
 */
#include "Settings.h"

#include "BuildConfig.h"
#include "FakeUserDefaults.h"
#include "ScopedSettingsStore.h"

#include <gtest/gtest.h>

namespace larchwell {
namespace {

class SettingsTest : public ::testing::Test {
  protected:
    void SetUp() override { Settings::registerDefaults(); }

    std::shared_ptr<testing::FakeUserDefaults> store =
        std::make_shared<testing::FakeUserDefaults>();
    // Has to stay below store: members are initialised in the order they are declared, and above
    // it this would be given a pointer not yet made. Destruction runs the other way, so the fake
    // is still held while this goes.
    testing::ScopedSettingsStore settings{store};
};

TEST_F(SettingsTest, FirstRunReadsTheBuildDefaultsAndWritesNothing) {
    EXPECT_EQ(Settings::serverURL(), LARCHWELL_DEFAULT_SERVICE_URL);
    EXPECT_EQ(Settings::shareHost(), LARCHWELL_DEFAULT_SHARE_HOST);
    EXPECT_EQ(Settings::username(), "");
    EXPECT_TRUE(store->values.empty()) << "registered defaults only answer reads";
}

TEST_F(SettingsTest, EachSettingIsStoredAsAStringUnderItsKey) {
    EXPECT_TRUE(Settings::setServerURL("https://q.example.net"));
    EXPECT_TRUE(Settings::setShareHost("fs.example.net"));
    EXPECT_TRUE(Settings::setUsername("jürgen"));
    // The whole map is compared, so a stray extra entry fails the test too.
    const std::map<std::string, std::string, std::less<>> expected = {
        {"serverURL", "https://q.example.net"},
        {"shareHost", "fs.example.net"},
        {"username", "jürgen"}};
    EXPECT_EQ(store->values, expected);
    EXPECT_EQ(Settings::serverURL(), "https://q.example.net");
    EXPECT_EQ(Settings::shareHost(), "fs.example.net");
    EXPECT_EQ(Settings::username(), "jürgen");
}

TEST_F(SettingsTest, AStoredEmptyStringIsAValueNotTheDefault) {
    // Presence decides, not length: a lookup that took an empty string for a missing one would
    // return the build defaults below.
    ASSERT_TRUE(Settings::setShareHost(""));
    ASSERT_TRUE(Settings::setServerURL(""));
    EXPECT_EQ(Settings::shareHost(), "");
    EXPECT_EQ(Settings::serverURL(), "");
}

TEST_F(SettingsTest, EveryReadAsksTheStore) {
    EXPECT_EQ(Settings::username(), "");
    // Goes round the setter, so a copy cached by Settings would still answer with the empty
    // string.
    store->values["username"] = "bob"; // written by someone else
    EXPECT_EQ(Settings::username(), "bob");
    store->values.erase("username");
    EXPECT_EQ(Settings::username(), "");
}

TEST_F(SettingsTest, ARefusedWriteIsReportedAndChangesNothing) {
    // Stored before the failure is switched on: this key has an old value to keep, the other two
    // have just their defaults to fall back on.
    ASSERT_TRUE(Settings::setServerURL("https://old.example.org"));
    store->failWrites = true;
    EXPECT_FALSE(Settings::setServerURL("https://new.example.org"));
    EXPECT_FALSE(Settings::setShareHost("fs.example.org"));
    EXPECT_FALSE(Settings::setUsername("alice"));
    EXPECT_EQ(Settings::serverURL(), "https://old.example.org");
    EXPECT_EQ(Settings::shareHost(), defaultShareHost());
    EXPECT_EQ(Settings::username(), "");
}

TEST_F(SettingsTest, UserOverOrganisationOverBuildDefaultPerKey) {
    // The second field is the lock. With false the entry merely replaces the build default, so the
    // user's own shareHost below still wins.
    store->organisation["serverURL"] = {"https://quota.org.example", false};
    store->organisation["shareHost"] = {"fs.org.example", false};
    store->values["shareHost"] = "mine.example.net";
    EXPECT_EQ(Settings::serverURL(), "https://quota.org.example");
    EXPECT_EQ(Settings::shareHost(), "mine.example.net");
    EXPECT_EQ(Settings::username(), "");
    store->organisation["username"] = {"staff", false};
    EXPECT_EQ(Settings::username(), "staff");
    EXPECT_FALSE(Settings::locked(Settings::Key::serverURL));
}

TEST_F(SettingsTest, ALockedKeyIgnoresTheUsersValueAndIsNeverWritten) {
    store->values = {{"serverURL", "https://mine.example.net"}, {"shareHost", "mine.example.net"}};
    store->organisation["serverURL"] = {"https://quota.org.example", true};
    // Locked without a value of its own: the build default holds.
    store->organisation["shareHost"] = {std::nullopt, true};
    EXPECT_TRUE(Settings::locked(Settings::Key::serverURL));
    EXPECT_TRUE(Settings::locked(Settings::Key::shareHost));
    EXPECT_FALSE(Settings::locked(Settings::Key::username));
    EXPECT_EQ(Settings::serverURL(), "https://quota.org.example");
    EXPECT_EQ(Settings::shareHost(), defaultShareHost());

    store->failWrites = true; // proves the locked writes never reach the store
    // True although the fake now refuses writes: a setter for a locked key reports success without
    // trying. The unlocked username shows that the refusal is real.
    EXPECT_TRUE(Settings::setServerURL("https://other.example.net"));
    EXPECT_TRUE(Settings::setShareHost("other.example.net"));
    EXPECT_FALSE(Settings::setUsername("alice"));
    EXPECT_EQ(store->values.at("serverURL"), "https://mine.example.net");
    EXPECT_EQ(store->values.at("shareHost"), "mine.example.net");
}

// On unless switched off: nothing stored, or anything but "false" (a hand-edited file), is on.
TEST_F(SettingsTest, SwitchesAreOnUnlessFalseIsStored) {
    const struct {
        const char* key;
        bool (*read)();
        bool (*write)(bool);
    } switches[] = {{"notifications", Settings::notifications, Settings::setNotifications},
                    {"keepHistory", Settings::keepHistory, Settings::setKeepHistory}};
    for (const auto& s : switches) {
        EXPECT_TRUE(s.read()) << s.key;
        ASSERT_TRUE(s.write(false)) << s.key;
        EXPECT_EQ(store->values.at(s.key), "false");
        EXPECT_FALSE(s.read()) << s.key;
        ASSERT_TRUE(s.write(true)) << s.key;
        EXPECT_EQ(store->values.at(s.key), "true");
        EXPECT_TRUE(s.read()) << s.key;
        store->values[s.key] = "no";
        EXPECT_TRUE(s.read()) << s.key;
    }
}

// A plain TEST: registerDefaults is not called here, and the build defaults answer all the same.
TEST(SettingsWithoutStore, BehavesAsAnEmptyStoreInMemory) {
    Settings::useStore(nullptr);
    EXPECT_EQ(Settings::serverURL(), defaultServiceURL());
    EXPECT_EQ(Settings::username(), "");
    EXPECT_TRUE(Settings::setUsername("carol"));
    EXPECT_EQ(Settings::username(), "carol");
    Settings::useStore(nullptr); // a fresh start forgets it
    EXPECT_EQ(Settings::username(), "");
}

} // namespace
} // namespace larchwell

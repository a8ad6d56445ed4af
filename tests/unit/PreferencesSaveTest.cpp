#include "PreferencesSave.h"

#include "BuildConfig.h"
#include "FakeSecureItemStore.h"
#include "FakeUserDefaults.h"
#include "KeychainLookups.h"
#include "Localization.h"
#include "ScopedSettingsStore.h"
#include "Settings.h"

#include <gtest/gtest.h>
#include <map>
#include <vector>

namespace larchwell {
namespace {

using Call = testing::FakeSecureItemStore::Call;
using Recorded = testing::FakeSecureItemStore::RecordedCall;
using Kind = PreferencesSaveOutcome::Kind;
using Values = std::map<std::string, std::string, std::less<>>;

using testing::appCall;
using testing::appItem;

// GoogleTest builds a new fixture for each test, so settings, keyring items and recorded calls
// start afresh.
class PreferencesSaveTest : public ::testing::Test {
  protected:
    // Runs after the members are constructed, so the settings store is already in place when the
    // defaults are registered.
    void SetUp() override { Settings::registerDefaults(); }

    // A user who saved once before: settings stored and a password in the keyring.
    void storePrevious(const std::string& user, const std::string& password) {
        // Assigns the whole map, so earlier values do not survive the call.
        defaults->values = {{"serverURL", "https://old.example.org"},
                            {"shareHost", "old-files.example.org"},
                            {"username", user}};
        // Seeding through this call is not recorded in keyring.calls(), so tests can compare the
        // recorded calls without subtracting the setup.
        keyring.addGenericPassword(appItem(user), password);
    }

    std::shared_ptr<testing::FakeUserDefaults> defaults =
        std::make_shared<testing::FakeUserDefaults>();
    // Initialised from `defaults`, and members are constructed in declaration order, so it must
    // stay below it.
    testing::ScopedSettingsStore settings{defaults};
    testing::FakeSecureItemStore keyring;
};

TEST_F(PreferencesSaveTest, StoresNormalisedURLAndTrimmedNamesAndReopens) {
    const PreferencesFields typed = {" https://quota.example.net//quota/ \n",
                                     "\tfiles.example.net\u2028", "\u3000alice\u00A0",
                                     " pass word "};

    EXPECT_EQ(savePreferences(typed, keyring), (PreferencesSaveOutcome{Kind::saved, {}}));

    EXPECT_EQ(defaults->values, (Values{{"serverURL", "https://quota.example.net"},
                                        {"shareHost", "files.example.net"},
                                        {"username", "alice"},
                                        {"notifications", "true"},
                                        {"keepHistory", "true"}}));
    EXPECT_EQ(keyring.genericPassword(appItem("alice")), " pass word ")
        << "the password is kept exactly as typed";
    EXPECT_EQ(loadPreferences(keyring),
              (PreferencesFields{"https://quota.example.net", "files.example.net", "alice",
                                 " pass word "}));
}

TEST_F(PreferencesSaveTest, LoadsTheDefaultsAndNoPasswordOnFirstRun) {
    // With nothing saved, the URL and the file server come from the registered defaults.
    EXPECT_EQ(loadPreferences(keyring),
              (PreferencesFields{std::string(defaultServiceURL()), std::string(defaultShareHost()),
                                 "", ""}));
    EXPECT_TRUE(keyring.calls().empty()) << "no user name, so no keyring query";
}

TEST_F(PreferencesSaveTest, LoadsAnEmptyPasswordWhenTheKeyringHasNoneOrFails) {
    defaults->values["username"] = "alice";
    // The user name is set but no item exists yet; a missing item reads as an empty password, not
    // as an error.
    EXPECT_EQ(loadPreferences(keyring).password, "");
    keyring.addGenericPassword(appItem("alice"), "pw");
    // A scripted status applies to one call. The next load fails and shows an empty password, and
    // the one after it reads "pw" again.
    keyring.scriptStatus(Call::copyData, KeychainStatus::userCanceled);
    EXPECT_EQ(loadPreferences(keyring).password, "");
    EXPECT_EQ(loadPreferences(keyring).password, "pw");
}

// The keyring step for each way of changing the user name and password: the
// calls in their order and the items left afterwards. The previous user is
// "alice" with the password "old" unless `previous` says otherwise.
struct KeyringCase {
    // Becomes part of the test name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    std::string previous;
    std::string typedUser;
    std::string typedPassword;
    // Compared as a whole vector, so an extra call or a changed order fails the test.
    std::vector<Recorded> calls;
    // Account to password, without the "carol" item that the test body adds itself.
    std::map<std::string, std::string> items;
    // The user name after trimming, as the settings return it.
    std::string storedUser;
};

// Joins the fixture with the parameter interface, so each case runs against its own empty stores.
class SaveKeyring : public PreferencesSaveTest,
                    public ::testing::WithParamInterface<KeyringCase> {};

TEST_P(SaveKeyring, OnlyOldAndNewUsersItems) {
    const KeyringCase& c = GetParam();
    // Cases without a previous user start from the registered defaults alone.
    if (!c.previous.empty())
        storePrevious(c.previous, "old");
    // A bystander's item: a save may touch the items of the old and the new user and no others.
    keyring.addGenericPassword(appItem("carol"), "untouched");

    const PreferencesSaveOutcome outcome = savePreferences(
        {"https://quota.example.net", "files.example.net", c.typedUser, c.typedPassword}, keyring);

    EXPECT_EQ(outcome.kind, Kind::saved);
    // Storing tries update first and adds if there is no item to update. So alice, who has one,
    // needs a single update, while bob needs update and then add.
    EXPECT_EQ(keyring.calls(), c.calls);
    std::map<std::string, std::string> items = c.items;
    items["carol"] = "untouched";
    for (const auto& [account, password] : items)
        EXPECT_EQ(keyring.genericPassword(appItem(account)), password) << account;
    // The loop shows that the expected items exist; the count shows that nothing else is left
    // over.
    EXPECT_EQ(keyring.genericPasswordCount(), items.size());
    EXPECT_EQ(Settings::username(), c.storedUser);
}

// An empty password means delete, not store an empty one. A rename handles the new user first and
// removes the old item last. In RenameEmptyPasswordDeletesBoth bob has no item, yet the save
// succeeds, so removing an absent item is no failure. A user name of blanks trims to nothing,
// which leaves no account for the typed password: it is dropped and alice's item removed. If there
// is no user before or after, the keyring is not called.
INSTANTIATE_TEST_SUITE_P(
    Cases, SaveKeyring,
    ::testing::Values(KeyringCase{"SameUserNewPassword",
                                  "alice",
                                  "alice",
                                  "new",
                                  {appCall(Call::update, "alice")},
                                  {{"alice", "new"}},
                                  "alice"},
                      KeyringCase{"SameUserWithBlanks",
                                  "alice",
                                  "  alice\t",
                                  "new",
                                  {appCall(Call::update, "alice")},
                                  {{"alice", "new"}},
                                  "alice"},
                      KeyringCase{"EmptyPasswordDeletes",
                                  "alice",
                                  "alice",
                                  "",
                                  {appCall(Call::remove, "alice")},
                                  {},
                                  "alice"},
                      KeyringCase{"RenameStoresNewThenDeletesOld",
                                  "alice",
                                  "bob",
                                  "pw",
                                  {appCall(Call::update, "bob"), appCall(Call::add, "bob"),
                                   appCall(Call::remove, "alice")},
                                  {{"bob", "pw"}},
                                  "bob"},
                      KeyringCase{"RenameEmptyPasswordDeletesBoth",
                                  "alice",
                                  "bob",
                                  "",
                                  {appCall(Call::remove, "bob"), appCall(Call::remove, "alice")},
                                  {},
                                  "bob"},
                      KeyringCase{"EmptyUserDeletesAndDropsPassword",
                                  "alice",
                                  " ",
                                  "typed",
                                  {appCall(Call::remove, "alice")},
                                  {},
                                  ""},
                      KeyringCase{"FirstUserName",
                                  "",
                                  "bob",
                                  "pw",
                                  {appCall(Call::update, "bob"), appCall(Call::add, "bob")},
                                  {{"bob", "pw"}},
                                  "bob"},
                      KeyringCase{"NoUserBeforeOrAfter", "", "", "typed", {}, {}, ""}),
    [](const ::testing::TestParamInfo<KeyringCase>& info) { return info.param.name; });

TEST_F(PreferencesSaveTest, KeyringFailureStoresNothingAndReportsTheStatus) {
    storePrevious("alice", "old");
    const Values before = defaults->values;
    // This status has no advice text of its own, so the message is the general one with the number
    // in it.
    constexpr OSStatus interactionNotAllowed = -25308;
    keyring.scriptStatus(Call::update, interactionNotAllowed);

    const PreferencesSaveOutcome outcome =
        savePreferences({"https://quota.example.net", "files.example.net", "bob", "pw"}, keyring);

    EXPECT_EQ(outcome.kind, Kind::alert);
    EXPECT_EQ(outcome.message, L("prefs.keychain_error", interactionNotAllowed));
    EXPECT_NE(outcome.message.find("-25308"), std::string::npos) << outcome.message;
    EXPECT_EQ(defaults->values, before);
    // A failed update stops the save at once: no add is tried, since this status does not mean a
    // missing item, and alice's item is not removed.
    EXPECT_EQ(keyring.calls(), std::vector{appCall(Call::update, "bob")});
    EXPECT_EQ(keyring.genericPassword(appItem("alice")), "old");
    EXPECT_EQ(keyring.genericPasswordCount(), 1u);
}

TEST_F(PreferencesSaveTest, AKnownKeyringStatusSaysWhatToDoAndKeepsTheNumber) {
    const std::pair<OSStatus, const char*> cases[] = {
        {KeychainStatus::notAvailable, "prefs.keychain_error.not_available"},
        {KeychainStatus::userCanceled, "prefs.keychain_error.cancelled"},
        {KeychainStatus::authFailed, "prefs.keychain_error.auth_failed"},
        {KeychainStatus::ioError, "prefs.keychain_error.io"},
        {KeychainStatus::noAnswer, "prefs.keychain_error.no_answer"},
    };
    for (const auto& [status, advice] : cases) {
        keyring.scriptStatus(Call::update, status);
        const PreferencesSaveOutcome outcome = savePreferences(
            {"https://quota.example.net", "files.example.net", "bob", "pw"}, keyring);
        EXPECT_EQ(outcome.kind, Kind::alert);
        EXPECT_EQ(outcome.message, L("prefs.keychain_error", status) + ' ' + L(advice));
        EXPECT_NE(outcome.message.find(std::to_string(status)), std::string::npos);
    }
}

TEST_F(PreferencesSaveTest, ALockedServiceURLIsNeitherCheckedNorWritten) {
    // The flag marks the value as locked. The value would fail the URL check if it were applied,
    // so a successful save shows that the check was skipped.
    defaults->organisation["serverURL"] = {"not a url", true};
    defaults->values["serverURL"] = "https://mine.example.net";
    const PreferencesSaveOutcome outcome =
        savePreferences({"not a url", "files.example.net", "bob", ""}, keyring);
    EXPECT_EQ(outcome.kind, Kind::saved);
    // The user's own URL beneath the locked one stays as it was, while the unlocked fields below
    // are still written.
    EXPECT_EQ(defaults->values.at("serverURL"), "https://mine.example.net");
    EXPECT_EQ(defaults->values.at("shareHost"), "files.example.net");
    EXPECT_EQ(defaults->values.at("username"), "bob");
}

TEST_F(PreferencesSaveTest, ARejectedURLStoresNothingAndLeavesTheKeyringAlone) {
    struct Case {
        std::string url;
        std::string key;
    };
    // Rejected as malformed are, among others, a URL without a host, one with a query, port 65536
    // (the highest is 65535) and a colon with no port after it. Plain http to this host and a
    // missing scheme get the insecure message instead.
    const std::vector<Case> cases = {
        {"", "error.bad_url"},
        {"  \n", "error.bad_url"},
        {"https:///quota", "error.bad_url"},
        {"https://quota.example.net?x=1", "error.bad_url"},
        {"https://quota.example.net:65536", "error.bad_url"},
        {"https://quota.example.net:/", "error.bad_url"},
        {"http://quota.example.net", "error.insecure_url"},
        {"quota.example.net", "error.insecure_url"},
    };
    storePrevious("alice", "old");
    const Values before = defaults->values;
    // The cases run against the same seeded stores, so a write by one of them would still show in
    // the checks after the loop.
    for (const Case& c : cases) {
        const PreferencesSaveOutcome outcome =
            savePreferences({c.url, "files.example.net", "bob", "pw"}, keyring);
        EXPECT_EQ(outcome, (PreferencesSaveOutcome{Kind::alert, L(c.key)})) << c.url;
    }
    EXPECT_EQ(defaults->values, before);
    EXPECT_TRUE(keyring.calls().empty());
}

TEST_F(PreferencesSaveTest, AUserNameWithAColonIsRefusedBeforeAnythingIsStored) {
    storePrevious("alice", "old");
    const Values before = defaults->values;
    // The colon is refused in the middle, at the start and at the end; the last name also has
    // blanks around it.
    for (const char* name : {"bob:x", ":bob", " bob: "}) {
        const PreferencesSaveOutcome outcome = savePreferences(
            {"https://quota.example.net", "files.example.net", name, "pw"}, keyring);
        EXPECT_EQ(outcome, (PreferencesSaveOutcome{Kind::alert, L("prefs.username_colon")}))
            << name;
    }
    EXPECT_EQ(defaults->values, before);
    EXPECT_TRUE(keyring.calls().empty());
}

TEST_F(PreferencesSaveTest, LockedUserWithAColonIsTheOrganisationsAndSaves) {
    // A typed name with a colon would be refused; here the locked value supplies it, so the save
    // goes through.
    defaults->organisation["username"] = {"corp:bob", true};
    const PreferencesSaveOutcome outcome = savePreferences(
        {"https://quota.example.net", "files.example.net", "corp:bob", ""}, keyring);
    EXPECT_EQ(outcome.kind, Kind::saved);
    EXPECT_EQ(defaults->values.at("shareHost"), "files.example.net");
}

TEST_F(PreferencesSaveTest, AnEmptyFileServerIsStoredAsTheEmptyString) {
    ASSERT_EQ(savePreferences({"http://127.0.0.1:8080/", " \t", "", ""}, keyring).kind,
              Kind::saved);
    EXPECT_EQ(defaults->values, (Values{{"serverURL", "http://127.0.0.1:8080"},
                                        {"shareHost", ""},
                                        {"username", ""},
                                        {"notifications", "true"},
                                        {"keepHistory", "true"}}));
    EXPECT_EQ(Settings::shareHost(), "") << "not the default";
}

TEST_F(PreferencesSaveTest, TheNotificationsCheckboxIsStoredAndShownAgain) {
    // The URL is already in its normalised form and there is no user or password, so what is
    // loaded can equal what was typed.
    PreferencesFields typed{"https://quota.example.net", "files.example.net", "", ""};
    typed.notifications = false;
    ASSERT_EQ(savePreferences(typed, keyring).kind, Kind::saved);
    // The flag is stored as text, like the other settings.
    EXPECT_EQ(defaults->values.at("notifications"), "false");
    EXPECT_EQ(loadPreferences(keyring), typed);
}

// Switched off, the history goes with the save; an organisation's lock decides over the box.
TEST_F(PreferencesSaveTest, TheHistorySwitchIsStoredAndOffErasesTheHistory) {
    const struct {
        const char* name;
        bool typed;
        std::optional<ManagedValue> organisation;
        std::optional<std::string> stored; // the user's value afterwards
        bool erase;
    } cases[] = {
        {"kept", true, std::nullopt, "true", false},
        {"switched off", false, std::nullopt, "false", true},
        {"off and locked on", false, ManagedValue{"true", true}, std::nullopt, false},
        {"on and locked off", true, ManagedValue{"false", true}, std::nullopt, true},
        {"off, the organisation's default on", false, ManagedValue{"true", false}, "false", true},
    };
    for (const auto& c : cases) {
        defaults->values.clear();
        defaults->organisation.clear();
        if (c.organisation)
            defaults->organisation["keepHistory"] = *c.organisation;
        PreferencesFields typed{"https://quota.example.net", "files.example.net", "", ""};
        typed.keepHistory = c.typed;
        const PreferencesSaveOutcome outcome = savePreferences(typed, keyring);
        EXPECT_EQ(outcome.kind, Kind::saved) << c.name;
        EXPECT_EQ(outcome.eraseHistory, c.erase) << c.name;
        const auto stored = defaults->values.find("keepHistory");
        EXPECT_EQ(stored == defaults->values.end() ? std::nullopt
                                                   : std::optional<std::string>(stored->second),
                  c.stored)
            << c.name;
        EXPECT_EQ(loadPreferences(keyring).keepHistory, !c.erase) << c.name;
    }
}

TEST_F(PreferencesSaveTest, AFailedSaveErasesNothing) {
    PreferencesFields typed{"http://quota.example.net", "files.example.net", "", ""};
    typed.keepHistory = false;
    EXPECT_FALSE(savePreferences(typed, keyring).eraseHistory) << "insecure URL";
    typed.serviceURL = "https://quota.example.net";
    defaults->failWrites = true;
    EXPECT_FALSE(savePreferences(typed, keyring).eraseHistory) << "settings refused";
}

TEST_F(PreferencesSaveTest, ARefusedSettingsWriteIsNotReportedAsSaved) {
    storePrevious("alice", "old");
    const Values before = defaults->values;
    // Switched on after the previous values are in place, so that the save's own write is the one
    // refused.
    defaults->failWrites = true;

    const PreferencesSaveOutcome outcome = savePreferences(
        {"https://quota.example.net", "files.example.net", "alice", "new"}, keyring);

    EXPECT_EQ(outcome, (PreferencesSaveOutcome{Kind::alert, L("prefs.settings_error")}));
    EXPECT_EQ(defaults->values, before);
}

// The settings still name alice after a refused write, so her password must
// still be there, whatever the fields asked to delete.
TEST_F(PreferencesSaveTest, ARefusedSettingsWriteDeletesNoPassword) {
    struct Case {
        const char* name;
        std::string typedUser;
        std::string typedPassword;
        // What the keyring must hold after the refused write.
        std::map<std::string, std::string> items;
    };
    // The first case ends with two items: bob's password is written before the settings, and
    // alice's would be removed after them, a step that is never reached. The other three ask for
    // deletions alone, so the keyring stays as it was.
    const std::vector<Case> cases = {
        {"rename with a password", "bob", "pw", {{"alice", "old"}, {"bob", "pw"}}},
        {"rename with no password", "bob", "", {{"alice", "old"}}},
        {"same user, password emptied", "alice", "", {{"alice", "old"}}},
        {"user name emptied", "", "", {{"alice", "old"}}},
    };
    for (const Case& c : cases) {
        // A new store per case keeps items and recorded calls from carrying over into the next
        // one.
        testing::FakeSecureItemStore store;
        store.addGenericPassword(appItem("alice"), "old");
        // Puts the settings back to alice before each case.
        defaults->values = {{"username", "alice"}};
        defaults->failWrites = true;

        const PreferencesSaveOutcome outcome = savePreferences(
            {"https://quota.example.net", "files.example.net", c.typedUser, c.typedPassword},
            store);

        EXPECT_EQ(outcome.kind, Kind::alert) << c.name;
        EXPECT_EQ(defaults->values, (Values{{"username", "alice"}})) << c.name;
        for (const auto& [account, password] : c.items)
            EXPECT_EQ(store.genericPassword(appItem(account)), password) << c.name;
        EXPECT_EQ(store.genericPasswordCount(), c.items.size()) << c.name;
        // Also catches a remove of an item that does not exist, such as bob's in the second case,
        // which the item count could not show.
        for (const Recorded& call : store.calls())
            EXPECT_NE(call.call, Call::remove) << c.name;
    }
}

} // namespace
} // namespace larchwell

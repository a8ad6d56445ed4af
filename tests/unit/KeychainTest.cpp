/*
 * Drives Keychain's save, load, delete and file server lookup against a fake item store, checking
 * both what the caller gets back and which calls reach the store, in order. A test seeds the store
 * with items or scripts a status for one kind of call, runs the operation under test and then
 * compares the recorded calls with an expected list. Stores are built anew for each test or table
 * row, so neither items nor scripted statuses carry over. The call lists are half of the contract:
 * they show that a refused input asks nothing and that a lookup stops where it should.
 */
#include "Keychain.h"

#include "FakeSecureItemStore.h"
#include "KeychainLookups.h"

#include <gtest/gtest.h>

namespace larchwell {
namespace {

using Call = testing::FakeSecureItemStore::Call;
using Recorded = testing::FakeSecureItemStore::RecordedCall;
using Protocol = InternetPasswordQuery::Protocol;
using Kind = Keychain::FileServerLookup::Kind;

using testing::appCall;
using testing::appItem;

// Builds the record that one lookup of this host and protocol is expected to leave, so that the
// table further down can state its expected queries in order.
Recorded serverQuery(const std::string& host, Protocol protocol) {
    return {Call::copyInternetPassword, "", host, protocol};
}

using testing::found;
using testing::outcome;

// The empty account has to be refused before the store is asked: the empty call list would catch a
// version that let the store itself report the error.
TEST(KeychainSavePassword, AnEmptyAccountIsAParameterErrorAndTouchesNothing) {
    testing::FakeSecureItemStore store;
    EXPECT_EQ(Keychain::savePassword(store, "", "pw"), KeychainStatus::param);
    EXPECT_TRUE(store.calls().empty());
}

// Saving is update first, add second. On an empty store the update finds nothing, so the first
// save records two calls; the second save finds the item and needs no add.
TEST(KeychainSavePassword, CreatesTheItemOnceThenReplacesItsData) {
    testing::FakeSecureItemStore store;
    EXPECT_EQ(Keychain::savePassword(store, "alice", "first"), KeychainStatus::success);
    EXPECT_EQ(store.calls(),
              (std::vector{appCall(Call::update, "alice"), appCall(Call::add, "alice")}));

    EXPECT_EQ(Keychain::savePassword(store, "alice", "second"), KeychainStatus::success);
    // Two calls from the first save plus one update make three. A fourth would mean that an add
    // was tried for an account that already has an item.
    EXPECT_EQ(store.calls().size(), 3u) << "an existing item is only updated";
    EXPECT_EQ(store.genericPasswordCount(), 1u);
    EXPECT_EQ(store.genericPassword(appItem("alice")), "second");
}

// The store starts empty, so an add made after any of these failed updates would leave an item
// behind. The single recorded call and the count of zero show that the save gave up after the
// update and handed its status back unchanged.
TEST(KeychainSavePassword, OnlyAMissingItemLeadsToAnAdd) {
    for (const OSStatus status :
         {KeychainStatus::userCanceled, KeychainStatus::authFailed, KeychainStatus::notAvailable,
          KeychainStatus::ioError, KeychainStatus::param}) {
        SCOPED_TRACE(status);
        testing::FakeSecureItemStore store;
        store.scriptStatus(Call::update, status);
        EXPECT_EQ(Keychain::savePassword(store, "alice", "pw"), status);
        EXPECT_EQ(store.calls(), std::vector{appCall(Call::update, "alice")});
        EXPECT_EQ(store.genericPasswordCount(), 0u);
    }
}

TEST(KeychainSavePassword, AFailedAddIsReported) {
    testing::FakeSecureItemStore store;
    // The update is not scripted, so it finds nothing in the empty store and the save goes on to
    // the add. The status returned must be that of the add, not the earlier one for the missing
    // item.
    store.scriptStatus(Call::add, KeychainStatus::userCanceled);
    EXPECT_EQ(Keychain::savePassword(store, "alice", "pw"), KeychainStatus::userCanceled);
}

TEST(KeychainLoadPassword, AnEmptyAccountGivesNothingWithoutAQuery) {
    testing::FakeSecureItemStore store;
    // An item is planted under the empty account, so the empty result cannot come from a missing
    // item: the account has to be rejected before the query.
    store.addGenericPassword(appItem(""), "pw");
    EXPECT_EQ(Keychain::loadPassword(store, ""), std::nullopt);
    EXPECT_TRUE(store.calls().empty());
}

TEST(KeychainLoadPassword, ReadsTheAccountsItemUnderTheApplicationIdentifier) {
    testing::FakeSecureItemStore store;
    store.addGenericPassword(appItem("alice"), "pässwort");
    // This item has the right account but another application's identifier. Finding it would mean
    // that the lookup goes by account alone.
    store.addGenericPassword({"other.app", "bob"}, "not ours");
    EXPECT_EQ(Keychain::loadPassword(store, "alice"), "pässwort");
    EXPECT_EQ(Keychain::loadPassword(store, "bob"), std::nullopt);
    EXPECT_EQ(store.calls(),
              (std::vector{appCall(Call::copyData, "alice"), appCall(Call::copyData, "bob")}));
}

TEST(KeychainLoadPassword, AnyFailureGivesNothing) {
    for (const OSStatus status :
         {KeychainStatus::userCanceled, KeychainStatus::ioError, KeychainStatus::notAvailable}) {
        testing::FakeSecureItemStore store;
        // The item exists in every round, so an empty result can only come from the scripted
        // status. A caller of loadPassword therefore cannot tell a refusal or an error from a
        // missing item.
        store.addGenericPassword(appItem("alice"), "pw");
        store.scriptStatus(Call::copyData, status);
        EXPECT_EQ(Keychain::loadPassword(store, "alice"), std::nullopt) << status;
    }
}

// Stored bytes are checked before they are handed out: well-formed UTF-8 comes back byte for byte,
// anything else counts as no password. An empty password is valid and must stay distinct from
// having none.
TEST(KeychainLoadPassword, OnlyWellFormedUTF8IsAPassword) {
    struct Case {
        const char* name;
        std::string bytes;
        bool valid;
    };
    // The embedded NUL needs the explicit length of 3, since a string built from the literal alone
    // would end after its first letter. The valid rows sit close to the invalid ones on purpose:
    // the highest code point passes and what lies beyond it fails.
    const Case cases[] = {
        {"empty", "", true},
        {"ascii", "secret", true},
        {"two, three and four bytes", "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x9F\xA2", true},
        {"highest code point", "\xF4\x8F\xBF\xBF", true},
        {"noncharacter U+FFFF is still text", "\xEF\xBF\xBF", true},
        {"embedded NUL is a character", std::string("a\0b", 3), true},
        {"Latin-1", "p\xE4ss", false},
        {"lone continuation byte", "\x80", false},
        {"truncated sequence", "\xE2\x82", false},
        {"truncated at the end", "ok\xF0\x9F\x9F", false},
        {"overlong slash", "\xC0\xAF", false},
        {"overlong three bytes", "\xE0\x80\xAF", false},
        {"overlong four bytes", "\xF0\x80\x80\xAF", false},
        {"surrogate", "\xED\xA0\x80", false},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", false},
        {"invalid lead byte", "\xFF", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::FakeSecureItemStore store;
        store.addGenericPassword(appItem("alice"), c.bytes);
        const auto password = Keychain::loadPassword(store, "alice");
        EXPECT_EQ(password.has_value(), c.valid);
        if (c.valid) {
            EXPECT_EQ(*password, c.bytes);
        }
    }
}

TEST(KeychainDeletePassword, RemovesTheItemAndIsSilentWhenThereIsNone) {
    testing::FakeSecureItemStore store;
    store.addGenericPassword(appItem("alice"), "pw");
    Keychain::deletePassword(store, "alice");
    // The second delete meets an empty store. It must still reach the store, and it reports
    // nothing, which is why the test can look only at the item count and the calls.
    Keychain::deletePassword(store, "alice");
    EXPECT_EQ(store.genericPasswordCount(), 0u);
    EXPECT_EQ(store.calls(),
              (std::vector{appCall(Call::remove, "alice"), appCall(Call::remove, "alice")}));
}

// The expected answer is a default-constructed lookup, so the defaults of FileServerLookup are
// part of what this test fixes.
TEST(KeychainFileServerCredential, AnEmptyHostIsNotFoundWithoutAQuery) {
    testing::FakeSecureItemStore store;
    EXPECT_EQ(Keychain::fileServerCredential(store, ""), Keychain::FileServerLookup{});
    EXPECT_TRUE(store.calls().empty());
}

// SMB is asked first. AFP follows only when SMB has no item or one that cannot be used; a refusal
// or any other error ends the lookup there. Cancelling and failed authorisation both become
// denied, while other statuses become an error that carries the status.
TEST(KeychainFileServerCredential, SMBThenAFPStoppingAtARefusalOrError) {
    const std::string host = "Files.Example.org"; // passed on unchanged
    const auto smb = serverQuery(host, Protocol::smb);
    const auto afp = serverQuery(host, Protocol::afp);
    struct Case {
        const char* name;
        std::function<void(testing::FakeSecureItemStore&)> setUp;
        Keychain::FileServerLookup expected;
        std::vector<Recorded> queries;
    };
    // Sets up real items, where an empty optional means that the protocol has no item.
    const auto items = [&](std::optional<std::pair<std::string, std::string>> smbItem,
                           std::optional<std::pair<std::string, std::string>> afpItem) {
        // Captures by value because the setup runs in the loop below, after the call that received
        // these items has returned.
        return [=](testing::FakeSecureItemStore& store) {
            if (smbItem)
                store.addInternetPassword(host, Protocol::smb, smbItem->first, smbItem->second);
            if (afpItem)
                store.addInternetPassword(host, Protocol::afp, afpItem->first, afpItem->second);
        };
    };
    // Scripts one status per query, in order: the first answers SMB, the second AFP. With one
    // status given, a lookup that wrongly went on would reach the AFP item added here and return
    // afp-user instead of the expected refusal or error.
    const auto scripted = [&](std::vector<OSStatus> statuses) {
        return [=](testing::FakeSecureItemStore& store) {
            for (OSStatus status : statuses)
                store.scriptStatus(Call::copyInternetPassword, status);
            store.addInternetPassword(host, Protocol::afp, "afp-user", "afp-pw");
        };
    };
    const Keychain::FileServerLookup afpFound = found("afp-user", "afp-pw");
    // An item is usable when it has a user name and a well-formed UTF-8 password, which may be
    // empty. Unusable items count as missing, so one on each side gives notFound and not an error.
    const Case cases[] = {
        {"SMB item wins and AFP is not asked",
         items({{"smb-user", "smb-pw"}}, {{"a", "b"}}),
         found("smb-user", "smb-pw"),
         {smb}},
        {"no SMB item falls back to AFP",
         items({}, {{"afp-user", "afp-pw"}}),
         afpFound,
         {smb, afp}},
        {"neither", items({}, {}), outcome(Kind::notFound), {smb, afp}},
        {"an empty password is accepted", items({{"u", ""}}, {}), found("u", ""), {smb}},
        {"SMB item without a user name is skipped",
         items({{"", "pw"}}, {{"afp-user", "afp-pw"}}),
         afpFound,
         {smb, afp}},
        {"SMB item that is not UTF-8 is skipped",
         items({{"smb-user", "p\xE4ss"}}, {{"afp-user", "afp-pw"}}),
         afpFound,
         {smb, afp}},
        {"unusable items on both sides",
         items({{"", "pw"}}, {{"u", "\xC0\xAF"}}),
         outcome(Kind::notFound),
         {smb, afp}},
        {"user cancelled at SMB",
         scripted({KeychainStatus::userCanceled}),
         outcome(Kind::denied),
         {smb}},
        {"authorisation failed at SMB",
         scripted({KeychainStatus::authFailed}),
         outcome(Kind::denied),
         {smb}},
        {"other SMB error stops",
         scripted({KeychainStatus::ioError}),
         outcome(Kind::error, KeychainStatus::ioError),
         {smb}},
        {"keyring unavailable stops",
         scripted({KeychainStatus::notAvailable}),
         outcome(Kind::error, KeychainStatus::notAvailable),
         {smb}},
        {"SMB missing, AFP refused",
         scripted({KeychainStatus::itemNotFound, KeychainStatus::userCanceled}),
         outcome(Kind::denied),
         {smb, afp}},
        {"SMB missing, AFP error",
         scripted({KeychainStatus::itemNotFound, -36}),
         outcome(Kind::error, -36),
         {smb, afp}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::FakeSecureItemStore store;
        c.setUp(store);
        EXPECT_EQ(Keychain::fileServerCredential(store, host), c.expected);
        // The result alone would not reveal a needless AFP query after an SMB hit, so the recorded
        // queries are compared as well.
        EXPECT_EQ(store.calls(), c.queries);
    }
}

} // namespace
} // namespace larchwell

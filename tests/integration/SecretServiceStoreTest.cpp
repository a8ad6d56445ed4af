// Runs inside tests/integration/with-keyring; each suite expects its own session
// (see Stores.cmake): a working keyring, a locked one, one whose unlock prompts a
// prompter of the test's own answers, none on the bus, no bus.
#include "SecretServiceStore.h"

#include "BuildConfig.h"
#include "FakeUserDefaults.h"
#include "FetchResults.h"
#include "Keychain.h"
#include "KeychainLookups.h"
#include "Localization.h"
#include "ManualQueue.h"
#include "OpenSslSecretCodec.h"
#include "PslPublicSuffixList.h"
#include "QuotaClient.h"
#include "RunProgram.h"
#include "ScopedSettingsStore.h"
#include "ScriptedHttpSession.h"
#include "SerialQueue.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <libsecret/secret.h>
#include <memory>
#include <thread>

namespace larchwell {
namespace {

using testing::failedWith;

using Protocol = InternetPasswordQuery::Protocol;
using Kind = Keychain::FileServerLookup::Kind;

// Turns a C release function into a unique_ptr deleter. The function is a template argument, so
// the deleter carries no state, and unique_ptr calls it for non-null pointers only.
template <typename T, auto release> struct Releaser {
    void operator()(T* pointer) const { release(pointer); }
};
using ServicePtr = std::unique_ptr<SecretService, Releaser<SecretService, g_object_unref>>;
using CollectionPtr = std::unique_ptr<SecretCollection, Releaser<SecretCollection, g_object_unref>>;
using TablePtr = std::unique_ptr<GHashTable, Releaser<GHashTable, g_hash_table_unref>>;
using TextPtr = std::unique_ptr<gchar, Releaser<gchar, g_free>>;

using testing::appItem;

// Stores an item the way GVfs and other keyring clients do, from outside this program.
void secretToolStore(std::vector<std::string> attributes, const std::string& password) {
    // secret-tool reads the secret from its standard input, so the password is passed apart from
    // the arguments. A failed ASSERT returns from this helper only; the calling test goes on.
    attributes.insert(attributes.begin(), {"secret-tool", "store", "--label=test item"});
    ASSERT_EQ(testing::runProgram(attributes, password).exitCode, 0);
}

void storeGVfsItem(const std::string& server, const std::string& protocol, const std::string& user,
                   const std::string& password) {
    std::vector<std::string> attributes = {"xdg:schema", "org.gnome.keyring.NetworkPassword",
                                           "server",     server,
                                           "protocol",   protocol,
                                           "domain",     "WORKGROUP"};
    // Without a user the attribute is left out altogether, not stored empty. The
    // nouser.example.org item below is of this kind.
    if (!user.empty())
        attributes.insert(attributes.end(), {"user", user});
    secretToolStore(attributes, password);
}

// Gets a service proxy with its session already open. On an error the test is marked as failed and
// the pointer returned is null.
ServicePtr service() {
    GError* error = nullptr;
    ServicePtr service(secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error));
    if (error)
        ADD_FAILURE() << error->message;
    g_clear_error(&error);
    return service;
}

// Besides the error case, the result is null without any error when no collection has the default
// alias, so callers check it before use.
CollectionPtr defaultCollection(SecretService* service) {
    GError* error = nullptr;
    // The items are loaded along with the collection; without that flag
    // secret_collection_get_items would have nothing to return.
    CollectionPtr collection(secret_collection_for_alias_sync(
        service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_LOAD_ITEMS, nullptr, &error));
    if (error)
        ADD_FAILURE() << error->message;
    g_clear_error(&error);
    return collection;
}

// The labels of the application's items for `account` in the default collection,
// as another keyring client sees them.
std::vector<std::string> labelsInDefaultCollection(const std::string& account) {
    std::vector<std::string> labels;
    const ServicePtr keyring = service();
    const CollectionPtr collection = defaultCollection(keyring.get());
    if (!collection)
        return labels;
    GList* items = secret_collection_get_items(collection.get());
    for (GList* node = items; node; node = node->next) {
        SecretItem* item = SECRET_ITEM(node->data);
        const TablePtr attributes(secret_item_get_attributes(item));
        // The values looked up here belong to the table, so `attributes` has to live until the
        // comparison below is done.
        const auto* service =
            static_cast<const char*>(g_hash_table_lookup(attributes.get(), "service"));
        const auto* name =
            static_cast<const char*>(g_hash_table_lookup(attributes.get(), "account"));
        const auto* schema =
            static_cast<const char*>(g_hash_table_lookup(attributes.get(), "xdg:schema"));
        // Items of other clients may lack any of these attributes, so each is checked for null
        // before it is compared.
        if (service && service == applicationIdentifier() && name && name == account && schema &&
            schema == applicationIdentifier())
            labels.emplace_back(TextPtr(secret_item_get_label(item)).get());
    }
    // Frees the list and drops the reference held on each item in it.
    g_list_free_full(items, g_object_unref);
    return labels;
}

// Locks the default collection as a screen locker does; unlocking it again takes a prompt.
void lockDefaultCollection() {
    const ServicePtr keyring = service();
    const CollectionPtr collection = defaultCollection(keyring.get());
    ASSERT_TRUE(collection);
    // A list of one element on the stack is enough for the call. It borrows the collection, so
    // there is nothing to free afterwards.
    GList list = {collection.get(), nullptr, nullptr};
    GError* error = nullptr;
    // The call returns how many objects it locked, here 1 for the only one in the list.
    ASSERT_EQ(secret_service_lock_sync(keyring.get(), &list, nullptr, nullptr, &error), 1);
    ASSERT_TRUE(secret_collection_get_locked(collection.get()));
}

using Steady = std::chrono::steady_clock;
// Bounds of every wait: generous, so that a slow, busy machine passes too.
constexpr auto patience = std::chrono::seconds(20);
// The limit for steps that must not wait for the keyring or the user: far below `patience`, yet
// long enough for threads to be scheduled.
constexpr auto atOnce = std::chrono::seconds(1);

// The quota client as the program makes it, on this keyring; the service is scripted and
// never answers, so that nothing but the keyring decides a fetch.
class ClientOnTheKeyring {
  public:
    // The body runs after the member initialisers, so `settings` is in place before the first
    // setter is called, and the queue, session and store exist before the client takes them. The
    // client shares these three with the tests, which drive the queue and inspect the session's
    // tasks.
    ClientOnTheKeyring() {
        Settings::setServerURL("https://quota.example.org");
        Settings::setShareHost("files.example.org");
        Settings::setUsername("alice");
        client = QuotaClient::create({mainQueue, std::make_shared<SerialQueue>("test.Keychain"),
                                      session, std::make_shared<SystemClock>(), store,
                                      std::make_shared<OpenSslSecretCodec>(),
                                      std::make_shared<PslPublicSuffixList>()});
    }

    // Starts a fetch; the result lands in the returned slot once the main queue ran it.
    std::shared_ptr<std::optional<FetchResult>> start(bool userInitiated = false) {
        // The callback shares ownership of the slot, so a result that arrives after release()
        // still has somewhere to go.
        auto result = std::make_shared<std::optional<FetchResult>>();
        client->fetch(userInitiated, [result](FetchResult r) { *result = std::move(r); });
        return result;
    }
    // Returns an empty optional if no result has come when `patience` runs out.
    std::optional<FetchResult> fetch(bool userInitiated = false) {
        auto result = start(userInitiated);
        mainQueue->runUntil([&] { return result->has_value(); }, patience);
        return *result;
    }
    // Shuts the client down and lets it go, as the status controller does; how long it took.
    Steady::duration release() {
        // The time covers both steps, so a wait for the keychain thread would show whether it
        // happened while invalidating or while dropping the reference.
        const auto started = Steady::now();
        client->invalidate();
        client.reset();
        return Steady::now() - started;
    }

    // The order of the members matters: `settings` is built from `defaults` and has to stay below
    // it. Destruction runs the other way, so the client goes first, while its queue, store and
    // settings still exist.
    std::shared_ptr<testing::FakeUserDefaults> defaults =
        std::make_shared<testing::FakeUserDefaults>();
    testing::ScopedSettingsStore settings{defaults};
    std::shared_ptr<testing::ManualQueue> mainQueue = std::make_shared<testing::ManualQueue>();
    std::shared_ptr<testing::ScriptedHttpSession> session =
        std::make_shared<testing::ScriptedHttpSession>();
    std::shared_ptr<SecretServiceStore> store = std::make_shared<SecretServiceStore>();
    std::shared_ptr<QuotaClient> client;
};

using testing::found;
using testing::outcome;

TEST(SecretServiceStoreTest, SavesLoadsReplacesAndDeletesTheUsersPassword) {
    SecretServiceStore store;
    EXPECT_EQ(Keychain::loadPassword(store, "alice"), std::nullopt);
    EXPECT_EQ(Keychain::savePassword(store, "alice", "pässwort 1"), KeychainStatus::success);
    // A second account shows that replacing and deleting alice's item touches no other: bob's
    // password is read back after both.
    EXPECT_EQ(Keychain::savePassword(store, "bob", "bobs"), KeychainStatus::success);
    EXPECT_EQ(Keychain::loadPassword(store, "alice"), "pässwort 1");

    EXPECT_EQ(Keychain::savePassword(store, "alice", "second"), KeychainStatus::success);
    EXPECT_EQ(Keychain::loadPassword(store, "alice"), "second");
    EXPECT_EQ(labelsInDefaultCollection("alice").size(), 1u) << "replaced, not added";

    Keychain::deletePassword(store, "alice");
    EXPECT_EQ(Keychain::loadPassword(store, "alice"), std::nullopt);
    Keychain::deletePassword(store, "alice"); // nothing left: silent
    EXPECT_EQ(Keychain::loadPassword(store, "bob"), "bobs");

    // An empty password is a stored value and comes back as an empty string, unlike the nullopt of
    // a missing item.
    EXPECT_EQ(Keychain::savePassword(store, "empty", ""), KeychainStatus::success);
    EXPECT_EQ(Keychain::loadPassword(store, "empty"), "");
}

TEST(SecretServiceStoreTest, TheItemIsFiledInTheDefaultCollectionUnderAPlainLabel) {
    SecretServiceStore store;
    ASSERT_EQ(Keychain::savePassword(store, "carol", "hunter2"), KeychainStatus::success);
    const std::vector<std::string> labels = labelsInDefaultCollection("carol");
    // Any other count ends the test here, as labels[0] needs an element to read.
    ASSERT_EQ(labels.size(), 1u);
    // Other keyring clients can read the label without asking for the secret, so it may name the
    // account but not hold the password.
    EXPECT_NE(labels[0].find("carol"), std::string::npos);
    EXPECT_EQ(labels[0].find("hunter2"), std::string::npos) << "never the password";
}

TEST(SecretServiceStoreTest, MissingItemsAreNotFoundAndNothingIsCreated) {
    SecretServiceStore store;
    EXPECT_EQ(store.update(appItem("nobody"), "pw"), KeychainStatus::itemNotFound);
    EXPECT_EQ(store.copyData(appItem("nobody")).status, KeychainStatus::itemNotFound);
    EXPECT_EQ(store.remove(appItem("nobody")), KeychainStatus::itemNotFound);
    EXPECT_EQ(store.copyInternetPassword({"nowhere.example.org", Protocol::smb}).status,
              KeychainStatus::itemNotFound);
    // This is aimed at update above all, which must report the missing item and not add one.
    EXPECT_TRUE(labelsInDefaultCollection("nobody").empty());
}

TEST(SecretServiceStoreTest, SecretsComeBackAsTheBytesStored) {
    SecretServiceStore store;
    // Ten bytes: four characters, of which \xE4 is not valid UTF-8 in this place, a NUL, the four
    // of "word" and the literal's closing NUL. The length is given because a string made from the
    // pointer alone would end at the first NUL.
    const std::string latin1("p\xE4ss\0word", 10);
    ASSERT_EQ(store.add(appItem("dave"), latin1), KeychainStatus::success);
    const DataResult result = store.copyData(appItem("dave"));
    EXPECT_EQ(result.status, KeychainStatus::success);
    EXPECT_EQ(result.data, latin1);
    EXPECT_EQ(Keychain::loadPassword(store, "dave"), std::nullopt) << "not UTF-8";
}

TEST(SecretServiceStoreTest, AttributesTheBusCannotCarryMatchNothingAndCannotBeStored) {
    SecretServiceStore store;
    const std::string notUTF8 = "erin\xFF";
    // Six bytes: erin, a NUL and x. Cut at the NUL it would read erin, the account that is really
    // stored further down.
    const std::string withNul("erin\0x", 6);
    // D-Bus strings must be valid UTF-8 without a NUL. Storing under such a name is a parameter
    // error, while looking it up or removing it just finds nothing.
    for (const std::string& account : {notUTF8, withNul}) {
        EXPECT_EQ(Keychain::savePassword(store, account, "pw"), KeychainStatus::param);
        EXPECT_EQ(store.copyData(appItem(account)).status, KeychainStatus::itemNotFound);
        EXPECT_EQ(store.remove(appItem(account)), KeychainStatus::itemNotFound);
    }
    ASSERT_EQ(Keychain::savePassword(store, "erin", "real"), KeychainStatus::success);
    EXPECT_EQ(store.copyData(appItem(withNul)).status, KeychainStatus::itemNotFound)
        << "not cut at the NUL into another account";
    EXPECT_EQ(store.copyInternetPassword({"files.example.org\xFF", Protocol::smb}).status,
              KeychainStatus::itemNotFound);
}

TEST(SecretServiceStoreTest, FindsTheFileServerPasswordsThatGVfsKeeps) {
    // Each server stands for one case: items for both protocols, where SMB wins; AFP alone; an SMB
    // item without a user, which is passed over for the AFP one; and last an item with no schema
    // attribute.
    storeGVfsItem("smb.example.org", "smb", "ALICE", "smb secret");
    storeGVfsItem("smb.example.org", "afp", "OTHER", "afp secret");
    storeGVfsItem("afp.example.org", "afp", "BOB", "bobs afp");
    storeGVfsItem("nouser.example.org", "smb", "", "no user");
    storeGVfsItem("nouser.example.org", "afp", "CAROL", "carols afp");
    // An item from before schema names were stored.
    secretToolStore({"server", "old.example.org", "protocol", "smb", "user", "DAVE"}, "old");

    SecretServiceStore store;
    // The store is asked for one protocol at a time. The lookups below name none, so the choice
    // between SMB and AFP is made in fileServerCredential.
    const InternetPasswordResult direct =
        store.copyInternetPassword({"smb.example.org", Protocol::smb});
    EXPECT_EQ(direct.status, KeychainStatus::success);
    EXPECT_EQ(direct.account, "ALICE");
    EXPECT_EQ(direct.data, "smb secret");

    // The quota client asks from its own thread, with no GLib main loop anywhere.
    auto lookups = std::async(std::launch::async, [&store] {
        return std::vector{
            Keychain::fileServerCredential(store, "smb.example.org"),
            Keychain::fileServerCredential(store, "afp.example.org"),
            Keychain::fileServerCredential(store, "nouser.example.org"),
            Keychain::fileServerCredential(store, "old.example.org"),
            Keychain::fileServerCredential(store, "SMB.example.org"),
        };
    });
    // The results stand in the order of the calls. The last one finds nothing because
    // SMB.example.org differs in case from the stored name. get() waits for the thread, so the
    // store it uses by reference is still alive.
    EXPECT_EQ(lookups.get(), (std::vector{found("ALICE", "smb secret"), found("BOB", "bobs afp"),
                                          found("CAROL", "carols afp"), found("DAVE", "old"),
                                          outcome(Kind::notFound)}));
}

TEST(SecretServiceStoreTest, KeepsWorkingWhenTheKeyringDaemonIsReplaced) {
    const char* restart = std::getenv("LARCHWELL_RESTART_KEYRING");
    ASSERT_NE(restart, nullptr) << "run through tests/integration/with-keyring";
    // One store object spans the restart, so whatever it keeps from the old daemon has to be
    // renewed by the next call.
    SecretServiceStore store;
    ASSERT_EQ(Keychain::savePassword(store, "frank", "before"), KeychainStatus::success);
    ASSERT_EQ(testing::runProgram({restart}).exitCode, 0);
    EXPECT_EQ(Keychain::loadPassword(store, "frank"), "before");
    EXPECT_EQ(Keychain::savePassword(store, "frank", "after"), KeychainStatus::success);
    EXPECT_EQ(Keychain::loadPassword(store, "frank"), "after");
}

// The keyring daemon that with-keyring runs, or 0.
pid_t keyringDaemon() {
    const char* restart = std::getenv("LARCHWELL_RESTART_KEYRING");
    // Stays 0 when the variable is unset or the file cannot be read. Callers must check for that
    // before they send a signal, because kill with 0 signals the caller's own process group.
    pid_t pid = 0;
    if (restart)
        std::ifstream(std::filesystem::path(restart).parent_path() / "daemon.pid") >> pid;
    return pid;
}

// The daemon stopped (SIGSTOP), as a hung one is: alive on the bus, answering nothing.
class StoppedDaemon {
  public:
    StoppedDaemon() : pid_(keyringDaemon()) {
        if (pid_ > 0)
            kill(pid_, SIGSTOP);
    }
    // Lets the daemon go on at the end of the scope, even when a failed ASSERT leaves the test
    // early. Left stopped, it would hang the tests that follow.
    ~StoppedDaemon() {
        if (pid_ > 0)
            kill(pid_, SIGCONT);
    }
    // With a copy, the first of the two to be destroyed would wake the daemon while the other
    // still counts on it being stopped.
    StoppedDaemon(const StoppedDaemon&) = delete;
    StoppedDaemon& operator=(const StoppedDaemon&) = delete;
    bool stopped() const { return pid_ > 0; }

  private:
    pid_t pid_ = 0;
};

TEST(SecretServiceStoreTest, AHungKeyringNeitherHoldsTheReleaseNorKeepsTheCallAlive) {
    ClientOnTheKeyring keyring;
    // Saved while the daemon still answers, so that the fetch has a password to ask for.
    ASSERT_EQ(Keychain::savePassword(*keyring.store, "alice", "pw"), KeychainStatus::success);
    std::optional<FetchResult> fetched;
    {
        const StoppedDaemon daemon;
        ASSERT_TRUE(daemon.stopped()) << "run through tests/integration/with-keyring";
        auto result = keyring.start();
        // The keychain thread is now waiting for a reply that does not come (libsecret would
        // wait for D-Bus's 25 s timeout).
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_LT(keyring.release(), atOnce);
        // The call ends in the background without the daemon, and its answer is dropped.
        const auto started = Steady::now();
        // This has to happen inside the scope: once the daemon goes on it could answer by itself,
        // and the end of the call would prove nothing.
        EXPECT_TRUE(keyring.mainQueue->runUntil([&] { return result->has_value(); }, patience));
        EXPECT_LT(Steady::now() - started, std::chrono::seconds(10))
            << "well before D-Bus gives up";
        fetched = *result;
    }
    EXPECT_TRUE(failedWith(fetched, QuotaError::Kind::cancelled));
    // No request reached the HTTP session, so the fetch ended before it had anything to send.
    EXPECT_TRUE(keyring.session->tasks.empty());
}

// A keyring that takes the calls and answers none (stopped, or hung): a poll ends within the
// store's limit and says so, instead of waiting out D-Bus's timeouts and naming a missing
// password.
void expectTheKeyringDidNotAnswer(ClientOnTheKeyring& keyring) {
    auto result = keyring.start();
    // Longer than `patience`, because this poll can end only after the store's own limit has run
    // out.
    EXPECT_TRUE(
        keyring.mainQueue->runUntil([&] { return result->has_value(); }, std::chrono::seconds(60)));
    // Has to be an ASSERT: the next line goes through the shared pointer and the optional to the
    // error, which needs a result that is there and is an error.
    ASSERT_TRUE(failedWith(*result, QuotaError::Kind::keychainNoAnswer));
    EXPECT_EQ(std::get<QuotaError>(**result).description(), L("error.keychain_no_answer"));
    EXPECT_TRUE(keyring.session->tasks.empty());
}

TEST(SecretServiceStoreTest, AStoppedKeyringEndsThePollAsNotAnswering) {
    ClientOnTheKeyring keyring;
    ASSERT_EQ(Keychain::savePassword(*keyring.store, "alice", "pw"), KeychainStatus::success);
    {
        const StoppedDaemon daemon;
        ASSERT_TRUE(daemon.stopped()) << "run through tests/integration/with-keyring";
        expectTheKeyringDidNotAnswer(keyring);
    }
    // Going on again, it answers the next poll: the password is sent.
    auto result = keyring.start();
    // A task in the session is the sign that the keyring answered. The scripted service never
    // replies, so the fetch itself does not finish and its result is not waited for.
    EXPECT_TRUE(
        keyring.mainQueue->runUntil([&] { return !keyring.session->tasks.empty(); }, patience));
}

TEST(SecretServiceSilentTest, EveryCallEndsAsNotAnsweredWithinItsLimit) {
    // A short limit keeps the direct calls quick. The client at the end has a store of its own
    // with the default limit.
    SecretServiceStore store(std::chrono::seconds(2));
    EXPECT_EQ(store.update(appItem("alice"), "pw"), KeychainStatus::noAnswer);
    EXPECT_EQ(store.copyData(appItem("alice")).status, KeychainStatus::noAnswer);
    EXPECT_EQ(store.copyInternetPassword({"files.example.org", Protocol::smb}).status,
              KeychainStatus::noAnswer);
    // The silence comes back as an error with its status and not as notFound, so a caller can tell
    // it from a missing password.
    EXPECT_EQ(Keychain::fileServerCredential(store, "files.example.org"),
              outcome(Kind::error, KeychainStatus::noAnswer));
    ClientOnTheKeyring keyring; // with the program's own limit
    expectTheKeyringDidNotAnswer(keyring);
}

TEST(SecretServiceLockedTest, ALockedCollectionThatStaysLockedIsTheUsersRefusal) {
    SecretServiceStore store;
    // Both items have to be stored before the lock, since storing needs an open collection.
    ASSERT_EQ(Keychain::savePassword(store, "alice", "pw"), KeychainStatus::success);
    storeGVfsItem("files.example.org", "smb", "ALICE", "smb secret");
    lockDefaultCollection();
    // Without a display the unlock prompt cannot open: the keyring dismisses it.
    EXPECT_EQ(store.copyData(appItem("alice")).status, KeychainStatus::userCanceled);
    EXPECT_EQ(store.update(appItem("alice"), "new"), KeychainStatus::userCanceled);
    // bob has no item yet, but adding one writes to the locked collection and so needs the unlock
    // as well.
    EXPECT_EQ(store.add(appItem("bob"), "new"), KeychainStatus::userCanceled);
    EXPECT_EQ(store.remove(appItem("alice")), KeychainStatus::userCanceled);
    EXPECT_EQ(store.copyInternetPassword({"files.example.org", Protocol::smb}).status,
              KeychainStatus::userCanceled);
    // Attributes can be searched while the collection is locked, so a missing item is reported
    // without asking for an unlock.
    EXPECT_EQ(store.copyData(appItem("nobody")).status, KeychainStatus::itemNotFound)
        << "nothing to unlock";

    // Through Keychain the refusal takes three forms: savePassword passes the status on,
    // loadPassword gives nullopt as for a missing item, and fileServerCredential answers denied.
    EXPECT_EQ(Keychain::savePassword(store, "alice", "new"), KeychainStatus::userCanceled);
    EXPECT_EQ(Keychain::savePassword(store, "bob", "new"), KeychainStatus::userCanceled);
    EXPECT_EQ(Keychain::loadPassword(store, "alice"), std::nullopt);
    EXPECT_EQ(Keychain::fileServerCredential(store, "files.example.org"), outcome(Kind::denied));
}

// The record of the prompter's dialogs (tests/integration/keyring-prompter).
class Prompter {
  public:
    Prompter() {
        const char* directory = std::getenv("LARCHWELL_PROMPTER");
        if (directory)
            directory_ = directory;
    }
    bool present() const { return !directory_.empty(); }
    // Counts the lines that equal `what` as a whole. The file is opened anew on each call, so
    // lines written since the last one are seen, and a missing file counts as 0.
    int count(const std::string& what) const {
        std::ifstream record(directory_ / "prompts");
        int found = 0;
        for (std::string line; std::getline(record, line);)
            found += line == what;
        return found;
    }
    // Looks every 20 ms until the record holds at least `count` such lines in all, so a caller
    // waiting for a new one passes the earlier count plus one.
    bool waitFor(const std::string& what, int count) const {
        const auto end = Steady::now() + patience;
        // The parameter hides the member function of the same name, hence `this->`.
        while (this->count(what) < count) {
            if (Steady::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }
    // Dialogs left open until the keyring closes them, or dismissed at once.
    void hold(bool open) const { std::ofstream(directory_ / "mode") << (open ? "hold" : ""); }

  private:
    // Empty when LARCHWELL_PROMPTER is unset, which is what present() tests. The paths built above
    // would then be relative to the working directory, so check present() first.
    std::filesystem::path directory_;
};

class SecretServicePromptTest : public ::testing::Test {
  protected:
    // A fatal failure here keeps the test body from running.
    void SetUp() override {
        ASSERT_TRUE(prompter.present()) << "run through tests/integration/with-keyring --prompter";
    }
    // Goes back to dismissing dialogs even after a test that ended early, so that the next test
    // does not meet a dialog that stays open.
    void TearDown() override { prompter.hold(false); }

    // A fetch waiting on the unlock dialog for the user's password, which the user leaves open.
    std::shared_ptr<std::optional<FetchResult>> fetchWaitingOnAnOpenPrompt() {
        // Stored unless an earlier test left the collection locked already.
        Keychain::savePassword(*keyring.store, "alice", "pw");
        lockDefaultCollection();
        // Counted before the fetch starts, so that a dialog that opens quickly is still seen as
        // new: with 2 on the record, the wait below is for a third. The mode is also set first, or
        // the dialog would be dismissed at once.
        const int shown = prompter.count("shown");
        prompter.hold(true);
        auto result = keyring.start(/*userInitiated=*/true);
        // Once the dialog is on the record, the call is known to be waiting for the user, which is
        // the state the tests start from.
        EXPECT_TRUE(prompter.waitFor("shown", shown + 1));
        return result;
    }

    const Prompter prompter;
    ClientOnTheKeyring keyring;
};

TEST_F(SecretServicePromptTest, ADismissedUnlockPromptIsAskedAgainOnlyWhenTheUserAsks) {
    ASSERT_EQ(Keychain::savePassword(*keyring.store, "alice", "pw"), KeychainStatus::success);
    storeGVfsItem("files.example.org", "smb", "ALICE", "smb secret");
    lockDefaultCollection();

    // These fetches are not started by the user. All four must report the locked keyring, but only
    // the first may open a dialog.
    for (int poll = 0; poll < 4; ++poll)
        EXPECT_TRUE(failedWith(keyring.fetch(), QuotaError::Kind::keychainLocked)) << poll;
    // The counts are absolute, so the record must hold no shown dialog when this test starts.
    // Tests that open dialogs belong after it.
    EXPECT_EQ(prompter.count("shown"), 1) << "four timer polls, one dialog";
    EXPECT_TRUE(
        failedWith(keyring.fetch(/*userInitiated=*/true), QuotaError::Kind::keychainLocked));
    EXPECT_EQ(prompter.count("shown"), 2) << "the user's refresh asks again, once";
    EXPECT_TRUE(keyring.session->tasks.empty());
}

TEST_F(SecretServicePromptTest, AnOpenUnlockPromptDoesNotHoldTheClientsRelease) {
    auto result = fetchWaitingOnAnOpenPrompt();
    EXPECT_LT(keyring.release(), atOnce) << "while the dialog waits for the user";
    // The call ends at once, without the user; the dialog stays theirs.
    EXPECT_TRUE(keyring.mainQueue->runUntil([&] { return result->has_value(); }, atOnce));
    EXPECT_TRUE(failedWith(*result, QuotaError::Kind::cancelled));
    prompter.hold(false); // answered at last, to no one
    // A line that must not appear cannot be waited for, so this gives a wrong one time to reach
    // the record before the count.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(prompter.count("closed"), 0) << "the dialog was left to the user";
    // Asks for an account with no item, because that needs no unlock and so opens no further
    // dialog.
    EXPECT_EQ(SecretServiceStore().copyData(appItem("nobody")).status, KeychainStatus::itemNotFound)
        << "the keyring lives on";
}

// Last of its suite: the keyring goes, then comes back for whatever runs after.
TEST_F(SecretServicePromptTest, AKeyringThatDiesUnderAnOpenPromptEndsTheCall) {
    auto result = fetchWaitingOnAnOpenPrompt();
    const pid_t daemon = keyringDaemon();
    // Ends the test before the kill, which with 0 would strike the test's own process group.
    ASSERT_GT(daemon, 0);
    // SIGKILL leaves the daemon no chance to finish the prompt or send a last reply, so the call
    // has to notice by itself that the keyring is gone.
    kill(daemon, SIGKILL);
    // Not left waiting for a prompt that no keyring will finish: no keyring, no credentials.
    EXPECT_TRUE(keyring.mainQueue->runUntil([&] { return result->has_value(); }, patience));
    // Not cancelled, as in the test before: the client has not been released here, and the fetch
    // ends for want of credentials.
    EXPECT_TRUE(failedWith(*result, QuotaError::Kind::notConfigured));
    // The variable is known to be set here, since keyringDaemon returns a positive id only when it
    // is.
    EXPECT_EQ(testing::runProgram({std::getenv("LARCHWELL_RESTART_KEYRING")}).exitCode, 0);
}

TEST(SecretServiceUnavailableTest, EveryCallAnswersNotAvailable) {
    SecretServiceStore store;
    // The status differs from itemNotFound, which would claim that a keyring had been searched.
    EXPECT_EQ(store.update(appItem("alice"), "pw"), KeychainStatus::notAvailable);
    EXPECT_EQ(store.add(appItem("alice"), "pw"), KeychainStatus::notAvailable);
    EXPECT_EQ(store.copyData(appItem("alice")).status, KeychainStatus::notAvailable);
    EXPECT_EQ(store.remove(appItem("alice")), KeychainStatus::notAvailable);
    EXPECT_EQ(store.copyInternetPassword({"files.example.org", Protocol::smb}).status,
              KeychainStatus::notAvailable);

    // savePassword and fileServerCredential carry the status on, while loadPassword returns
    // nullopt, the same as for an account without a password.
    EXPECT_EQ(Keychain::savePassword(store, "alice", "pw"), KeychainStatus::notAvailable);
    EXPECT_EQ(Keychain::loadPassword(store, "alice"), std::nullopt);
    EXPECT_EQ(Keychain::fileServerCredential(store, "files.example.org"),
              outcome(Kind::error, KeychainStatus::notAvailable));
}

} // namespace
} // namespace larchwell

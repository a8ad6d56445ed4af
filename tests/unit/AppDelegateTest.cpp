#include "AppDelegate.h"

#include "FakeMounts.h"
#include "FakeUserDefaults.h"
#include "ScopedSettingsStore.h"
#include "Settings.h"

#include <gtest/gtest.h>

namespace larchwell {
namespace {

using Log = std::vector<std::string>;

// Writes "make N", "start N", "stop N", "drop N" (when it is destroyed) and its requests into
// the log.
class RecordingController final : public AppDelegate::Controller {
  public:
    // Keeps a reference to the log, which therefore has to outlive the controller. The number
    // tells a replacement from its predecessor.
    RecordingController(Log& log, int number) : log_(log), number_(std::to_string(number)) {
        log_.push_back("make " + number_);
    }
    // Logged apart from "stop", so a test sees both that the controller was stopped and that it
    // was destroyed afterwards.
    ~RecordingController() override { log_.push_back("drop " + number_); }
    void start() override { log_.push_back("start " + number_); }
    void stop() override { log_.push_back("stop " + number_); }
    void openPreferences() override { log_.push_back("preferences " + number_); }
    void refresh() override { log_.push_back("refresh " + number_); }
    void reveal() override { log_.push_back("reveal " + number_); }
    void preferencesSaved() override { log_.push_back("saved " + number_); }
    void examine() override { log_.push_back("examine " + number_); }
    // Carries the number, so a search result shows which controller it came from.
    std::optional<QuotaSearchResult> searchResult() const override {
        return QuotaSearchResult{"line " + number_, {}};
    }

  private:
    Log& log_;
    std::string number_;
};

// The delegate's own preferences window: "window made", "window shown", "window closed"; `save`
// plays a successful save (the window closes, then the action runs).
class RecordingPreferences final : public PreferencesWindow {
  public:
    // `last` refers to the caller's pointer and is set to this window, which lets a test play the
    // user on an object the delegate owns. The pointer does not own the window and is not reset
    // when the window is destroyed.
    RecordingPreferences(Log& log, std::function<void()> onSaved, RecordingPreferences*& last)
        : log_(log), onSaved_(std::move(onSaved)) {
        log_.push_back("window made");
        last = this;
    }
    void showWindow() override {
        log_.push_back("window shown");
        shown_ = true;
    }
    void close() override {
        log_.push_back("window closed");
        shown_ = false;
    }
    // Follows showWindow and close, so a closed window reads as not shown although the object
    // lives on and can be shown again.
    bool isShown() const override { return shown_; }
    // By the time the action runs, the window already reads as closed.
    void save() {
        close();
        onSaved_();
    }

  private:
    Log& log_;
    std::function<void()> onSaved_;
    bool shown_ = false;
};

// Holds what the delegate's collaborators write to and read from. The factories capture the
// fixture, so a delegate's factories may only run while the fixture lives.
class AppDelegateTest : public ::testing::Test {
  protected:
    std::shared_ptr<AppDelegate> makeDelegate(const std::string& shareHost) {
        // The setting is stored before the delegate exists, so it is there for the evaluation at
        // launch. Mounts are passed as they are at this call; replacing `mounts` later affects
        // only delegates made after that.
        defaults->values["shareHost"] = shareHost;
        return AppDelegate::create(
            testing::fakeMountTable(mounts), testing::fakeMountEvents(mounts),
            [this] { return std::make_unique<RecordingController>(log, ++made); },
            [this](std::function<void()> onSaved) {
                return std::make_unique<RecordingPreferences>(log, std::move(onSaved), window);
            });
    }

    std::shared_ptr<testing::FakeUserDefaults> defaults =
        std::make_shared<testing::FakeUserDefaults>();
    // Declared after `defaults` because members are initialised in order and this one takes the
    // store.
    testing::ScopedSettingsStore settings{defaults};
    std::shared_ptr<testing::FakeMounts> mounts = std::make_shared<testing::FakeMounts>();
    Log log;
    // Counts the controllers made in the whole test, not per delegate: the first is 1, its
    // replacement 2.
    int made = 0;
    // The preferences window made last, or null until the delegate has asked for one.
    RecordingPreferences* window = nullptr;
};

TEST_F(AppDelegateTest, AnEmptyFileServerNeverShowsTheItemWhateverIsMounted) {
    // Spaces and tabs alone count as empty, just like no text at all.
    for (const std::string host : {"", " \t"}) {
        // "// /x" names the empty host: only the delegate's own test for emptiness keeps it out.
        mounts->names = {"//files.example.org/home", "// /x"};
        const auto delegate = makeDelegate(host);
        delegate->applicationDidFinishLaunching();
        // Events after launch must not get past the empty setting either.
        mounts->mount("//nas.example.org/home");
        mounts->unmount("//files.example.org/home");
        delegate->applicationWillTerminate();
        EXPECT_EQ(log, Log{}) << '"' << host << '"';
        EXPECT_EQ(mounts->reads, 0) << "the mount table is not read for an empty host";
    }
}

TEST_F(AppDelegateTest, BothSidesAreCanonicalisedBeforeTheyAreCompared) {
    const struct {
        std::string setting;
        std::string mounted;
    } cases[] = {
        {"Files.Example.ORG", "//alice@files.example.org/home"},
        {" files.example.org\t", "//FILES.EXAMPLE.ORG/home"},
        {"files.example.org.", "files.example.org:/export/home"},
        {"files.example.org", "//files.example.org./home"},
        {"[fe80::1]", "//[FE80::1]/home"},
        {"fe80::1", "//alice@[fe80::1]/home"},
    };
    for (const auto& c : cases) {
        // The previous round's delegate was destroyed after its check, and its controller logged
        // "drop" then.
        log.clear();
        // The entry that names no server comes first, so the match has to be found beyond it.
        mounts->names = {"proc", c.mounted};
        const auto delegate = makeDelegate(c.setting);
        delegate->applicationDidFinishLaunching();
        // `made` runs on across the cases, so the third expects "make 3", "start 3". If a case
        // made no controller, the log would be empty and differ.
        EXPECT_EQ(log, (Log{"make " + std::to_string(made), "start " + std::to_string(made)}))
            << c.setting << " / " << c.mounted;
    }
}

TEST_F(AppDelegateTest, ControllerLivesExactlyWhileAShareIsMounted) {
    mounts->names = {"/dev/sda1", "//files.example.org/home"};
    const auto delegate = makeDelegate("files.example.org");
    delegate->applicationDidFinishLaunching();
    EXPECT_EQ(log, (Log{"make 1", "start 1"}));

    // Neither another volume nor a second share of the server changes anything.
    mounts->mount("/dev/sdb1");
    mounts->mount("//nas.example.org/media");
    mounts->mount("//files.example.org/projects");
    // The share that brought the controller up goes, but a second one of the same server is still
    // mounted, so the controller stays.
    mounts->unmount("//files.example.org/home");
    EXPECT_EQ(log, (Log{"make 1", "start 1"}));

    // Now the last share is gone. The controller is stopped before it is destroyed.
    mounts->unmount("//files.example.org/projects");
    EXPECT_EQ(log, (Log{"make 1", "start 1", "stop 1", "drop 1"}));
    mounts->unmount("/dev/sdb1");
    EXPECT_EQ(log.size(), 4U) << "idle stays idle";

    mounts->mount("//alice@files.example.org/home");
    EXPECT_EQ(log, (Log{"make 1", "start 1", "stop 1", "drop 1", "make 2", "start 2"}))
        << "a fresh controller, started once";
}

// The share is mounted before launch and its event has no effect, not even a read of the table.
// Launch then reads the table once and finds the share there, so nothing is missed by dropping the
// event.
TEST_F(AppDelegateTest, EventsBeforeLaunchAreDroppedAndLaunchEvaluatesOnce) {
    const auto delegate = makeDelegate("files.example.org");
    mounts->mount("//files.example.org/home");
    EXPECT_EQ(log, Log{});
    EXPECT_EQ(mounts->reads, 0);
    delegate->applicationDidFinishLaunching();
    EXPECT_EQ(log, (Log{"make 1", "start 1"}));
    EXPECT_EQ(mounts->reads, 1);
}

TEST_F(AppDelegateTest, TerminatingStopsAnActiveControllerNoOpWhenIdle) {
    mounts->names = {"//files.example.org/home"};
    const auto active = makeDelegate("files.example.org");
    active->applicationDidFinishLaunching();
    active->applicationWillTerminate();
    EXPECT_EQ(log, (Log{"make 1", "start 1", "stop 1", "drop 1"}));

    log.clear();
    // Replaces the list directly instead of going through mount or unmount, so that the second
    // delegate finds only a foreign server at launch.
    mounts->names = {"//nas.example.org/home"};
    const auto idle = makeDelegate("files.example.org");
    idle->applicationDidFinishLaunching();
    idle->applicationWillTerminate();
    EXPECT_EQ(log, Log{});
}

TEST_F(AppDelegateTest, PreferencesWithoutControllerAreOwnAndSaveActivates) {
    mounts->names = {"//files.example.net/home"};
    const auto delegate = makeDelegate("files.example.org");
    delegate->applicationDidFinishLaunching();
    // With no controller there is nothing to refresh: this leaves no trace in the log.
    delegate->refresh();
    delegate->openPreferences();
    delegate->openPreferences();
    EXPECT_EQ(log, (Log{"window made", "window shown", "window shown"})) << "one window, reused";

    // The user corrects the file server; the rule runs at once, not at the next mount event.
    log.clear();
    // Stands for what the window would have stored; the recording window's save writes no settings
    // itself.
    defaults->values["shareHost"] = "files.example.net";
    window->save();
    // The share was mounted all along and no mount event came, so it is the save that makes the
    // controller.
    EXPECT_EQ(log, (Log{"window closed", "make 1", "start 1"}));

    // Now the controller's own window answers, and a refresh polls.
    log.clear();
    delegate->openPreferences();
    delegate->refresh();
    EXPECT_EQ(log, (Log{"preferences 1", "refresh 1"}));

    // Once the share has gone, the delegate's window serves again (the same one).
    log.clear();
    mounts->unmount("//files.example.net/home");
    delegate->openPreferences();
    // No "window made" here: the delegate kept its window while the controller was answering.
    EXPECT_EQ(log, (Log{"stop 1", "drop 1", "window shown"}));
}

TEST_F(AppDelegateTest, ASaveThatDoesNotMatchAMountedServerShowsNothing) {
    mounts->names = {"//nas.example.org/home"};
    const auto delegate = makeDelegate("files.example.org");
    delegate->applicationDidFinishLaunching();
    delegate->openPreferences();
    log.clear();
    window->save();
    // The save evaluates the mounts again, but the setting is still files.example.org and only
    // nas.example.org is mounted, so no controller follows.
    EXPECT_EQ(log, Log{"window closed"});
}

TEST_F(AppDelegateTest, MountWhileOwnWindowIsOpenKeepsItTheOneShown) {
    const auto delegate = makeDelegate("files.example.org");
    delegate->applicationDidFinishLaunching();
    delegate->openPreferences();
    log.clear();
    mounts->mount("//files.example.org/home");
    // The mount neither closes the delegate's window nor opens another.
    EXPECT_EQ(log, (Log{"make 1", "start 1"})) << "what the user typed stays";

    // Asked again, the open window comes to the front; the controller's stays unmade.
    log.clear();
    delegate->openPreferences();
    EXPECT_EQ(log, Log{"window shown"});

    // Its save reaches the controller as one from the controller's own window would.
    log.clear();
    window->save();
    // A running controller is told of the save and kept, not replaced: there is no "stop", "drop"
    // or "make".
    EXPECT_EQ(log, (Log{"window closed", "saved 1"}));
    log.clear();
    delegate->openPreferences();
    // The save closed the delegate's window, so from here on the controller's own answers. While
    // it was open, the same request had gone to the delegate's window.
    EXPECT_EQ(log, Log{"preferences 1"});
}

// Coming forward (the menu entry, a second start, a notification's default action) shows the
// panel while a share of the file server is mounted, and the preferences while none is.
TEST_F(AppDelegateTest, ActivationShowsThePanelWhileMountedElseThePreferences) {
    enum class Ask { activate, notification };
    const struct Case {
        const char* name;
        const char* mounted;
        Ask ask;
        Log expected;
    } cases[] = {
        {"activate, mounted", "//files.example.org/home", Ask::activate, {"reveal 1"}},
        {"notification, mounted", "//files.example.org/home", Ask::notification, {"reveal 1"}},
        {"activate, another server",
         "//other.example.org/home",
         Ask::activate,
         {"window made", "window shown"}},
        {"notification, nothing", nullptr, Ask::notification, {"window made", "window shown"}},
    };
    for (const Case& c : cases) {
        // Fresh mounts and a count from zero let each case expect controller 1, whatever ran
        // before it.
        mounts = std::make_shared<testing::FakeMounts>();
        made = 0;
        // Null stands for no mount at all, unlike the case with a share of another server.
        if (c.mounted)
            mounts->mount(c.mounted);
        const auto delegate = makeDelegate("files.example.org");
        delegate->applicationDidFinishLaunching();
        // Removes the launch entries, and also the "drop" that the previous case's delegate may
        // have logged when it went out of scope after the clearing at the end of the loop.
        log.clear();
        if (c.ask == Ask::activate)
            delegate->activate();
        else
            delegate->perform(NotificationAction::openPanel);
        EXPECT_EQ(log, c.expected) << c.name;
        log.clear();
    }
}

TEST_F(AppDelegateTest, NotificationActionsReachCurrentControllerOrPreferences) {
    const auto delegate = makeDelegate("files.example.org");
    delegate->applicationDidFinishLaunching();
    delegate->perform(NotificationAction::openPanel);
    EXPECT_EQ(log, (Log{"window made", "window shown"})) << "no item, so the preferences";
    // Plays the user closing the window. Left open, it would take the openPreferences request
    // below, and the log would show "window shown" instead of "preferences 1".
    window->close();

    mounts->mount("//files.example.org/home");
    log.clear();
    delegate->perform(NotificationAction::openPanel);
    delegate->perform(NotificationAction::openPreferences);
    delegate->perform(NotificationAction::examine);
    EXPECT_EQ(log, (Log{"reveal 1", "preferences 1", "examine 1"}));

    // A notification outlives the controller that was there when it came.
    mounts->unmount("//files.example.org/home");
    // Unmounting and mounting again replaces controller 1 by controller 2, so the action has to
    // look up the current one when it is performed.
    mounts->mount("//files.example.org/home");
    log.clear();
    delegate->perform(NotificationAction::openPanel);
    EXPECT_EQ(log, Log{"reveal 2"});
    mounts->unmount("//files.example.org/home");
    log.clear();
    delegate->perform(NotificationAction::openPreferences);
    delegate->perform(NotificationAction::examine); // no share left to examine
    // The window from the start of the test is shown again, not made anew, and examine adds
    // nothing.
    EXPECT_EQ(log, Log{"window shown"});
}

TEST_F(AppDelegateTest, SearchFindsTheCurrentControllersReportOnlyWhileMounted) {
    const auto delegate = makeDelegate("files.example.org");
    delegate->applicationDidFinishLaunching();
    // Without a controller there is no report, so the search gives no result rather than an empty
    // one.
    EXPECT_EQ(delegate->searchResult(), std::nullopt);

    mounts->mount("//files.example.org/home");
    EXPECT_EQ(delegate->searchResult(), (QuotaSearchResult{"line 1", {}}));
    mounts->unmount("//files.example.org/home");
    EXPECT_EQ(delegate->searchResult(), std::nullopt);
    mounts->mount("//files.example.org/home");
    // The answer comes from the new controller; nothing is remembered from the first.
    EXPECT_EQ(delegate->searchResult(), (QuotaSearchResult{"line 2", {}}));
}

TEST_F(AppDelegateTest, TheWatchersActionDoesNotKeepTheDelegateAlive) {
    auto delegate = makeDelegate("files.example.org");
    delegate->applicationDidFinishLaunching();
    // Watches the delegate without owning it. Were the watcher's action to hold a shared pointer
    // to the delegate that owns the watcher, the two would keep each other alive and the reset
    // below would free neither.
    const std::weak_ptr<AppDelegate> weak = delegate;
    delegate.reset();
    EXPECT_TRUE(weak.expired());
    EXPECT_FALSE(mounts->handler) << "the watcher went with it and stopped listening";
}

} // namespace
} // namespace larchwell

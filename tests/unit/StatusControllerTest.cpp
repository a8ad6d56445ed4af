/*
 * Runs a StatusController against fakes and checks which requests it sends and what the tray item
 * and the panel then show. Queued work waits for a drain, a request stays open until a test
 * answers it, and virtual time moves by advance, so the order of those calls is the scenario.
 * Refreshes, timer ticks, network reports and saved preferences come in through the callbacks the
 * controller gave its fakes or through its own methods. A derived fixture adds a usage history on
 * a second queue, and one table test checks the trash line by itself.
 */
#include "StatusController.h"

#include "FakeHistoryStore.h"
#include "Keychain.h"
#include "Localization.h"
#include "SampleReports.h"
#include "ScriptedClientTest.h"
#include "ShareFakes.h"
#include "StatusFakes.h"
#include "StatusTitle.h"

#include <gtest/gtest.h>

namespace larchwell {
namespace {

using namespace larchwell::testing;

const std::string goodReport = sampleReportJson();

class StatusControllerTest : public ScriptedClientTest {
  protected:
    // The raw pointers are taken before std::move gives the fakes away. From then on the
    // controller owns them, so they are good for as long as it lives: a test that resets it must
    // copy what it needs first.
    void SetUp() override {
        ScriptedClientTest::SetUp();
        auto item = std::make_unique<RecordingStatusItem>();
        auto pop = std::make_unique<RecordingPopover>();
        auto monitor = std::make_unique<ManualPathMonitor>();
        statusItem = item.get();
        popover = pop.get();
        pathMonitor = monitor.get();
        controller = StatusController::create({
            mainQueue,
            client,
            std::move(item),
            std::move(pop),
            timers,
            std::move(monitor),
            [this](std::function<void()> onSaved) {
                // The record is shared with the window and not part of it, so a test can play the
                // user's save through onSaved and still look at the counts once the controller has
                // let the window go.
                ++preferencesMade;
                prefs->onSaved = std::move(onSaved);
                return std::make_unique<RecordingPreferences>(prefs);
            },
            application,
            [this](const FetchResult& result) { shownResults.push_back(result); },
            [this] { return share; },
            programs,
            trash,
            history,
            [this](const HistoryUpdate& update) { historyUpdates.push_back(update); },
        });
    }

    // Answers the newest request and lets the completion run.
    void answer(long status = 200, const std::string& body = goodReport) {
        // The first drain lets a queued fetch reach the session, or there would be no task to
        // answer. The second runs the completion, which may itself start a remembered refresh:
        // afterwards the newest task can be a new, unanswered one.
        drain();
        ASSERT_FALSE(session->tasks.empty());
        session->tasks.back()->answer(status, body);
        drain();
    }
    size_t requests() const { return session->tasks.size(); }
    // Fires the poll timer by hand and leaves virtual time where it is. The ASSERT in this helper
    // ends the helper alone, not the test that called it.
    void tick() {
        ASSERT_NE(timers->active(), nullptr);
        timers->active()->tick();
        drain();
    }
    void network(bool up) {
        pathMonitor->report(up);
        drain();
    }

    std::shared_ptr<ManualTimers> timers = std::make_shared<ManualTimers>();
    std::shared_ptr<RecordingApplication> application = std::make_shared<RecordingApplication>();
    std::shared_ptr<RecordingPreferences::Record> prefs =
        std::make_shared<RecordingPreferences::Record>();
    int preferencesMade = 0;
    std::vector<FetchResult> shownResults; // what the controller handed on as shown
    std::vector<HistoryUpdate> historyUpdates;
    RecordingStatusItem* statusItem = nullptr;
    RecordingPopover* popover = nullptr;
    ManualPathMonitor* pathMonitor = nullptr;
    std::shared_ptr<StatusController> controller;
    // Handed out as a copy whenever the controller asks, so a test that resets or changes it plays
    // an unmount or a different mount.
    std::optional<Mount> share = Mount{"//files.example.org/home", "/mnt/home"};
    std::shared_ptr<RecordingPrograms> programs = std::make_shared<RecordingPrograms>();
    std::shared_ptr<ScriptedTrash> trash = std::make_shared<ScriptedTrash>();
    std::shared_ptr<UsageHistory> history; // set before SetUp by a fixture that keeps one
};

TEST_F(StatusControllerTest, StartShowsTheItemAndPollsOnce) {
    controller->start();
    EXPECT_EQ(statusItem->titles, (std::vector<std::string>{"\u23F3", "\u26AA"}));
    EXPECT_EQ(statusItem->description, "Larchwell");
    EXPECT_EQ(popover->builds, 1);
    EXPECT_FALSE(popover->refreshEnabled);
    EXPECT_FALSE(statusItem->refreshEnabled) << "the tray menu's refresh as the panel's";
    ASSERT_NE(timers->active(), nullptr);
    EXPECT_EQ(timers->active()->interval, 300);
    ASSERT_TRUE(pathMonitor->handler);
    drain();
    EXPECT_EQ(requests(), 1u);

    answer();
    const FetchResult parsed = parse(goodReport, 200, std::nullopt);
    const PanelContent expected = renderReport(std::get<Quota>(parsed), currentLocale());
    EXPECT_EQ(statusItem->title(), expected.statusTitle);
    EXPECT_EQ(statusItem->description, expected.statusDescription);
    EXPECT_EQ(popover->content, expected);
    EXPECT_TRUE(popover->refreshEnabled);
    EXPECT_TRUE(statusItem->refreshEnabled);
    EXPECT_GT(popover->resizes, 0);
}

TEST_F(StatusControllerTest, RefreshesDuringAFetchYieldExactlyOneMoreUserFetch) {
    controller->start();
    drain();
    // All three fall into the start's own fetch and leave a single wish. It runs as soon as that
    // fetch ends, as no user fetch came before it to start an interval.
    controller->refreshClicked();
    controller->refreshClicked();
    popover->actions.refresh();
    EXPECT_EQ(requests(), 1u);
    answer();
    EXPECT_EQ(requests(), 2u) << "one re-poll right after the completion";
    EXPECT_TRUE(controller->isPolling());
    answer();
    EXPECT_EQ(requests(), 2u);
    EXPECT_FALSE(controller->isPolling());
}

// A flood of refreshes from every source (the panel's button; the menu, the bus and the command
// line, which all call refreshClicked) reaches the service once per interval: the last wish
// waits for the interval's end, and one that meets a fetch is merged into it.
TEST_F(StatusControllerTest, UserFetchesStartAtLeastAnIntervalApart) {
    controller->start();
    answer(); // the start's own poll, not the user's
    const std::function<void()> sources[] = {
        [this] { popover->actions.refresh(); },
        [this] { controller->refreshClicked(); },
    };
    std::vector<double> starts; // virtual time of every user-initiated request
    for (int i = 0; i < 2000; ++i) {
        sources[i % 2]();
        drain();
        // One more than starts holds, because the start's own poll is in requests() and not in the
        // list. A request set off later in a pass, by the answer or the advance, is noted in the
        // next one.
        if (requests() > starts.size() + 1)
            starts.push_back(timers->now);
        if (controller->isPolling() && i % 7 == 0)
            answer();
        timers->advance(0.0025); // 2000 requests in 5 s
    }
    // An answer can set off the next fetch, hence a loop. Then a full interval passes, so that a
    // wish still waiting has its turn.
    while (controller->isPolling())
        answer();
    timers->advance(StatusController::minUserFetchInterval);
    drain();
    if (requests() > starts.size() + 1)
        starts.push_back(timers->now);
    // Fetches can start at about 0, 2 and 4 s within the 5 s, and the wish left over at about 6 s:
    // three at the least, four at the most.
    ASSERT_GE(starts.size(), 3u);
    EXPECT_LE(starts.size(), 4u) << "5 s of refreshes: one every 2 s, and the last one kept";
    for (std::size_t i = 1; i < starts.size(); ++i)
        EXPECT_GE(starts[i] - starts[i - 1], StatusController::minUserFetchInterval - 1e-9) << i;

    // Quiet for an interval: the next refresh goes out at once.
    while (controller->isPolling())
        answer();
    timers->advance(10);
    const std::size_t before = requests();
    controller->refreshClicked();
    drain();
    EXPECT_EQ(requests(), before + 1);
}

TEST_F(StatusControllerTest, ARefreshWithinTheIntervalRunsWhenItEnds) {
    controller->start();
    answer();
    // The first user fetch starts the interval of 2 s; count its time as 0. The clicks at 0.5
    // leave one wish: at 0.5 + 1.4 = 1.9 it still waits, and the last 0.1 reaches 2.0 and lets it
    // go.
    controller->refreshClicked();
    answer();
    EXPECT_EQ(requests(), 2u);
    timers->advance(0.5);
    controller->refreshClicked();
    controller->refreshClicked();
    drain();
    EXPECT_EQ(requests(), 2u) << "kept for the interval's end";
    // A waiting wish does not grey the button; a fetch under way does.
    EXPECT_TRUE(popover->refreshEnabled);
    tick(); // a timer poll is no user request and is not held back
    EXPECT_EQ(requests(), 3u);
    answer();
    timers->advance(1.4);
    drain();
    EXPECT_EQ(requests(), 3u);
    timers->advance(0.1);
    drain();
    EXPECT_EQ(requests(), 4u) << "exactly one, 2 s after the last";
    answer();
    timers->advance(5);
    drain();
    EXPECT_EQ(requests(), 4u);
}

TEST_F(StatusControllerTest, TimerTickDuringAFetchIsDropped) {
    controller->start();
    // Meets the start's fetch. Unlike a refresh, a tick leaves no wish behind, so the answer
    // brings no second request.
    tick();
    answer();
    EXPECT_EQ(requests(), 1u);
    tick();
    EXPECT_EQ(requests(), 2u);
}

TEST_F(StatusControllerTest, FetchMarksTheTitleAndCancellationRestoresIt) {
    controller->start();
    answer();
    const std::string shown = statusItem->title(); // glyph, blank, percentage
    controller->refreshClicked();
    // Checked before the drain: the click itself swaps the glyph. substr starts at the first
    // blank, so of "G 50%", with G for the glyph, the part " 50%" stays.
    EXPECT_EQ(statusItem->title(), std::string(fetchingGlyph) + shown.substr(shown.find(' ')));
    drain();
    client->resetSession(); // supersedes the request
    drain();
    EXPECT_EQ(statusItem->title(), shown);
    EXPECT_TRUE(popover->refreshEnabled);
}

TEST_F(StatusControllerTest, FailureIsRenderedWhileOnline) {
    controller->start();
    // No path report has come yet, and until one does the controller acts as if online, so the
    // failure is rendered.
    answer(500, "");
    EXPECT_EQ(statusItem->title(), std::string(errorGlyph));
    EXPECT_EQ(popover->content, renderFailure(QuotaError::http(500), Settings::shareHost()));
}

TEST_F(StatusControllerTest, OfflinePausesPollingAndTheReturnPollsAgain) {
    controller->start();
    answer();
    network(true);
    EXPECT_NE(timers->active(), nullptr) << "the first satisfied report changes nothing";

    network(false);
    // Going offline drops the timer instead of pausing it; coming back makes a new one, which is
    // why scheduled holds two entries below.
    EXPECT_EQ(timers->active(), nullptr);
    EXPECT_EQ(popover->errorLine, offlineNotice());
    const std::string title = statusItem->title();
    controller->refreshClicked();
    drain();
    EXPECT_EQ(requests(), 1u) << "no fetch while offline";
    EXPECT_EQ(statusItem->title(), title);
    EXPECT_TRUE(popover->refreshEnabled);

    network(true);
    EXPECT_FALSE(popover->errorLine.visible);
    ASSERT_NE(timers->active(), nullptr);
    EXPECT_EQ(timers->scheduled.size(), 2u) << "scheduled anew";
    EXPECT_EQ(requests(), 2u);
}

TEST_F(StatusControllerTest, InFlightFetchFailingOfflineOnlyRestoresTheTitle) {
    controller->start();
    answer();
    const std::string title = statusItem->title();
    controller->refreshClicked();
    drain();
    network(false);
    controller->refreshClicked(); // remembered, then refused after the completion
    // A transport error reaches an offline controller: it puts the title back and leaves the
    // offline notice where an error would go. The remembered refresh then finds the network down
    // and is dropped, so the count stays at 2.
    session->tasks.back()->answer(TransportAnswer{{}, {}, TransportError{false, "down"}});
    drain();
    EXPECT_EQ(statusItem->title(), title);
    EXPECT_EQ(popover->errorLine, offlineNotice());
    EXPECT_EQ(requests(), 2u);
}

TEST_F(StatusControllerTest, SavingPreferencesMidFetchCancelsItAndFetchesAgain) {
    controller->start();
    drain();
    controller->openPreferences();
    ASSERT_TRUE(prefs->onSaved);
    // Stored before onSaved is called: the new fetch reads the account when it is built, and the
    // header below shows that it found this one.
    Settings::setUsername("bob");
    Keychain::savePassword(*keychain, "bob", "pw");
    prefs->onSaved();
    drain();
    ASSERT_EQ(requests(), 2u);
    EXPECT_EQ(session->tasks.back()->header("Authorization"), "Basic Ym9iOnB3");
    answer();
    EXPECT_EQ(requests(), 2u);
    EXPECT_FALSE(controller->isPolling());
}

// Handed on exactly what the panel shows: reports and failures, but neither superseded work
// nor a failure that met the network down.
TEST_F(StatusControllerTest, OnlyShownResultsAreHandedOn) {
    controller->start();
    answer();
    ASSERT_EQ(shownResults.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<Quota>(shownResults[0]));

    controller->refreshClicked();
    drain();
    client->resetSession();
    drain();
    // Inside the interval of the click before, so this one waits and the advance sets it off. Its
    // failure then arrives with the network down, and the count stays at one.
    controller->refreshClicked();
    timers->advance(StatusController::minUserFetchInterval);
    network(false);
    answer(500, "");
    EXPECT_EQ(shownResults.size(), 1u);

    network(true);
    answer(401, "");
    ASSERT_EQ(shownResults.size(), 2u);
    EXPECT_EQ(std::get<QuotaError>(shownResults[1]),
              QuotaError::of(QuotaError::Kind::unauthorized));
}

// The search finds what the panel shows: a report, kept through superseded work, gone with a
// failure shown.
TEST_F(StatusControllerTest, SearchResultIsTheReportShown) {
    controller->start();
    EXPECT_EQ(controller->searchResult(), std::nullopt);
    answer();
    const QuotaSearchResult shown{
        statusLine(std::get<Quota>(decodeQuota(goodReport)), currentLocale()),
        popover->content.statusDescription};
    EXPECT_EQ(controller->searchResult(), shown);

    controller->refreshClicked();
    drain();
    client->resetSession();
    drain();
    EXPECT_EQ(controller->searchResult(), shown);

    // Without this the click would be held back, as the one above was a user fetch too, and the
    // 500 would go to the superseded request.
    timers->advance(StatusController::minUserFetchInterval);
    controller->refreshClicked();
    answer(500, "");
    EXPECT_EQ(controller->searchResult(), std::nullopt);
}

// Revealing (an activation, a notification) shows the panel beside the item a tray shows, or in
// a window of its own where none does; it is never the preferences, and an open panel is
// shown again, to come to the front. A click on the item toggles it.
TEST_F(StatusControllerTest, RevealAndTheClickShowThePanelBesideTheItemOrOnItsOwn) {
    enum class Ask { reveal, click };
    const struct Case {
        const char* name;
        bool itemShown;
        bool panelOpen;
        Ask ask;
        bool shownAfter;
        std::vector<PanelAnchor> shows;
    } cases[] = {
        {"reveal, item shown", true, false, Ask::reveal, true, {PanelAnchor::trayItem}},
        {"reveal, no tray", false, false, Ask::reveal, true, {PanelAnchor::none}},
        {"reveal, open, item shown", true, true, Ask::reveal, true, {PanelAnchor::trayItem}},
        {"reveal, open, no tray", false, true, Ask::reveal, true, {PanelAnchor::none}},
        {"click, closed", true, false, Ask::click, true, {PanelAnchor::trayItem}},
        {"click, open", true, true, Ask::click, false, {}},
    };
    controller->start();
    // Every case sets both fakes and empties the anchors first, so one controller serves them all
    // and no case leans on the one before. An anchor is noted per show, so the empty list of the
    // last case means the panel closed without being shown.
    for (const Case& c : cases) {
        statusItem->shown = c.itemShown;
        popover->shown = c.panelOpen;
        popover->anchors.clear();
        if (c.ask == Ask::reveal)
            controller->reveal();
        else
            statusItem->click();
        EXPECT_EQ(popover->isShown(), c.shownAfter) << c.name;
        EXPECT_EQ(popover->anchors, c.shows) << c.name;
        EXPECT_EQ(preferencesMade, 0) << c.name;
    }
}

// Some hosts open the menu on a click: its first entry shows the panel, the others do what the
// panel's buttons do.
TEST_F(StatusControllerTest, TrayMenuShowsThePanelAndCarriesItsActions) {
    controller->start();
    answer();
    statusItem->menu.showPanel();
    statusItem->menu.showPanel(); // an open popover stays open
    EXPECT_TRUE(popover->isShown());
    statusItem->menu.refresh();
    drain();
    EXPECT_EQ(requests(), 2u);
    EXPECT_FALSE(statusItem->refreshEnabled);
    statusItem->menu.preferences();
    EXPECT_EQ(prefs->shows, 1);
    statusItem->menu.quit();
    EXPECT_EQ(application->terminations, 1);
}

TEST_F(StatusControllerTest, PreferencesWindowIsMadeOnceAndReused) {
    controller->start();
    controller->reveal();
    controller->openPreferences();
    EXPECT_FALSE(popover->isShown());
    popover->actions.preferences();
    EXPECT_EQ(preferencesMade, 1);
    EXPECT_EQ(prefs->shows, 2);
    EXPECT_EQ(application->activations, 2);
}

TEST_F(StatusControllerTest, ClickTogglesThePopoverAndQuitTerminates) {
    controller->start();
    statusItem->click();
    EXPECT_TRUE(popover->isShown());
    statusItem->click();
    EXPECT_FALSE(popover->isShown());
    popover->actions.quit();
    EXPECT_EQ(application->terminations, 1);
}

TEST_F(StatusControllerTest, StopReleasesEverything) {
    controller->start();
    drain();
    // In this order because opening the preferences closes the panel: the other way round there
    // would be no open panel left for stop() to close. The drain before puts a request under way
    // for it to cancel.
    controller->openPreferences();
    controller->reveal();
    controller->stop();
    EXPECT_TRUE(pathMonitor->cancelled);
    EXPECT_EQ(timers->active(), nullptr);
    EXPECT_TRUE(session->invalidated);
    EXPECT_FALSE(popover->isShown());
    EXPECT_TRUE(prefs->closed);
    EXPECT_TRUE(statusItem->removed);
    drain(); // the outstanding fetch ends as cancelled without trouble
}

TEST_F(StatusControllerTest, HandedOutActionsDoNothingOnceTheControllerIsGone) {
    controller->start();
    // Copies, taken while their owners are there: stop() leaves no active timer, and the reset
    // further down ends the life of the item and the panel.
    auto tickAction = timers->active()->tick;
    auto report = pathMonitor->handler;
    controller->stop();
    auto click = statusItem->click;
    auto refresh = popover->actions.refresh;
    auto menuRefresh = statusItem->menu.refresh;
    controller.reset();
    tickAction();
    report(false);
    click();
    refresh();
    menuRefresh();
    drain();
    // Not even the start's poll: nothing was drained before stop(), so it was still queued.
    EXPECT_EQ(requests(), 0u);
}

// The panel's button, the menu's entry and the notification's action all end here.
TEST_F(StatusControllerTest, ExamineOpensTheHomeSharesFolderOrSaysWhyNot) {
    controller->start();
    programs->installed = {{"org.gnome.baobab.desktop", {}, {}, true}};
    popover->actions.examine();
    EXPECT_EQ(programs->log, std::vector<std::string>{"launch org.gnome.baobab.desktop /mnt/home"});
    EXPECT_FALSE(popover->errorLine.visible);

    programs->log.clear();
    programs->installed.clear();
    // Now neither way works: no program is installed, and the attempt to show the folder fails.
    // The attempt is still in the log.
    programs->shows = false;
    controller->examine();
    EXPECT_EQ(programs->log, std::vector<std::string>{"show /mnt/home"});
    EXPECT_EQ(popover->errorLine, examineFailedNotice());
    EXPECT_TRUE(popover->isShown()) << "the panel says it";

    share.reset(); // unmounted meanwhile
    programs->log.clear();
    controller->examine();
    EXPECT_TRUE(programs->log.empty());
}

TEST_F(StatusControllerTest, TheTrashIsMeasuredWhenThePanelOpensOnAKernelMountOnly) {
    controller->start();
    answer(); // the sample's soft limit: 100 bytes
    EXPECT_TRUE(trash->log.empty()) << "not measured before the panel opens";
    controller->reveal();
    EXPECT_EQ(trash->log, std::vector<std::string>{"measure /mnt/home"});
    controller->reveal(); // still being measured: asked once
    EXPECT_EQ(trash->log.size(), 1u);
    // Shown although it is below 100 MiB (104,857,600 bytes): 1 % of the soft limit of 100 bytes
    // is 1 byte, and 60,000,000 is more.
    trash->measured({true, 60'000'000, 12, true});
    EXPECT_EQ(popover->trashLine, trashLine({true, 60'000'000, 12, true}, 100, currentLocale()));
    EXPECT_TRUE(popover->trashLine.visible);

    // The controller asks for the share anew when the panel opens, so the change counts from the
    // next reveal. The panel is closed first to make that an opening.
    share->kind = Mount::Kind::gvfs;
    popover->close();
    controller->reveal();
    EXPECT_EQ(trash->log.size(), 1u) << "GVfs deletes at once: no trash to measure";
    EXPECT_FALSE(popover->trashLine.visible);
}

TEST_F(StatusControllerTest, EmptyingTheTrashAsksFirstAndRefreshesAfter) {
    controller->start();
    answer();
    controller->reveal();
    const TrashSize size{true, 3'400'000'000, 1000, true};
    trash->measured(size);

    popover->confirmAnswer = false;
    popover->actions.emptyTrash();
    ASSERT_EQ(popover->questions.size(), 1u);
    EXPECT_EQ(popover->questions[0], emptyTrashConfirmation(size, currentLocale()));
    EXPECT_EQ(trash->log.size(), 1u) << "refused: nothing emptied";

    popover->confirmAnswer = true;
    const size_t before = requests();
    popover->actions.emptyTrash();
    EXPECT_EQ(trash->log.back(), "empty /mnt/home");
    trash->progress(250);
    EXPECT_EQ(popover->trashLine, emptyingLine(250, 1000, currentLocale()));
    EXPECT_FALSE(popover->trashLine.emptyEnabled);
    popover->actions.emptyTrash(); // greyed out, but a second press asks nothing
    EXPECT_EQ(popover->questions.size(), 2u);
    trash->emptied(true);
    drain();
    EXPECT_EQ(trash->log.back(), "measure /mnt/home") << "measured again";
    EXPECT_EQ(requests(), before + 1) << "the quota counted the deletion: polled";
}

// The smaller of the two limits decides, and the size has to exceed it; without a soft limit the
// 100 MiB stand alone. The last field tells whether the count is complete: an incomplete one is
// held to the same limit, and when shown reads as "at least".
TEST(TrashLine, ShownBeyondOnePercentOfTheSoftLimitOrAHundredMebibytes) {
    constexpr std::uint64_t mebibyte = 1024 * 1024;
    const struct Case {
        TrashSize size;
        std::optional<double> soft;
        bool shown;
    } cases[] = {
        {{false, 0, 0, true}, 1000.0 * mebibyte, false},
        {{true, 10 * mebibyte, 3, true}, 1000.0 * mebibyte, false},    // 1 % is 10 MiB
        {{true, 10 * mebibyte + 1, 3, true}, 1000.0 * mebibyte, true}, // just more
        {{true, 100 * mebibyte, 3, true}, 1e12, false}, // 1 % is 10 GB: 100 MiB rules
        {{true, 100 * mebibyte + 1, 3, true}, 1e12, true},
        {{true, 100 * mebibyte + 1, 3, true}, std::nullopt, true},
        {{true, 50 * mebibyte, 3, false}, std::nullopt, false},
    };
    for (const Case& c : cases) {
        const PanelTrashLine line = trashLine(c.size, c.soft, currentLocale());
        EXPECT_EQ(line.visible, c.shown) << c.size.bytes;
        EXPECT_EQ(line.emptyEnabled, c.shown) << c.size.bytes;
    }
    const Locale english{"en_US"};
    EXPECT_EQ(trashLine({true, 3'200'000'000, 9, true}, 5e9, english).text,
              L("trash.size", formatBytes(3.2e9, english)));
    EXPECT_EQ(trashLine({true, 3'200'000'000, 9, false}, 5e9, english).text,
              L("trash.size.at_least", formatBytes(3.2e9, english)));
}

// The history records every report shown and its answer reaches the panel; a failure clears
// the forecast with everything else.
class StatusControllerHistoryTest : public StatusControllerTest {
  protected:
    // The history comes before the base SetUp, which passes the pointer to the controller: set
    // later, the controller would run without one. The first figure of the rows rises by one a
    // day, from 10 twenty days ago to 29 yesterday.
    void SetUp() override {
        const auto now = static_cast<std::int64_t>(clock->now());
        for (int day = 20; day >= 1; --day)
            store->rows.emplace_back(
                "alice", HistorySample{now - day * secondsPerDay, {30 - day, 100, 200}, {}});
        history = std::make_shared<UsageHistory>(
            UsageHistory::Environment{mainQueue, historyQueue, store, clock});
        StatusControllerTest::SetUp();
    }
    void drainAll() {
        // The sum, unlike ||, runs both queues in each pass. Work hops from the main queue to the
        // history's and its answer comes back, so the loop goes on until a pass finds both idle.
        while (historyQueue->runUntilIdle() + mainQueue->runUntilIdle() > 0) {
        }
    }

    // A queue of its own: drain() does not reach it, so a test can hold the history's answer back
    // while the controller goes on.
    std::shared_ptr<ManualQueue> historyQueue = std::make_shared<ManualQueue>();
    std::shared_ptr<FakeHistoryStore> store = std::make_shared<FakeHistoryStore>();
};

TEST_F(StatusControllerHistoryTest, ShowsTheForecastOfEachReportAndClearsItOnAFailure) {
    controller->start();
    answer(); // alice, 50 of soft 100: 50 days at one a day
    drainAll();
    EXPECT_EQ(store->rows.size(), 21u);
    EXPECT_FALSE(popover->history.forecastLine.empty());
    EXPECT_TRUE(popover->history.chart);
    ASSERT_EQ(historyUpdates.size(), 1u);
    EXPECT_EQ(historyUpdates[0].content, popover->history) << "handed on as shown";

    controller->refreshClicked();
    answer(500, "");
    drainAll();
    EXPECT_EQ(popover->history, HistoryContent{});
    EXPECT_EQ(store->rows.size(), 21u);
}

// Switched off, the next report is not recorded and the panel's history goes.
TEST_F(StatusControllerHistoryTest, SwitchedOffRecordsAndShowsNothing) {
    controller->start();
    answer();
    drainAll();
    ASSERT_FALSE(popover->history.forecastLine.empty());
    // Takes effect at the next report, without a new controller. The 21 rows already stored stay;
    // the panel is cleared, and that clearing is not handed on as an update.
    ASSERT_TRUE(Settings::setKeepHistory(false));
    controller->refreshClicked();
    answer();
    drainAll();
    EXPECT_EQ(store->rows.size(), 21u) << "only the report before";
    EXPECT_EQ(popover->history, HistoryContent{});
    EXPECT_EQ(historyUpdates.size(), 1u);
}

// A report's answer that arrives after a failure has been shown stays unseen.
TEST_F(StatusControllerHistoryTest, ALateAnswerDoesNotUndoAFailure) {
    controller->start();
    // Drains the main queue alone, so the recording still waits on the history queue when the
    // failure is shown. drainAll() then delivers its answer late.
    answer();
    controller->refreshClicked();
    answer(500, "");
    drainAll();
    EXPECT_EQ(popover->history, HistoryContent{});
}

} // namespace
} // namespace larchwell

#include "StatusController.h"

#include "FakeHistoryStore.h"
#include "Keychain.h"
#include "Localization.h"
#include "SampleReports.h"
#include "ScriptedClientTest.h"
#include "StatusFakes.h"
#include "StatusTitle.h"

#include <gtest/gtest.h>

namespace larchwell {
namespace {

using namespace larchwell::testing;

const std::string goodReport = sampleReportJson();

class StatusControllerTest : public ScriptedClientTest {
  protected:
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
                ++preferencesMade;
                prefs->onSaved = std::move(onSaved);
                return std::make_unique<RecordingPreferences>(prefs);
            },
            application,
            [this](const FetchResult& result) { shownResults.push_back(result); },
            history,
            [this](const HistoryUpdate& update) { historyUpdates.push_back(update); },
        });
    }

    // Answers the newest request and lets the completion run.
    void answer(long status = 200, const std::string& body = goodReport) {
        drain();
        ASSERT_FALSE(session->tasks.empty());
        session->tasks.back()->answer(status, body);
        drain();
    }
    size_t requests() const { return session->tasks.size(); }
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
    std::shared_ptr<UsageHistory> history; // set before SetUp by a fixture that keeps one
};

TEST_F(StatusControllerTest, StartShowsTheItemAndPollsOnce) {
    controller->start();
    EXPECT_EQ(statusItem->titles, (std::vector<std::string>{"\u23F3", "\u26AA"}));
    EXPECT_EQ(statusItem->description, "Larchwell");
    EXPECT_EQ(popover->builds, 1);
    EXPECT_FALSE(popover->refreshEnabled);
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
    EXPECT_GT(popover->resizes, 0);
}

TEST_F(StatusControllerTest, RefreshesDuringAFetchYieldExactlyOneMoreUserFetch) {
    controller->start();
    drain();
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

TEST_F(StatusControllerTest, TimerTickDuringAFetchIsDropped) {
    controller->start();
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
    EXPECT_EQ(statusItem->title(), std::string(fetchingGlyph) + shown.substr(shown.find(' ')));
    drain();
    client->resetSession(); // supersedes the request
    drain();
    EXPECT_EQ(statusItem->title(), shown);
    EXPECT_TRUE(popover->refreshEnabled);
}

TEST_F(StatusControllerTest, FailureIsRenderedWhileOnline) {
    controller->start();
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
    controller->refreshClicked();
    network(false);
    answer(500, "");
    EXPECT_EQ(shownResults.size(), 1u);

    network(true);
    answer(401, "");
    ASSERT_EQ(shownResults.size(), 2u);
    EXPECT_EQ(std::get<QuotaError>(shownResults[1]),
              QuotaError::of(QuotaError::Kind::unauthorized));
}

TEST_F(StatusControllerTest, RevealOpensThePopoverOrWithoutTrayThePreferences) {
    controller->start();
    controller->reveal();
    controller->reveal(); // an open popover stays open
    EXPECT_TRUE(popover->isShown());
    EXPECT_EQ(preferencesMade, 0);

    popover->close();
    statusItem->shown = false;
    controller->reveal();
    EXPECT_FALSE(popover->isShown());
    EXPECT_EQ(prefs->shows, 1);
    EXPECT_EQ(application->activations, 1);
}

TEST_F(StatusControllerTest, PreferencesWindowIsMadeOnceAndReused) {
    controller->start();
    popover->show();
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
    controller->openPreferences();
    popover->show();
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
    auto tickAction = timers->active()->tick;
    auto report = pathMonitor->handler;
    controller->stop();
    auto click = statusItem->click;
    auto refresh = popover->actions.refresh;
    controller.reset();
    tickAction();
    report(false);
    click();
    refresh();
    drain();
    EXPECT_EQ(requests(), 0u);
}

// The history records every report shown and its answer reaches the panel; a failure clears
// the forecast with everything else.
class StatusControllerHistoryTest : public StatusControllerTest {
  protected:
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
        while (historyQueue->runUntilIdle() + mainQueue->runUntilIdle() > 0) {
        }
    }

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
    answer();
    controller->refreshClicked();
    answer(500, "");
    drainAll();
    EXPECT_EQ(popover->history, HistoryContent{});
}

} // namespace
} // namespace larchwell

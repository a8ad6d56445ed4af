#include "StatusController.h"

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
    RecordingStatusItem* statusItem = nullptr;
    RecordingPopover* popover = nullptr;
    ManualPathMonitor* pathMonitor = nullptr;
    std::shared_ptr<StatusController> controller;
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

} // namespace
} // namespace larchwell

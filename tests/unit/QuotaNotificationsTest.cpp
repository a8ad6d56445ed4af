/*
 * Feeds reports, errors and history updates to QuotaNotifications and reads from a recording
 * notifier what would have been shown. The object under test remembers the last status, whether
 * credential trouble was already announced and when a forecast was last announced, so the order of
 * the calls within a test matters. Tests that need a clean memory build a fresh object on the
 * shared notifier and clear its list first. The last test runs a real UsageHistory on fake
 * storage, a virtual clock and hand-driven queues, to show that the weekly limit on forecast
 * notices outlives the object.
 */
#include "QuotaNotifications.h"

#include "FakeHistoryStore.h"
#include "FakeNotifier.h"
#include "FakeUserDefaults.h"
#include "ForecastText.h"
#include "Localization.h"
#include "ManualQueue.h"
#include "SampleReports.h"
#include "ScopedSettingsStore.h"
#include "Settings.h"
#include "VirtualClock.h"

#include <gtest/gtest.h>

namespace larchwell {
namespace {

using namespace larchwell::testing;
using Kind = QuotaError::Kind;
using Urgency = Notification::Urgency;

// A report whose space dimension has `status` at `used` of soft 100, hard 200; files ok.
Quota report(Status status, double used = 50) {
    // The status is passed apart from `used` and need not agree with it: report(Status::hard)
    // still has 50 of 200 in use, and the tests expect the hard notification all the same.
    Quota quota;
    quota.space = dimension(used, 100, 200, status);
    quota.objects = Dimension{10, 100, 200, "ok"};
    return quota;
}

constexpr std::int64_t week = 7 * secondsPerDay;

// What the history hands over at `at` for a forecast of `days` to the soft limit of space.
HistoryUpdate forecastAt(std::int64_t at, double days,
                         std::optional<std::int64_t> lastSent = std::nullopt) {
    HistoryContent content;
    content.forecast = Forecast{HistoryDimension::space, ForecastLimit::soft, days};
    content.forecastLine = forecastLine(*content.forecast);
    // The chart needs a value before its text can be set through the arrow. That text is what the
    // notice later carries as its body.
    content.chart = HistoryChart{};
    content.chart->accessibleText = "Space, last 30 days: 12 GiB to 42 GiB";
    // Without `lastSent` the update names no earlier notice, so whatever holds back a repeat must
    // come from the QuotaNotifications object itself.
    return {content, at, lastSent};
}

class QuotaNotificationsTest : public ::testing::Test {
  protected:
    // Feeds the statuses in order; the statuses of the notifications shown on the way.
    std::vector<std::string> summariesFor(std::initializer_list<Status> statuses) {
        // The notifier keeps what earlier calls showed, so only entries from this index on belong
        // to the statuses fed here.
        const std::size_t before = notifier->shown.size();
        for (const Status status : statuses)
            notifications.observe(report(status));
        std::vector<std::string> summaries;
        for (std::size_t i = before; i < notifier->shown.size(); ++i)
            summaries.push_back(notifier->shown[i].summary);
        return summaries;
    }

    // Members are built in the order declared and destroyed in reverse: the settings store needs
    // `defaults`, and `notifications` needs the notifier. Googletest makes a new fixture for each
    // test, so no status leaks from one to the next.
    std::shared_ptr<FakeUserDefaults> defaults = std::make_shared<FakeUserDefaults>();
    ScopedSettingsStore settings{defaults};
    std::shared_ptr<RecordingNotifier> notifier = std::make_shared<RecordingNotifier>();
    QuotaNotifications notifications{notifier};
};

// A status is compared with the one just before it, not with the worst so far. In {hard,
// approachHard, hard} the middle report lowers the remembered status, so the second hard counts as
// worse again and is announced.
TEST_F(QuotaNotificationsTest, EachWorseningNotifiesOnceAndAnImprovementRearms) {
    using enum Status;
    const struct {
        // The array behind an initializer_list lives as long as the list only because the rows are
        // brace-initialised in place. Rows copied into a container would keep pointers to arrays
        // that are gone.
        std::initializer_list<Status> statuses;
        std::vector<Status> notified;
    } cases[] = {
        {{ok, ok}, {}},                       // a first report that is ok says nothing
        {{soft}, {soft}},                     // a first report that is not ok does
        {{ok, soft, soft, soft}, {soft}},     // same status, no repeat
        {{ok, soft, ok, hard}, {soft, hard}}, // better, then worse again
        {{approachSoft, soft, approachHard, hard}, {approachSoft, soft, approachHard, hard}},
        {{hard, approachHard, hard}, {hard, hard}},           // a small improvement rearms too
        {{approachHard, soft, approachSoft}, {approachHard}}, // only getting better: nothing
    };
    for (const auto& c : cases) {
        // A new object per row starts without a remembered status, which the rows about a first
        // report depend on.
        QuotaNotifications fresh(notifier);
        notifier->shown.clear();
        for (const Status status : c.statuses)
            fresh.observe(report(status));
        std::vector<std::string> expected;
        for (const Status status : c.notified)
            expected.push_back(label(status));
        std::vector<std::string> summaries;
        for (const Notification& shown : notifier->shown)
            summaries.push_back(shown.summary);
        EXPECT_EQ(summaries, expected)
            << "after " << c.statuses.size() << " reports, first " << rawValue(*c.statuses.begin());
    }
}

TEST_F(QuotaNotificationsTest, TheTitlesStatusCountsNotTheReportsOwn) {
    // Space is ok and files are at approach_hard, so the expected title can come from the files
    // alone.
    Quota quota = report(Status::ok);
    quota.status = "hard"; // the report's overall status is not read
    quota.objects->status = "approach_hard";
    notifications.observe(quota);
    ASSERT_EQ(notifier->shown.size(), 1u);
    EXPECT_EQ(notifier->shown[0].summary, label(Status::approachHard));
}

TEST_F(QuotaNotificationsTest, NamesTheLargerUsageAndOpensThePanel) {
    const Locale en{"en_US"};
    // Past the soft limit usage is measured against the hard one: 150 of 200 is 75 %. Files are
    // still below their soft limit, so 90 of 100 gives 90 %, the larger figure, and the body names
    // files.
    Quota quota = report(Status::soft, 150);                  // space 75 % of the hard limit
    quota.objects = Dimension{90, 100, 200, "approach_soft"}; // files 90 % of the soft limit
    Notification shown = quotaNotification(quota, Status::soft, en);
    EXPECT_EQ(shown.kind, Notification::Kind::quota);
    EXPECT_EQ(shown.summary, label(Status::soft));
    EXPECT_EQ(shown.body,
              L("notify.body", L("gauge.files"), formatPercent(90, en), L("usage.of_nagging")));
    EXPECT_EQ(shown.urgency, Urgency::normal);
    EXPECT_EQ(shown.actions, (std::vector<Notification::Action>{
                                 {NotificationAction::openPanel, L("notify.action.open")},
                                 {NotificationAction::examine, L("notify.action.examine")}}));

    // Space wins a tie; the percentage follows the locale's digits and spacing.
    quota.objects = Dimension{150, 100, 200, "soft"};
    const Locale de{"de_DE"};
    shown = quotaNotification(quota, Status::hard, de);
    EXPECT_EQ(shown.body,
              L("notify.body", L("gauge.space"), formatPercent(75, de), L("usage.of_hard")));
    // Both sides of the comparison above go through L, so a string that dropped its arguments
    // would pass there; this makes sure the percentage really appears.
    EXPECT_NE(shown.body.find(formatPercent(75, de)), std::string::npos);
    EXPECT_EQ(shown.urgency, Urgency::critical);

    // No usable figures: the status alone.
    Quota bare;
    bare.space = Dimension{std::nullopt, std::nullopt, std::nullopt, "soft"};
    EXPECT_EQ(quotaNotification(bare, Status::soft, en).body, "");
}

TEST_F(QuotaNotificationsTest, UrgencyIsCriticalOnlyAtTheHardLimit) {
    for (const Status status :
         {Status::approachSoft, Status::soft, Status::approachHard, Status::hard}) {
        QuotaNotifications fresh(notifier);
        notifier->shown.clear();
        fresh.observe(report(status));
        ASSERT_EQ(notifier->shown.size(), 1u);
        EXPECT_EQ(notifier->shown[0].urgency,
                  status == Status::hard ? Urgency::critical : Urgency::normal)
            << rawValue(status);
    }
}

// Unauthorized and notConfigured share one memory: after the first, the other is silent too, and
// the body stays that of the first. A report, even an ok one that shows nothing, makes the next
// trouble news again.
TEST_F(QuotaNotificationsTest, CredentialTroubleNotifiesOnceUntilAReport) {
    notifications.observe(QuotaError::of(Kind::unauthorized));
    notifications.observe(QuotaError::of(Kind::unauthorized));
    notifications.observe(QuotaError::of(Kind::notConfigured));
    ASSERT_EQ(notifier->shown.size(), 1u);
    const Notification& shown = notifier->shown[0];
    EXPECT_EQ(shown.kind, Notification::Kind::credentials);
    EXPECT_EQ(shown.summary, L("notify.credentials"));
    EXPECT_EQ(shown.body, QuotaError::of(Kind::unauthorized).description());
    EXPECT_EQ(shown.urgency, Urgency::normal);
    EXPECT_EQ(shown.actions,
              (std::vector<Notification::Action>{
                  {NotificationAction::openPanel, L("notify.action.open")},
                  {NotificationAction::openPreferences, L("notify.action.preferences")}}));

    notifications.observe(report(Status::ok));
    EXPECT_EQ(notifier->shown.size(), 1u) << "an ok report is not announced";
    notifications.observe(QuotaError::of(Kind::notConfigured));
    ASSERT_EQ(notifier->shown.size(), 2u);
    EXPECT_EQ(notifier->shown[1].body, QuotaError::of(Kind::notConfigured).description());
}

TEST_F(QuotaNotificationsTest, OtherFailuresNeitherNotifyNorForgetTheStatus) {
    EXPECT_EQ(summariesFor({Status::soft}).size(), 1u);
    for (const QuotaError& error :
         {QuotaError::http(503), QuotaError::network("down"), QuotaError::of(Kind::keychainDenied),
          QuotaError::of(Kind::emptyResponse)})
        notifications.observe(error);
    // Had an error reset the remembered status, this soft would count as a first report and be
    // announced again.
    EXPECT_TRUE(summariesFor({Status::soft}).empty()) << "the same status after an error";
    EXPECT_EQ(notifier->shown.size(), 1u);
}

TEST_F(QuotaNotificationsTest, SwitchedOffShowsNothingNowOrLater) {
    ASSERT_TRUE(Settings::setNotifications(false));
    // Reports are still tracked while notifications are off. Soft is therefore already known once
    // they are back on, and only the step to hard is shown.
    notifications.observe(report(Status::soft));
    notifications.observe(QuotaError::of(Kind::unauthorized));
    EXPECT_TRUE(notifier->shown.empty());

    ASSERT_TRUE(Settings::setNotifications(true));
    EXPECT_TRUE(summariesFor({Status::soft}).empty()) << "soft was already the status";
    EXPECT_EQ(summariesFor({Status::hard}), std::vector<std::string>{label(Status::hard)});
    // Reports have arrived since the last credential trouble, so it is announced again: hard and
    // this one make two.
    notifications.observe(QuotaError::of(Kind::unauthorized));
    EXPECT_EQ(notifier->shown.size(), 2u);
}

// Virtual time: each step is an update of the history at `at` days.
TEST_F(QuotaNotificationsTest, AForecastWithinAWeekIsAnnouncedOnceAWeekAtMost) {
    // One object takes the steps in turn, so each row depends on the last notice sent. Day 1 holds
    // until day 8, and day 8 until day 15; day 15.5 is free but 7.2 days is too far ahead. Day 23
    // is exactly a week after 16 and sends. Day 22 then lies before the last notice, which is not
    // taken as being within its week, and its own notice holds back day 23.
    const struct {
        double at;
        double days;
        bool notified;
    } steps[] = {
        {0, 12, false},     // further than a week
        {1, 3, true},       // the first within a week
        {2, 2, false},      // not twice in a week
        {7.99, 1, false},   // a second short of the week
        {8, 0.5, true},     // again after a week
        {9, 7, false},      // within the week of the last
        {15.5, 7.2, false}, // a week on, but further than 7 days
        {16, 7, true},      // 7 days is within a week
        {23, 0, true},      // reached already: still announced weekly
        {22, 3, true},      // a clock that went back holds back nothing
        {23, 3, false},
    };
    for (const auto& step : steps) {
        const std::size_t before = notifier->shown.size();
        notifications.observeForecast(
            forecastAt(static_cast<std::int64_t>(step.at * secondsPerDay), step.days));
        EXPECT_EQ(notifier->shown.size() - before, step.notified ? 1u : 0u)
            << "day " << step.at << ", " << step.days << " days ahead";
    }
}

TEST_F(QuotaNotificationsTest, AForecastNoticeSaysWhenAndHowUsageGrew) {
    notifications.observeForecast(forecastAt(0, 3));
    ASSERT_EQ(notifier->shown.size(), 1u);
    const Notification& shown = notifier->shown[0];
    EXPECT_EQ(shown.kind, Notification::Kind::forecast);
    EXPECT_EQ(shown.summary, LPlural("notify.forecast.soft.days", 3));
    // The literal fixes the English wording and the plural form, which the comparison through
    // LPlural cannot do.
    EXPECT_EQ(shown.summary, "Soft limit in about 3 days");
    EXPECT_EQ(shown.body, "Space, last 30 days: 12 GiB to 42 GiB");
    EXPECT_EQ(shown.urgency, Urgency::normal);
    EXPECT_EQ(shown.actions, (std::vector<Notification::Action>{
                                 {NotificationAction::openPanel, L("notify.action.open")}}));
}

TEST_F(QuotaNotificationsTest, NoForecastNoticeWithoutAForecastOrWithNotificationsOff) {
    // An update with empty content has no forecast, so there is nothing to announce.
    notifications.observeForecast({{}, 0, std::nullopt});
    ASSERT_TRUE(Settings::setNotifications(false));
    notifications.observeForecast(forecastAt(0, 3));
    EXPECT_TRUE(notifier->shown.empty());
    // Nothing was sent, so nothing holds back the next one.
    ASSERT_TRUE(Settings::setNotifications(true));
    // Only a day after the suppressed forecast: if that one had counted as sent, this would be
    // held back for the rest of the week.
    notifications.observeForecast(forecastAt(secondsPerDay, 2));
    EXPECT_EQ(notifier->shown.size(), 1u);
}

TEST_F(QuotaNotificationsTest, TheLastForecastNoticeHoldsAcrossStarts) {
    // Twenty days of 1 GiB a day up to 96 GiB yesterday: the soft limit of 100 in 3 days.
    constexpr std::int64_t GiB = 1024LL * 1024 * 1024;
    const auto store = std::make_shared<FakeHistoryStore>();
    const auto clock = std::make_shared<VirtualClock>();
    const auto start = static_cast<std::int64_t>(clock->now());
    // Oldest first: day 20 gives 77 GiB and day 1 gives 96 GiB. With today's 97 GiB and growth of
    // 1 GiB a day, 3 GiB remain to the soft limit, hence 3 days.
    for (int day = 20; day >= 1; --day)
        store->rows.emplace_back("alice", HistorySample{start - day * secondsPerDay,
                                                        {(97 - day) * GiB, 100 * GiB, 120 * GiB},
                                                        {}});
    const auto mainQueue = std::make_shared<ManualQueue>();
    const auto historyQueue = std::make_shared<ManualQueue>();
    Quota quota;
    quota.user = "alice";
    quota.space = Dimension{97.0 * GiB, 100.0 * GiB, 120.0 * GiB, "approach_soft"};
    // One start of the program: its history and notifications, one report.
    const auto run = [&] {
        // History and notifications are new in each run, while store, clock, queues and notifier
        // are shared. The time of the last notice can thus reach the next run only through the
        // store.
        const auto history = std::make_shared<UsageHistory>(
            UsageHistory::Environment{mainQueue, historyQueue, store, clock});
        QuotaNotifications started(notifier, history);
        // The callback holds `started` by reference, so the queues must be drained before the
        // lambda returns. The report goes to the history alone, which keeps status notifications
        // out of the counts below.
        history->record(quota, [&](HistoryUpdate update) { started.observeForecast(update); });
        // Work on one queue can post to the other, so both are run again until a pass in which
        // neither had anything to do.
        while (historyQueue->runUntilIdle() + mainQueue->runUntilIdle() > 0) {
        }
    };

    run();
    ASSERT_EQ(notifier->shown.size(), 1u);
    EXPECT_EQ(notifier->shown[0].summary, LPlural("notify.forecast.soft.days", 3));
    EXPECT_EQ(store->noticeSentAt, start);
    clock->advance(secondsPerDay);
    run();
    EXPECT_EQ(notifier->shown.size(), 1u) << "started again a day later";
    // Together with the day above this makes exactly one week since the first notice, the earliest
    // moment at which another is allowed.
    clock->advance(week - secondsPerDay);
    // Still below the soft limit of 100 GiB, so the limit remains ahead.
    quota.space->used = 99.0 * GiB;
    run();
    EXPECT_EQ(notifier->shown.size(), 2u) << "a week after the first";
    EXPECT_EQ(store->noticeSentAt, start + week);
}

} // namespace
} // namespace larchwell

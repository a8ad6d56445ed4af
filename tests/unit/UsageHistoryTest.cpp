/*
 * Drives UsageHistory with a fake store, a virtual clock and two queues that run only when a test
 * says so. A report goes in through record(), and running the queues brings the resulting
 * HistoryUpdate back to a callback. The tests then compare that update, and the rows left in the
 * store, with expected values. Running just one queue shows which of the two a piece of work waits
 * on.
 */
#include "UsageHistory.h"

#include "FakeHistoryStore.h"
#include "ForecastText.h"
#include "Formatting.h"
#include "Localization.h"
#include "ManualQueue.h"
#include "VirtualClock.h"

#include <gtest/gtest.h>

namespace larchwell {
namespace {

using namespace larchwell::testing;

constexpr std::int64_t GiB = 1024LL * 1024 * 1024;

Quota reportOf(std::optional<std::string> user, double used) {
    Quota quota;
    quota.user = std::move(user);
    quota.space = Dimension{used, 100.0 * GiB, 120.0 * GiB, "ok"};
    return quota;
}

// The fixture's members are built anew for each test, so rows, clock and notice time never carry
// over from one test to the next.
class UsageHistoryTest : public ::testing::Test {
  protected:
    // Twenty days of 1 GiB a day for alice, up to 69 GiB yesterday.
    void fillHistory() {
        const auto now = static_cast<std::int64_t>(clock->now());
        // Counts down so that rows go in oldest first: day 20 holds 50 GiB, day 1 holds 69 GiB.
        for (int day = 20; day >= 1; --day)
            store->rows.emplace_back("alice",
                                     HistorySample{now - day * secondsPerDay,
                                                   {(70 - day) * GiB, 100 * GiB, 120 * GiB},
                                                   {}});
    }
    HistoryUpdate updateFor(const Quota& quota) {
        std::optional<HistoryUpdate> shown;
        // The callback writes to a local variable, so drain() must run it before this method
        // returns.
        history.record(quota, [&](HistoryUpdate update) { shown = std::move(update); });
        drain();
        EXPECT_TRUE(shown);
        // EXPECT_TRUE does not stop the test, so a missing callback yields an empty update here
        // instead of reading an empty optional.
        return shown.value_or(HistoryUpdate{});
    }
    HistoryContent recordAndWait(const Quota& quota) { return updateFor(quota).content; }
    void drain() {
        // Work on one queue may post to the other, so both run until a round finds nothing in
        // either. The order in which the sum evaluates its operands doesn't matter, because the
        // loop repeats.
        while (historyQueue->runUntilIdle() + mainQueue->runUntilIdle() > 0) {
        }
    }

    std::shared_ptr<ManualQueue> mainQueue = std::make_shared<ManualQueue>();
    std::shared_ptr<ManualQueue> historyQueue = std::make_shared<ManualQueue>();
    std::shared_ptr<FakeHistoryStore> store = std::make_shared<FakeHistoryStore>();
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    // Declared last because it is built from the four members above, and so it is also destroyed
    // before them.
    UsageHistory history{{mainQueue, historyQueue, store, clock}};
};

TEST_F(UsageHistoryTest, RecordsAConfirmedReportAndShowsTheForecast) {
    fillHistory();
    const auto content = recordAndWait(reportOf("alice", 70.0 * GiB));

    // ASSERT, not EXPECT: the next checks read the last row. The 20 filled rows and this report
    // make 21.
    ASSERT_EQ(store->rows.size(), 21u);
    EXPECT_EQ(store->rows.back().first, "alice");
    EXPECT_EQ(store->rows.back().second,
              (HistorySample{
                  static_cast<std::int64_t>(clock->now()), {70 * GiB, 100 * GiB, 120 * GiB}, {}}));
    // 30 GiB to go at 1 GiB a day.
    EXPECT_EQ(content.forecastLine,
              forecastLine({HistoryDimension::space, ForecastLimit::soft, 30}));
    ASSERT_TRUE(content.forecast);
    EXPECT_EQ(content.forecast->limit, ForecastLimit::soft);
    EXPECT_NEAR(content.forecast->days, 30, 1e-6);
    ASSERT_TRUE(content.chart);
    EXPECT_EQ(content.chart->dimension, HistoryDimension::space);
    EXPECT_EQ(content.chart->points.size(), 21u);
    EXPECT_EQ(content.chart->soft, 100.0 * GiB);
    EXPECT_EQ(content.chart->hard, 120.0 * GiB);
    // The text names the first and last usage: 70 - 20 = 50 GiB on the oldest day and 70 GiB now.
    EXPECT_EQ(content.chart->accessibleText,
              L("history.chart.space", formatBytes(50.0 * GiB, currentLocale()),
                formatBytes(70.0 * GiB, currentLocale())));
}

TEST_F(UsageHistoryTest, AReportWithoutAUserIsNotRecorded) {
    fillHistory();
    EXPECT_EQ(recordAndWait(reportOf(std::nullopt, 70.0 * GiB)), HistoryContent{});
    // An empty user name counts as no user, just like an absent one.
    EXPECT_EQ(recordAndWait(reportOf("", 70.0 * GiB)), HistoryContent{});
    EXPECT_EQ(store->rows.size(), 20u);
    EXPECT_EQ(store->thinnings, 0);
}

TEST_F(UsageHistoryTest, AnotherUsersHistoryShowsNothing) {
    fillHistory();
    // The report is stored, but one sample of bob's own gives no forecast, and alice's twenty rows
    // must not lend him one.
    EXPECT_EQ(recordAndWait(reportOf("bob", 70.0 * GiB)), HistoryContent{});
    EXPECT_EQ(store->rows.back().first, "bob");
}

TEST_F(UsageHistoryTest, ThinsAtMostOnceADay) {
    recordAndWait(reportOf("alice", 1));
    // One second short of a day after the first thinning, so the second report must not thin.
    clock->advance(secondsPerDay - 1);
    recordAndWait(reportOf("alice", 2));
    EXPECT_EQ(store->thinnings, 1);
    // Now exactly a day since the first thinning, though only a second since the last report: the
    // interval runs from the thinning.
    clock->advance(1);
    recordAndWait(reportOf("alice", 3));
    EXPECT_EQ(store->thinnings, 2);
}

TEST_F(UsageHistoryTest, AHistoryThatTakesNoWritesStillShowsWhatItHolds) {
    fillHistory();
    store->failWrites = true;
    const auto content = recordAndWait(reportOf("alice", 70.0 * GiB));
    EXPECT_EQ(store->rows.size(), 20u);
    // The forecast can still be made from the twenty rows already stored.
    EXPECT_FALSE(content.forecastLine.empty());
}

TEST_F(UsageHistoryTest, ContentWithoutAForecastIsEmpty) {
    const auto now = static_cast<std::int64_t>(clock->now());
    std::vector<HistorySample> flat;
    for (int day = 0; day < 20; ++day)
        flat.push_back({now - day * secondsPerDay, {50 * GiB, 100 * GiB, 120 * GiB}, {}});
    // Usage that stays at 50 GiB never nears the 100 GiB limit. Without a forecast the chart is
    // left out too.
    EXPECT_EQ(historyContent(flat, now, currentLocale()), HistoryContent{});
}

// The last notice's time comes with a forecast, the one time it is needed.
TEST_F(UsageHistoryTest, AForecastComesWithWhenItWasLastAnnounced) {
    store->noticeSentAt = 1'000;
    // The store holds a notice time, yet the update must leave it out.
    EXPECT_EQ(updateFor(reportOf("bob", 70.0 * GiB)),
              (HistoryUpdate{{}, static_cast<std::int64_t>(clock->now()), std::nullopt}))
        << "no history yet, no forecast";
    fillHistory();
    const HistoryUpdate update = updateFor(reportOf("alice", 70.0 * GiB));
    EXPECT_TRUE(update.content.forecast);
    EXPECT_EQ(update.recordedAt, static_cast<std::int64_t>(clock->now()));
    EXPECT_EQ(update.forecastNoticeSentAt, 1'000);

    // This only queues the write: running the main queue alone leaves the old time in place.
    history.rememberForecastNotice(2'000);
    mainQueue->runUntilIdle();
    EXPECT_EQ(store->noticeSentAt, 1'000) << "written on the history's queue";
    drain();
    EXPECT_EQ(store->noticeSentAt, 2'000);
}

TEST_F(UsageHistoryTest, EraseRunsOnTheHistorysQueue) {
    fillHistory();
    store->noticeSentAt = 1'000;
    history.erase();
    mainQueue->runUntilIdle();
    // The rows survive until the history's own queue runs, which then clears the notice time along
    // with them.
    EXPECT_EQ(store->rows.size(), 20u);
    historyQueue->runUntilIdle();
    EXPECT_TRUE(store->rows.empty());
    EXPECT_EQ(store->noticeSentAt, std::nullopt);
}

} // namespace
} // namespace larchwell

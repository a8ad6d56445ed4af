#include "HistoryThinning.h"

#include "HistorySample.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <vector>

namespace larchwell {
namespace {

constexpr std::int64_t now = 1'750'000'000;
constexpr std::int64_t day = secondsPerDay;

std::set<std::int64_t> dropped(const std::vector<ThinningRow>& rows) {
    const auto ids = rowsToDrop(rows, now);
    return {ids.begin(), ids.end()};
}

TEST(HistoryThinning, KeepsEverySampleOfTheLastWeek) {
    std::vector<ThinningRow> rows;
    for (std::int64_t i = 0; i < 7 * 24 * 12; ++i)
        rows.push_back({i, "ann", now - i * 300, i, i});
    EXPECT_TRUE(dropped(rows).empty());
}

TEST(HistoryThinning, KeepsThePeaksOfEachHourThenOfEachDay) {
    const std::int64_t hour = (now - 10 * day) / secondsPerHour * secondsPerHour;
    const std::int64_t oldDay = (now - 100 * day) / day * day;
    const std::vector<ThinningRow> rows = {
        // One hour ten days ago: 2 has the most space, 3 the most files, 1 neither.
        {1, "ann", hour + 60, 10, 5},
        {2, "ann", hour + 120, 30, 5},
        {3, "ann", hour + 180, 20, 9},
        // The next hour is a bucket of its own.
        {4, "ann", hour + secondsPerHour + 60, 1, 1},
        // Another user's row in the same hour is kept apart.
        {5, "bob", hour + 90, 1, 1},
        // A day a hundred days ago: one row is kept, ties keep the later row.
        {6, "ann", oldDay + 10, 50, 50},
        {7, "ann", oldDay + 20 * secondsPerHour, 50, 50},
        {8, "ann", oldDay + 30, 40, 40},
        // No figures at all: nothing to keep.
        {9, "ann", hour + 1800, std::nullopt, std::nullopt},
        // Older than two years.
        {10, "ann", now - 731 * day, 100, 100},
        // Only files figures still keep their peak.
        {11, "cid", hour + 10, std::nullopt, 3},
        {12, "cid", hour + 20, std::nullopt, 4},
    };
    EXPECT_EQ(dropped(rows), (std::set<std::int64_t>{1, 6, 8, 9, 10, 11}));
}

TEST(HistoryThinning, ThinningTwiceChangesNothingMore) {
    std::vector<ThinningRow> rows;
    for (std::int64_t i = 0; i < 400 * 24 * 12; i += 7)
        rows.push_back({i, "ann", now - i * 300, (i * 7919) % 1000, (i * 104729) % 1000});
    const auto first = dropped(rows);
    std::erase_if(rows, [&](const ThinningRow& row) { return first.count(row.id) > 0; });
    EXPECT_TRUE(dropped(rows).empty());
    // A week of everything, 83 days of hours, the days up to 400: at most two rows a bucket.
    EXPECT_LE(rows.size(), 7u * 24 * 12 / 7 + 2 * (83 * 24 + 310));
}

} // namespace
} // namespace larchwell

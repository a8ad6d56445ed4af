/*
 * Picks the samples to delete in two passes. The first keeps or drops rows by age alone where it
 * can and puts the others into buckets by user and hour or day. The second drops the bucketed rows
 * that hold neither maximum; it has to wait until the buckets are complete, since a later row can
 * displace an earlier one.
 */
#include "HistoryThinning.h"

#include "HistorySample.h"

#include <map>
#include <tuple>

namespace larchwell {
namespace {

struct Bucket {
    const ThinningRow* largestSpace = nullptr;
    const ThinningRow* largestFiles = nullptr;
};

// Whether `row` beats `best` on the figure `used` picks: larger, or as large and later.
bool beats(const ThinningRow& row, const ThinningRow* best,
           std::optional<std::int64_t> ThinningRow::*used) {
    if (!(row.*used))
        return false;
    if (!best || !(best->*used))
        return true;
    return *(row.*used) > *(best->*used) ||
           (*(row.*used) == *(best->*used) && row.takenAt > best->takenAt);
}

// Plain division rounds toward zero and would put the hours on both sides of 1970 into one bucket:
// -1 / 3600 is 0, corrected here to -1. The divisor must be positive.
std::int64_t floorDivide(std::int64_t value, std::int64_t divisor) {
    return value / divisor - (value % divisor < 0);
}

} // namespace

std::vector<std::int64_t> rowsToDrop(std::span<const ThinningRow> rows, std::int64_t now) {
    using Key = std::tuple<std::string, std::int64_t, std::int64_t>; // user, span, span number
    std::map<Key, Bucket> buckets;
    std::vector<std::pair<const ThinningRow*, Key>> bucketed;
    std::vector<std::int64_t> dropped;
    for (const auto& row : rows) {
        // A row from the future has a negative age and so passes as recent.
        const std::int64_t age = now - row.takenAt;
        if (age < keepEverySampleDays * secondsPerDay)
            continue;
        if (age >= keepDailyDays * secondsPerDay) {
            dropped.push_back(row.id);
            continue;
        }
        const std::int64_t span =
            age < keepHourlyDays * secondsPerDay ? secondsPerHour : secondsPerDay;
        // The span is part of the key because numbers coincide: 7200 is hour 2 and 172800 is day
        // 2.
        Key key{row.user, span, floorDivide(row.takenAt, span)};
        Bucket& bucket = buckets[key];
        if (beats(row, bucket.largestSpace, &ThinningRow::spaceUsed))
            bucket.largestSpace = &row;
        if (beats(row, bucket.largestFiles, &ThinningRow::filesUsed))
            bucket.largestFiles = &row;
        bucketed.emplace_back(&row, std::move(key));
    }
    // A row without figures is never a bucket's largest, so it goes.
    for (const auto& [row, key] : bucketed) {
        const Bucket& bucket = buckets.at(key);
        if (row != bucket.largestSpace && row != bucket.largestFiles)
            dropped.push_back(row->id);
    }
    return dropped;
}

} // namespace larchwell

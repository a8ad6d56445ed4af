/*
 * Keeps the samples of all users in one vector in the order they were recorded, and answers reads
 * from a filtered, sorted copy. Thinning hands the choice of rows to rowsToDrop, with each row's
 * position as its id.
 */
#include "FakeHistoryStore.h"

#include "HistoryThinning.h"

#include <algorithm>

namespace larchwell::testing {

bool FakeHistoryStore::record(const std::string& user, const HistorySample& sample) {
    if (failWrites)
        return false;
    rows.emplace_back(user, sample);
    return true;
}

std::vector<HistorySample> FakeHistoryStore::samplesSince(const std::string& user,
                                                          std::int64_t since) {
    std::vector<HistorySample> found;
    // The bound is exclusive: with since at 100, a sample taken at 100 is left out and one at 101
    // is kept.
    for (const auto& [owner, sample] : rows)
        if (owner == user && sample.takenAt > since)
            found.push_back(sample);
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.takenAt < b.takenAt; });
    return found;
}

bool FakeHistoryStore::thin(std::int64_t now) {
    // Counted before the failure check, so failed attempts count too.
    ++thinnings;
    if (failWrites)
        return false;
    std::vector<ThinningRow> thinning;
    for (std::size_t i = 0; i < rows.size(); ++i)
        thinning.push_back({static_cast<std::int64_t>(i), rows[i].first, rows[i].second.takenAt,
                            rows[i].second.space.used, rows[i].second.files.used});
    auto dropped = rowsToDrop(thinning, now);
    // Highest position first, because erasing shifts later rows down: dropping 1 and then 3 would
    // remove what was row 4.
    std::sort(dropped.rbegin(), dropped.rend());
    for (const auto id : dropped)
        rows.erase(rows.begin() + id);
    return true;
}

std::optional<std::int64_t> FakeHistoryStore::forecastNoticeSentAt() {
    return noticeSentAt;
}

bool FakeHistoryStore::setForecastNoticeSentAt(std::int64_t at) {
    if (failWrites)
        return false;
    noticeSentAt = at;
    return true;
}

bool FakeHistoryStore::erase() {
    ++erasures;
    rows.clear();
    noticeSentAt.reset();
    return true;
}

} // namespace larchwell::testing

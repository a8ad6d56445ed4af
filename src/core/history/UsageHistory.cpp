/*
 * Hands each report to the history queue, which stores it, refreshes a cached set of daily peaks
 * and posts the resulting content to the main queue. The cache and the thinning time live in a
 * Keeper that only those queued jobs touch, so it needs no lock.
 */
#include "UsageHistory.h"

#include "UsageForecast.h"

#include <cmath>

namespace larchwell {

// Jobs capture the shared keeper instead of this, so one still queued can outlive the object.
UsageHistory::UsageHistory(Environment environment)
    : env_(std::move(environment)),
      keeper_(std::make_shared<Keeper>(Keeper{env_.store, {}, {}, {}})) {}

void UsageHistory::record(const Quota& quota, std::function<void(HistoryUpdate)> shown) {
    const auto now = static_cast<std::int64_t>(std::floor(env_.clock->now()));
    if (!quota.user || quota.user->empty()) {
        env_.mainQueue->async([shown = std::move(shown), now] { shown({{}, now, {}}); });
        return;
    }
    // The sample, time and locale are fixed here, before the job waits its turn.
    env_.historyQueue->async([keeper = keeper_, mainQueue = env_.mainQueue, user = *quota.user,
                              sample = sampleOf(quota, now), now, locale = currentLocale(),
                              shown = std::move(shown)] {
        const bool recorded = keeper->store->record(user, sample);
        if (!keeper->lastThinned || now - *keeper->lastThinned >= secondsPerDay) {
            // Set before thinning, so a failed attempt also waits a day. It is not stored, so a
            // new object thins at its first record.
            keeper->lastThinned = now;
            keeper->store->thin(now);
        }
        const std::int64_t since = now - forecastWindowDays * secondsPerDay;
        auto& peaks = keeper->peaks;
        if (!peaks || keeper->peaksUser != user) {
            // Read after recording, so a stored sample is already included.
            peaks = dailyPeakSamples(keeper->store->samplesSince(user, since));
            keeper->peaksUser = user;
        } else if (recorded) {
            std::erase_if(*peaks, [since](const auto& kept) { return kept.takenAt <= since; });
            peaks->push_back(sample);
            peaks = dailyPeakSamples(*peaks);
        }
        HistoryUpdate update{historyContent(*peaks, now, locale), now, {}};
        if (update.content.forecast)
            update.forecastNoticeSentAt = keeper->store->forecastNoticeSentAt();
        mainQueue->async([shown, update = std::move(update)] { shown(update); });
    });
}

void UsageHistory::rememberForecastNotice(std::int64_t at) {
    env_.historyQueue->async(
        [keeper = keeper_, at] { keeper->store->setForecastNoticeSentAt(at); });
}

void UsageHistory::erase() {
    env_.historyQueue->async([keeper = keeper_] {
        keeper->store->erase();
        // Without this the next record for the same user would still show the deleted days.
        keeper->peaks.reset();
    });
}

} // namespace larchwell

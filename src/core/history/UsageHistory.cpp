#include "UsageHistory.h"

#include "UsageForecast.h"

#include <cmath>

namespace larchwell {

UsageHistory::UsageHistory(Environment environment)
    : env_(std::move(environment)), keeper_(std::make_shared<Keeper>(Keeper{env_.store, {}})) {}

void UsageHistory::record(const Quota& quota, std::function<void(HistoryContent)> shown) {
    if (!quota.user || quota.user->empty()) {
        env_.mainQueue->async([shown = std::move(shown)] { shown({}); });
        return;
    }
    const auto now = static_cast<std::int64_t>(std::floor(env_.clock->now()));
    env_.historyQueue->async([keeper = keeper_, mainQueue = env_.mainQueue, user = *quota.user,
                              sample = sampleOf(quota, now), now, locale = currentLocale(),
                              shown = std::move(shown)] {
        keeper->store->record(user, sample);
        if (!keeper->lastThinned || now - *keeper->lastThinned >= secondsPerDay) {
            keeper->lastThinned = now;
            keeper->store->thin(now);
        }
        const auto samples =
            keeper->store->samplesSince(user, now - forecastWindowDays * secondsPerDay);
        auto content = historyContent(samples, now, locale);
        mainQueue->async([shown, content = std::move(content)] { shown(content); });
    });
}

void UsageHistory::erase(std::function<void(bool)> done) {
    env_.historyQueue->async(
        [keeper = keeper_, mainQueue = env_.mainQueue, done = std::move(done)] {
            const bool gone = keeper->store->erase();
            mainQueue->async([done, gone] { done(gone); });
        });
}

} // namespace larchwell

#include "UsageHistory.h"

#include "UsageForecast.h"

#include <cmath>

namespace larchwell {

UsageHistory::UsageHistory(Environment environment)
    : env_(std::move(environment)), keeper_(std::make_shared<Keeper>(Keeper{env_.store, {}})) {}

void UsageHistory::record(const Quota& quota, std::function<void(HistoryUpdate)> shown) {
    const auto now = static_cast<std::int64_t>(std::floor(env_.clock->now()));
    if (!quota.user || quota.user->empty()) {
        env_.mainQueue->async([shown = std::move(shown), now] { shown({{}, now, {}}); });
        return;
    }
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
        HistoryUpdate update{historyContent(samples, now, locale), now, {}};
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
    env_.historyQueue->async([keeper = keeper_] { keeper->store->erase(); });
}

} // namespace larchwell

#pragma once
// Keeps the history of the reports the service confirmed and says what the panel shows of it.
// The store is used on the history's own queue only; the answer comes back on the main queue.

#include "Clock.h"
#include "HistoryContent.h"
#include "HistoryStore.h"
#include "Models.h"
#include "Queue.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace larchwell {

// What came of recording one report.
struct HistoryUpdate {
    HistoryContent content;      // what the panel shows
    std::int64_t recordedAt = 0; // the report's time in the history
    // When the forecast's notification was last sent, as the history remembers it; read only
    // when there is a forecast.
    std::optional<std::int64_t> forecastNoticeSentAt;
    bool operator==(const HistoryUpdate&) const = default;
};

class UsageHistory {
  public:
    struct Environment {
        std::shared_ptr<Queue> mainQueue;
        std::shared_ptr<Queue> historyQueue;
        std::shared_ptr<HistoryStore> store;
        std::shared_ptr<Clock> clock;
    };

    explicit UsageHistory(Environment environment);

    // Records `quota` under its user, thins the history at most once a day, and calls `shown`
    // on the main queue with what the panel shows. A report without a user is not recorded
    // (nobody confirmed whose it is) and shows nothing. A history that cannot be written
    // still shows what it holds.
    void record(const Quota& quota, std::function<void(HistoryUpdate)> shown);
    // Remembers across starts that the forecast's notification was sent at `at`.
    void rememberForecastNotice(std::int64_t at);
    // Deletes the history. What cannot be deleted is not reported: recording has stopped, and
    // the next save with the history off tries again.
    void erase();

  private:
    // What only the history queue touches.
    struct Keeper {
        std::shared_ptr<HistoryStore> store;
        std::optional<std::int64_t> lastThinned;
        // The daily peaks of the window for `peaksUser`, read from the store once and kept up
        // with each sample recorded: a poll then reads no rows.
        std::optional<std::vector<HistorySample>> peaks;
        std::string peaksUser;
    };

    Environment env_;
    std::shared_ptr<Keeper> keeper_;
};

} // namespace larchwell

#pragma once
// Keeps the history of the reports the service confirmed and says what the panel shows of it.
// The store is used on the history's own queue only; the answer comes back on the main queue.

#include "Clock.h"
#include "HistoryContent.h"
#include "HistoryStore.h"
#include "Models.h"
#include "Queue.h"

#include <functional>
#include <memory>

namespace larchwell {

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
    void record(const Quota& quota, std::function<void(HistoryContent)> shown);
    // Deletes the history; `done` gets on the main queue whether it is gone.
    void erase(std::function<void(bool)> done);

  private:
    // What only the history queue touches.
    struct Keeper {
        std::shared_ptr<HistoryStore> store;
        std::optional<std::int64_t> lastThinned;
    };

    Environment env_;
    std::shared_ptr<Keeper> keeper_;
};

} // namespace larchwell

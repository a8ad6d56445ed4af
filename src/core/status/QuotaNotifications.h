#pragma once
// When to tell the user through a desktop notification: the quota's status got worse, the
// service stopped accepting (or was never given) the credentials, or the forecast says a limit
// is a week away or less. Fed with every result and history update the status controller shows.

#include "Formatting.h"
#include "Notifier.h"
#include "QuotaError.h"
#include "UsageHistory.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace larchwell {

// A forecast this close is announced, at most once in this long.
inline constexpr double forecastNoticeDays = 7;
inline constexpr std::int64_t forecastNoticeInterval = 7 * secondsPerDay;

class QuotaNotifications {
  public:
    // `history` remembers across starts when the forecast was last announced; none: only
    // for as long as this object lives.
    explicit QuotaNotifications(std::shared_ptr<Notifier> notifier,
                                std::shared_ptr<UsageHistory> history = nullptr);

    // A report, or a failure shown to the user (never `cancelled`).
    void observe(const FetchResult& result);
    // What the history made of a report.
    void observeForecast(const HistoryUpdate& update);

  private:
    void observeReport(const Quota& quota);
    void observeFailure(const QuotaError& error);

    std::shared_ptr<Notifier> notifier_;
    std::shared_ptr<UsageHistory> history_;
    // The status of the last report: a report notifies when it is worse. Starts at ok, so the
    // first report notifies only when it is not.
    Status last_ = Status::ok;
    // A credentials notification was sent and no report has arrived since.
    bool credentialsNotified_ = false;
    // When this process last announced the forecast: the history hears of it only later.
    std::optional<std::int64_t> forecastNotified_;
};

// The notification for a report whose status got worse; `worst` is the report's title status.
Notification quotaNotification(const Quota& quota, Status worst, const Locale& locale);

// The notification for refused or missing credentials.
Notification credentialsNotification(const QuotaError& error);

// The notification for a forecast: when, and the chart in words (which dimension, how it grew).
Notification forecastNotification(const HistoryContent& content);

} // namespace larchwell

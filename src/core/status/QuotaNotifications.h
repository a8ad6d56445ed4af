#pragma once
// When to tell the user through a desktop notification: the quota's status got worse, or the
// service stopped accepting (or was never given) the credentials. Fed with every result the
// status controller shows.

#include "Formatting.h"
#include "Notifier.h"
#include "QuotaError.h"

#include <memory>

namespace larchwell {

class QuotaNotifications {
  public:
    explicit QuotaNotifications(std::shared_ptr<Notifier> notifier);

    // A report, or a failure shown to the user (never `cancelled`).
    void observe(const FetchResult& result);

  private:
    void observeReport(const Quota& quota);
    void observeFailure(const QuotaError& error);

    std::shared_ptr<Notifier> notifier_;
    // The status of the last report: a report notifies when it is worse. Starts at ok, so the
    // first report notifies only when it is not.
    Status last_ = Status::ok;
    // A credentials notification was sent and no report has arrived since.
    bool credentialsNotified_ = false;
};

// The notification for a report whose status got worse; `worst` is the report's title status.
Notification quotaNotification(const Quota& quota, Status worst, const Locale& locale);

// The notification for refused or missing credentials.
Notification credentialsNotification(const QuotaError& error);

} // namespace larchwell

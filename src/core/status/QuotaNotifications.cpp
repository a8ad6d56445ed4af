/*
 * Decides which fetch results and history updates become desktop notifications and sends those
 * through the notifier while the settings allow it. A report is weighed against the status of the
 * one before it, a failure against whether refused or missing credentials were already announced
 * since the last report, and a forecast against the time one was last announced. The free
 * functions at the end only build the notification from the values they are given and touch none
 * of that remembered state.
 */
#include "QuotaNotifications.h"

#include "ForecastText.h"
#include "Localization.h"
#include "Settings.h"

#include <algorithm>
#include <optional>

namespace larchwell {
namespace {

Notification::Action openPanelAction() {
    return {NotificationAction::openPanel, L("notify.action.open")};
}

} // namespace

QuotaNotifications::QuotaNotifications(std::shared_ptr<Notifier> notifier,
                                       std::shared_ptr<UsageHistory> history)
    : notifier_(std::move(notifier)), history_(std::move(history)) {}

void QuotaNotifications::observe(const FetchResult& result) {
    if (const auto* quota = std::get_if<Quota>(&result))
        observeReport(*quota);
    else
        observeFailure(std::get<QuotaError>(result));
}

void QuotaNotifications::observeReport(const Quota& quota) {
    // A report ends the run of failures, so the next refusal is announced anew, even if this
    // report itself sends nothing.
    credentialsNotified_ = false;
    const Status worst = worstStatus(quota);
    const bool worse = worst > last_;
    // Followed while switched off too, so switching on does not announce an old status.
    last_ = worst;
    if (worse && Settings::notifications())
        notifier_->notify(quotaNotification(quota, worst, currentLocale()));
}

void QuotaNotifications::observeFailure(const QuotaError& error) {
    if (error.kind != QuotaError::Kind::unauthorized &&
        error.kind != QuotaError::Kind::notConfigured)
        return;
    if (credentialsNotified_ || !Settings::notifications())
        return;
    // Set only when a notification really goes out: a refusal met while notifications are off
    // leaves it clear, and a later failure can still announce it once they are on.
    credentialsNotified_ = true;
    notifier_->notify(credentialsNotification(error));
}

void QuotaNotifications::observeForecast(const HistoryUpdate& update) {
    const auto& forecast = update.content.forecast;
    if (!forecast || forecast->days > forecastNoticeDays || !Settings::notifications())
        return;
    // The later of the stored time and this object's own time counts, so an update carrying an
    // older stored time cannot bring a second notice too early. After a notice on day 0, a
    // forecast recorded on day 6 is held back and one recorded exactly seven days later is sent,
    // because the comparison is strict.
    std::optional<std::int64_t> last = update.forecastNoticeSentAt;
    if (forecastNotified_ && (!last || *forecastNotified_ > *last))
        last = forecastNotified_;
    // A last time ahead of the clock is the clock's fault: it holds back no notice for long.
    if (last && update.recordedAt >= *last && update.recordedAt - *last < forecastNoticeInterval)
        return;
    forecastNotified_ = update.recordedAt;
    if (history_)
        history_->rememberForecastNotice(update.recordedAt);
    notifier_->notify(forecastNotification(update.content));
}

Notification quotaNotification(const Quota& quota, Status worst, const Locale& locale) {
    Notification notification;
    notification.kind = Notification::Kind::quota;
    notification.summary = label(worst);
    notification.urgency =
        worst == Status::hard ? Notification::Urgency::critical : Notification::Urgency::normal;
    notification.actions = {openPanelAction(),
                            {NotificationAction::examine, L("notify.action.examine")}};

    // The larger percentage, space first, as the title shows it.
    const std::optional<Usage> space = usagePercent(quota.space);
    const std::optional<Usage> files = usagePercent(quota.objects);
    // Files win only when strictly larger, or when space has no percentage. Space at 80 and files
    // at 92 names files; 90 and 90 names space; with neither, no body is set.
    const bool filesLarger = files && (!space || files->percent > space->percent);
    if (const std::optional<Usage>& top = filesLarger ? files : space)
        notification.body = L("notify.body", L(filesLarger ? "gauge.files" : "gauge.space"),
                              formatPercent(top->percent, locale),
                              L(top->ofHard ? "usage.of_hard" : "usage.of_nagging"));
    return notification;
}

Notification credentialsNotification(const QuotaError& error) {
    Notification notification;
    notification.kind = Notification::Kind::credentials;
    notification.summary = L("notify.credentials");
    notification.body = error.description();
    notification.actions = {openPanelAction(),
                            {NotificationAction::openPreferences, L("notify.action.preferences")}};
    return notification;
}

Notification forecastNotification(const HistoryContent& content) {
    Notification notification;
    notification.kind = Notification::Kind::forecast;
    // Forecast and chart are tested separately, so content that has one without the other still
    // gives a notification with the part it has.
    if (content.forecast)
        notification.summary = forecastNotice(*content.forecast);
    if (content.chart)
        notification.body = content.chart->accessibleText;
    notification.actions = {openPanelAction()};
    return notification;
}

} // namespace larchwell

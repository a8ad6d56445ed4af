#include "QuotaNotifications.h"

#include "FakeNotifier.h"
#include "FakeUserDefaults.h"
#include "Localization.h"
#include "SampleReports.h"
#include "ScopedSettingsStore.h"
#include "Settings.h"

#include <gtest/gtest.h>

namespace larchwell {
namespace {

using namespace larchwell::testing;
using Kind = QuotaError::Kind;
using Urgency = Notification::Urgency;

// A report whose space dimension has `status` at `used` of soft 100, hard 200; files ok.
Quota report(Status status, double used = 50) {
    Quota quota;
    quota.space = dimension(used, 100, 200, status);
    quota.objects = Dimension{10, 100, 200, "ok"};
    return quota;
}

class QuotaNotificationsTest : public ::testing::Test {
  protected:
    // Feeds the statuses in order; the statuses of the notifications shown on the way.
    std::vector<std::string> summariesFor(std::initializer_list<Status> statuses) {
        const std::size_t before = notifier->shown.size();
        for (const Status status : statuses)
            notifications.observe(report(status));
        std::vector<std::string> summaries;
        for (std::size_t i = before; i < notifier->shown.size(); ++i)
            summaries.push_back(notifier->shown[i].summary);
        return summaries;
    }

    std::shared_ptr<FakeUserDefaults> defaults = std::make_shared<FakeUserDefaults>();
    ScopedSettingsStore settings{defaults};
    std::shared_ptr<RecordingNotifier> notifier = std::make_shared<RecordingNotifier>();
    QuotaNotifications notifications{notifier};
};

TEST_F(QuotaNotificationsTest, EachWorseningNotifiesOnceAndAnImprovementRearms) {
    using enum Status;
    const struct {
        std::initializer_list<Status> statuses;
        std::vector<Status> notified;
    } cases[] = {
        {{ok, ok}, {}},                       // a first report that is ok says nothing
        {{soft}, {soft}},                     // a first report that is not ok does
        {{ok, soft, soft, soft}, {soft}},     // same status, no repeat
        {{ok, soft, ok, hard}, {soft, hard}}, // better, then worse again
        {{approachSoft, soft, approachHard, hard}, {approachSoft, soft, approachHard, hard}},
        {{hard, approachHard, hard}, {hard, hard}},           // a small improvement rearms too
        {{approachHard, soft, approachSoft}, {approachHard}}, // only getting better: nothing
    };
    for (const auto& c : cases) {
        QuotaNotifications fresh(notifier);
        notifier->shown.clear();
        for (const Status status : c.statuses)
            fresh.observe(report(status));
        std::vector<std::string> expected;
        for (const Status status : c.notified)
            expected.push_back(label(status));
        std::vector<std::string> summaries;
        for (const Notification& shown : notifier->shown)
            summaries.push_back(shown.summary);
        EXPECT_EQ(summaries, expected)
            << "after " << c.statuses.size() << " reports, first " << rawValue(*c.statuses.begin());
    }
}

TEST_F(QuotaNotificationsTest, TheTitlesStatusCountsNotTheReportsOwn) {
    Quota quota = report(Status::ok);
    quota.status = "hard"; // the report's overall status is not read
    quota.objects->status = "approach_hard";
    notifications.observe(quota);
    ASSERT_EQ(notifier->shown.size(), 1u);
    EXPECT_EQ(notifier->shown[0].summary, label(Status::approachHard));
}

TEST_F(QuotaNotificationsTest, NamesTheLargerUsageAndOpensThePanel) {
    const Locale en{"en_US"};
    Quota quota = report(Status::soft, 150);                  // space 75 % of the hard limit
    quota.objects = Dimension{90, 100, 200, "approach_soft"}; // files 90 % of the soft limit
    Notification shown = quotaNotification(quota, Status::soft, en);
    EXPECT_EQ(shown.kind, Notification::Kind::quota);
    EXPECT_EQ(shown.summary, label(Status::soft));
    EXPECT_EQ(shown.body,
              L("notify.body", L("gauge.files"), formatPercent(90, en), L("usage.of_nagging")));
    EXPECT_EQ(shown.urgency, Urgency::normal);
    EXPECT_EQ(shown.actions, (std::vector<Notification::Action>{
                                 {NotificationAction::openPanel, L("notify.action.open")},
                                 {NotificationAction::examine, L("notify.action.examine")}}));

    // Space wins a tie; the percentage follows the locale's digits and spacing.
    quota.objects = Dimension{150, 100, 200, "soft"};
    const Locale de{"de_DE"};
    shown = quotaNotification(quota, Status::hard, de);
    EXPECT_EQ(shown.body,
              L("notify.body", L("gauge.space"), formatPercent(75, de), L("usage.of_hard")));
    EXPECT_NE(shown.body.find(formatPercent(75, de)), std::string::npos);
    EXPECT_EQ(shown.urgency, Urgency::critical);

    // No usable figures: the status alone.
    Quota bare;
    bare.space = Dimension{std::nullopt, std::nullopt, std::nullopt, "soft"};
    EXPECT_EQ(quotaNotification(bare, Status::soft, en).body, "");
}

TEST_F(QuotaNotificationsTest, UrgencyIsCriticalOnlyAtTheHardLimit) {
    for (const Status status :
         {Status::approachSoft, Status::soft, Status::approachHard, Status::hard}) {
        QuotaNotifications fresh(notifier);
        notifier->shown.clear();
        fresh.observe(report(status));
        ASSERT_EQ(notifier->shown.size(), 1u);
        EXPECT_EQ(notifier->shown[0].urgency,
                  status == Status::hard ? Urgency::critical : Urgency::normal)
            << rawValue(status);
    }
}

TEST_F(QuotaNotificationsTest, CredentialTroubleNotifiesOnceUntilAReport) {
    notifications.observe(QuotaError::of(Kind::unauthorized));
    notifications.observe(QuotaError::of(Kind::unauthorized));
    notifications.observe(QuotaError::of(Kind::notConfigured));
    ASSERT_EQ(notifier->shown.size(), 1u);
    const Notification& shown = notifier->shown[0];
    EXPECT_EQ(shown.kind, Notification::Kind::credentials);
    EXPECT_EQ(shown.summary, L("notify.credentials"));
    EXPECT_EQ(shown.body, QuotaError::of(Kind::unauthorized).description());
    EXPECT_EQ(shown.urgency, Urgency::normal);
    EXPECT_EQ(shown.actions,
              (std::vector<Notification::Action>{
                  {NotificationAction::openPanel, L("notify.action.open")},
                  {NotificationAction::openPreferences, L("notify.action.preferences")}}));

    notifications.observe(report(Status::ok));
    EXPECT_EQ(notifier->shown.size(), 1u) << "an ok report is not announced";
    notifications.observe(QuotaError::of(Kind::notConfigured));
    ASSERT_EQ(notifier->shown.size(), 2u);
    EXPECT_EQ(notifier->shown[1].body, QuotaError::of(Kind::notConfigured).description());
}

TEST_F(QuotaNotificationsTest, OtherFailuresNeitherNotifyNorForgetTheStatus) {
    EXPECT_EQ(summariesFor({Status::soft}).size(), 1u);
    for (const QuotaError& error :
         {QuotaError::http(503), QuotaError::network("down"), QuotaError::of(Kind::keychainDenied),
          QuotaError::of(Kind::emptyResponse)})
        notifications.observe(error);
    EXPECT_TRUE(summariesFor({Status::soft}).empty()) << "the same status after an error";
    EXPECT_EQ(notifier->shown.size(), 1u);
}

TEST_F(QuotaNotificationsTest, SwitchedOffShowsNothingNowOrLater) {
    ASSERT_TRUE(Settings::setNotifications(false));
    notifications.observe(report(Status::soft));
    notifications.observe(QuotaError::of(Kind::unauthorized));
    EXPECT_TRUE(notifier->shown.empty());

    ASSERT_TRUE(Settings::setNotifications(true));
    EXPECT_TRUE(summariesFor({Status::soft}).empty()) << "soft was already the status";
    EXPECT_EQ(summariesFor({Status::hard}), std::vector<std::string>{label(Status::hard)});
    notifications.observe(QuotaError::of(Kind::unauthorized));
    EXPECT_EQ(notifier->shown.size(), 2u);
}

} // namespace
} // namespace larchwell

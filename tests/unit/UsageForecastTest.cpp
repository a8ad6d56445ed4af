#include "UsageForecast.h"

#include "ForecastText.h"
#include "Localization.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace larchwell {
namespace {

constexpr std::int64_t GiB = 1024LL * 1024 * 1024;
constexpr std::int64_t now = 1'750'000'000; // mid-morning, UTC

// One space sample at noon of each of the last `days` days (the last one today), with the
// figure `used(day)` (0 is the oldest day) and the limits `limits(day)`.
struct Limits {
    std::optional<std::int64_t> soft, hard;
};
std::vector<HistorySample> dailySpace(int days, const std::function<double(int)>& used,
                                      const std::function<Limits(int)>& limits) {
    std::vector<HistorySample> samples;
    const std::int64_t today = now / secondsPerDay * secondsPerDay;
    for (int day = 0; day < days; ++day) {
        HistorySample sample;
        sample.takenAt = today - (days - 1 - day) * secondsPerDay + 6 * secondsPerHour;
        if (sample.takenAt > now)
            sample.takenAt = now - 60;
        const Limits l = limits(day);
        sample.space = {static_cast<std::int64_t>(used(day)), l.soft, l.hard};
        samples.push_back(sample);
    }
    return samples;
}

Limits fixedLimits(int) {
    return {100 * GiB, 120 * GiB};
}

struct ForecastCase {
    const char* name;
    std::vector<HistorySample> samples;
    std::optional<ForecastLimit> limit; // none: no forecast
    double minimumDays = 0, maximumDays = 0;
};

void PrintTo(const ForecastCase& c, std::ostream* out) {
    *out << c.name;
}

// A fixed, uneven wobble of ±0.6 GiB, so the noisy cases never depend on a random generator.
double wobble(int day) {
    return 0.6 * GiB * std::sin(day * 2.3);
}

class UsageForecastCases : public testing::TestWithParam<ForecastCase> {};

TEST_P(UsageForecastCases, ForecastOfTheDailyPeaks) {
    const auto& c = GetParam();
    const auto forecast = forecastUsage(c.samples, now);
    if (!c.limit) {
        EXPECT_FALSE(forecast) << forecast->days;
        return;
    }
    ASSERT_TRUE(forecast);
    EXPECT_EQ(forecast->dimension, HistoryDimension::space);
    EXPECT_EQ(forecast->limit, *c.limit);
    EXPECT_GE(forecast->days, c.minimumDays);
    EXPECT_LE(forecast->days, c.maximumDays);
}

INSTANTIATE_TEST_SUITE_P(
    Table, UsageForecastCases,
    testing::Values(
        // 1 GiB a day, 70 GiB now, soft at 100: thirty days away (less the hours since noon).
        ForecastCase{"steady_growth",
                     dailySpace(
                         30, [](int d) { return 41.0 * GiB + d * GiB; }, fixedLimits),
                     ForecastLimit::soft, 29, 31},
        ForecastCase{"noisy_growth",
                     dailySpace(
                         30, [](int d) { return 41.0 * GiB + d * GiB + wobble(d); }, fixedLimits),
                     ForecastLimit::soft, 27, 33},
        // Wobble without a trend fits no line.
        ForecastCase{"noise_alone",
                     dailySpace(
                         30, [](int d) { return 60.0 * GiB + 8 * wobble(d); }, fixedLimits),
                     std::nullopt},
        ForecastCase{"flat",
                     dailySpace(
                         30, [](int) { return 60.0 * GiB; }, fixedLimits),
                     std::nullopt},
        ForecastCase{"shrinking",
                     dailySpace(
                         30, [](int d) { return 90.0 * GiB - d * 0.5 * GiB; }, fixedLimits),
                     std::nullopt},
        // Growing, but the soft limit lies 140 days ahead.
        ForecastCase{"too_far",
                     dailySpace(
                         30, [](int d) { return 20.0 * GiB + d * 0.5 * GiB; }, fixedLimits),
                     std::nullopt},
        ForecastCase{"too_few_days",
                     dailySpace(
                         6, [](int d) { return 80.0 * GiB + d * GiB; }, fixedLimits),
                     std::nullopt},
        ForecastCase{"seven_days_suffice",
                     dailySpace(
                         7, [](int d) { return 80.0 * GiB + d * GiB; }, fixedLimits),
                     ForecastLimit::soft, 13, 15},
        // Past the soft limit the hard one is next: 110 GiB now, 2 GiB a day, 120 GiB hard.
        ForecastCase{"already_past_soft",
                     dailySpace(
                         20, [](int d) { return 72.0 * GiB + d * 2 * GiB; }, fixedLimits),
                     ForecastLimit::hard, 4, 6},
        ForecastCase{"past_both_limits",
                     dailySpace(
                         20, [](int d) { return 130.0 * GiB + d * GiB; }, fixedLimits),
                     std::nullopt},
        // The limits were raised eight days ago: the fast growth before says nothing now, and
        // the eight days since (0.5 GiB a day from 60 GiB, soft 200) put it far away.
        ForecastCase{
            "jump_in_limits",
            dailySpace(
                30,
                [](int d) {
                    return d < 22 ? 40.0 * GiB + d * GiB : 60.0 * GiB + (d - 22) * 0.5 * GiB;
                },
                [](int d) {
                    return d < 22 ? Limits{100 * GiB, 120 * GiB} : Limits{200 * GiB, 240 * GiB};
                }),
            std::nullopt},
        // The same change five days ago leaves too few days to say anything.
        ForecastCase{
            "jump_in_limits_recently",
            dailySpace(
                30, [](int d) { return 40.0 * GiB + d * 2 * GiB; },
                [](int d) {
                    return d < 25 ? Limits{200 * GiB, 240 * GiB} : Limits{100 * GiB, 120 * GiB};
                }),
            std::nullopt},
        // A big delete ten days ago: 48 GiB now, 2 GiB a day, soft 100 is 26 days away; the
        // slow weeks before the delete would have said more than 90.
        ForecastCase{"big_delete",
                     dailySpace(
                         30,
                         [](int d) {
                             return d < 20 ? 60.0 * GiB + d * 0.1 * GiB
                                           : 30.0 * GiB + (d - 20) * 2 * GiB;
                         },
                         fixedLimits),
                     ForecastLimit::soft, 25, 27},
        // Samples older than 30 days do not count: these are all 31 days old or more.
        ForecastCase{"outside_the_window",
                     [] {
                         auto samples = dailySpace(
                             40, [](int d) { return 40.0 * GiB + d * GiB; }, fixedLimits);
                         samples.resize(9);
                         return samples;
                     }(),
                     std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UsageForecast, DailyPeakIsTheLargestSampleOfTheDay) {
    const std::int64_t day = now / secondsPerDay * secondsPerDay;
    std::vector<HistorySample> samples = {
        {day + 100, {5, 10, 20}, {}},
        {day + 200, {9, 10, 20}, {}},
        {day + 300, {7, 10, 20}, {}},
        {day - 100, {3, 10, 20}, {}}, // the day before
    };
    const auto peaks = dailyPeaks(samples, HistoryDimension::space, 0);
    ASSERT_EQ(peaks.size(), 2u);
    EXPECT_EQ(peaks[0], (DailyPeak{day - 100, 3, 10, 20}));
    EXPECT_EQ(peaks[1], (DailyPeak{day + 200, 9, 10, 20}));
    EXPECT_TRUE(dailyPeaks(samples, HistoryDimension::files, 0).empty());
}

// The peak samples hold every day's peak of both dimensions, and nothing that could replace
// one, so the peaks (and the forecast from them) are those of all the samples.
TEST(UsageForecast, ThePeakSamplesKeepEveryDaysPeaks) {
    std::vector<HistorySample> samples;
    for (std::int64_t hour = 24 * 20; hour > 0; --hour) {
        const std::int64_t used = 40 * GiB + (24 * 20 - hour) * 50'000'000 + (hour % 7) * GiB;
        samples.push_back({now - hour * secondsPerHour,
                           {used, 50 * GiB, 60 * GiB},
                           {1000 + (hour * 37) % 500, 2000, 3000}});
    }
    const auto peaks = dailyPeakSamples(samples);
    EXPECT_LE(peaks.size(), 2u * 21);
    EXPECT_TRUE(std::is_sorted(peaks.begin(), peaks.end(),
                               [](const auto& a, const auto& b) { return a.takenAt < b.takenAt; }));
    for (const HistoryDimension dimension : {HistoryDimension::space, HistoryDimension::files})
        EXPECT_EQ(dailyPeaks(peaks, dimension, 0), dailyPeaks(samples, dimension, 0));
    EXPECT_EQ(forecastUsage(peaks, now), forecastUsage(samples, now));
}

TEST(UsageForecast, TheSoonerDimensionIsForecast) {
    auto samples = dailySpace(
        30, [](int d) { return 41.0 * GiB + d * GiB; }, fixedLimits);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i].files = {static_cast<std::int64_t>(600 + 10 * i), 1000, 1200};
    const auto forecast = forecastUsage(samples, now);
    ASSERT_TRUE(forecast);
    EXPECT_EQ(forecast->dimension, HistoryDimension::files);
    EXPECT_EQ(forecast->limit, ForecastLimit::soft);
    EXPECT_NEAR(forecast->days, 11, 1);
}

struct WordingCase {
    double days;
    ForecastWording wording;
};

TEST(ForecastText, RoundsToDaysWeeksOrMonths) {
    const WordingCase cases[] = {
        {0.2, {ForecastWording::Unit::days, 1}},    {1.4, {ForecastWording::Unit::days, 1}},
        {12.4, {ForecastWording::Unit::days, 12}},  {13.4, {ForecastWording::Unit::days, 13}},
        {13.6, {ForecastWording::Unit::weeks, 2}},  {24, {ForecastWording::Unit::weeks, 3}},
        {59.9, {ForecastWording::Unit::weeks, 9}},  {60, {ForecastWording::Unit::months, 2}},
        {89.9, {ForecastWording::Unit::months, 3}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wordingOf(c.days), c.wording) << c.days;
}

TEST(ForecastText, LineNamesTheLimitAndTheRoundedTime) {
    EXPECT_EQ(forecastLine({HistoryDimension::space, ForecastLimit::soft, 12.2}),
              LPlural("forecast.soft.days", 12));
    EXPECT_EQ(forecastLine({HistoryDimension::files, ForecastLimit::hard, 1}),
              LPlural("forecast.hard.days", 1));
    EXPECT_EQ(forecastLine({HistoryDimension::space, ForecastLimit::soft, 30}),
              LPlural("forecast.soft.weeks", 4));
    EXPECT_EQ(forecastLine({HistoryDimension::space, ForecastLimit::hard, 75}),
              LPlural("forecast.hard.months", 3));
    EXPECT_EQ(forecastNotice({HistoryDimension::space, ForecastLimit::soft, 3.2}),
              LPlural("notify.forecast.soft.days", 3));
}

} // namespace
} // namespace larchwell

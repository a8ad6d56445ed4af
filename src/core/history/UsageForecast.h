#pragma once
// When, at the rate of the last weeks, a dimension reaches its next limit: a least-squares line
// through the largest figure of each day, trusted only when usage grows and the line fits.

#include "HistorySample.h"

#include <optional>
#include <span>
#include <vector>

namespace larchwell {

enum class ForecastLimit { soft, hard };

struct Forecast {
    HistoryDimension dimension = HistoryDimension::space;
    ForecastLimit limit = ForecastLimit::soft;
    double days = 0; // from now until the limit is reached
    bool operator==(const Forecast&) const = default;
};

// The largest sample of one day.
struct DailyPeak {
    std::int64_t takenAt = 0;
    std::int64_t used = 0;
    std::optional<std::int64_t> soft, hard;
    bool operator==(const DailyPeak&) const = default;
};

inline constexpr std::int64_t forecastWindowDays = 30;
inline constexpr std::size_t forecastMinimumDays = 7;
inline constexpr double forecastMinimumFit = 0.5; // R²
inline constexpr double forecastHorizonDays = 90;

// The largest figure of each UTC day with one, oldest first, among the samples taken after
// `since`.
std::vector<DailyPeak> dailyPeaks(std::span<const HistorySample> samples,
                                  HistoryDimension dimension, std::int64_t since);

// The samples that are a day's peak of either dimension, oldest first: all the forecast and
// the chart read of a day, so that a month of samples kept between polls is a few dozen.
std::vector<HistorySample> dailyPeakSamples(std::span<const HistorySample> samples);

// The peaks from the last jump on: a change of either limit, or a fall of more than a tenth
// (a big delete), starts the quota afresh, and the days before it say nothing of the rate now.
std::span<const DailyPeak> sinceLastJump(std::span<const DailyPeak> peaks);

// The forecast of one dimension from the samples of the last 30 days (in any order), or none:
// fewer than 7 days with figures since the last jump, usage not growing, a line that fits
// worse than R² 0.5, no limit ahead (the soft one, or the hard one once the soft is reached),
// or one further than 90 days away.
std::optional<Forecast> forecastDimension(std::span<const HistorySample> samples,
                                          HistoryDimension dimension, std::int64_t now);

// The sooner of the two dimensions' forecasts.
std::optional<Forecast> forecastUsage(std::span<const HistorySample> samples, std::int64_t now);

} // namespace larchwell

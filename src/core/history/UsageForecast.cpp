/*
 * Turns usage samples into a forecast of when a quota limit is reached. For each dimension,
 * forecastDimension reduces the samples to daily peaks, cuts them at the last jump, fits a line
 * through the rest and divides the distance to the next limit by its slope; forecastUsage then
 * picks between the two results. Every stage may answer none, which ends that dimension's
 * forecast. The functions share no state, and the caller passes in the current time.
 */
#include "UsageForecast.h"

#include <algorithm>
#include <limits>
#include <map>

namespace larchwell {
namespace {

// A limit counts only when positive, as for the gauges.
std::optional<std::int64_t> counting(const std::optional<std::int64_t>& limit) {
    // Zero or negative becomes none, so a change from no limit to 0 is no jump.
    return limit && *limit > 0 ? limit : std::nullopt;
}

bool isJump(const DailyPeak& before, const DailyPeak& after) {
    if (counting(before.soft) != counting(after.soft) ||
        counting(before.hard) != counting(after.hard))
        return true;
    // From 100, a fall to 89 is a jump and a fall to 90 is not.
    return static_cast<double>(after.used) < 0.9 * static_cast<double>(before.used);
}

struct Line {
    double slope = 0; // per day
    double fit = 0;   // R²
};

// Least squares of used over days; none when every figure is the same.
std::optional<Line> fitLine(std::span<const DailyPeak> peaks, std::int64_t now) {
    const double n = static_cast<double>(peaks.size());
    double meanX = 0, meanY = 0;
    for (const auto& peak : peaks) {
        // Days are counted from now, so past samples have a negative x; this shift does not affect
        // the slope.
        meanX += static_cast<double>(peak.takenAt - now) / secondsPerDay;
        meanY += static_cast<double>(peak.used);
    }
    meanX /= n;
    meanY /= n;
    double sxx = 0, sxy = 0, syy = 0;
    for (const auto& peak : peaks) {
        const double dx = static_cast<double>(peak.takenAt - now) / secondsPerDay - meanX;
        const double dy = static_cast<double>(peak.used) - meanY;
        sxx += dx * dx;
        sxy += dx * dy;
        syy += dy * dy;
    }
    // Both are divisors below. sxx is 0 for a single peak, and for an empty span too, where the
    // NaN means are never used.
    if (sxx <= 0 || syy <= 0)
        return std::nullopt;
    const double slope = sxy / sxx;
    // For a least-squares line the explained share of the variance is r².
    return Line{slope, (sxy * sxy) / (sxx * syy)};
}

} // namespace

std::vector<DailyPeak> dailyPeaks(std::span<const HistorySample> samples,
                                  HistoryDimension dimension, std::int64_t since) {
    std::map<std::int64_t, DailyPeak> byDay;
    for (const auto& sample : samples) {
        const DimensionReading& reading = sample.of(dimension);
        if (sample.takenAt <= since || !reading.used)
            continue;
        const DailyPeak peak{sample.takenAt, *reading.used, reading.soft, reading.hard};
        // Floor division, so a day before 1970 is a day too.
        const std::int64_t day =
            sample.takenAt / secondsPerDay - (sample.takenAt % secondsPerDay < 0);
        // emplace leaves an existing entry alone, so a later sample of the day must win
        // explicitly. On equal usage the newer one does, bringing its own time and limits.
        auto [found, inserted] = byDay.emplace(day, peak);
        if (!inserted && (peak.used > found->second.used || (peak.used == found->second.used &&
                                                             peak.takenAt > found->second.takenAt)))
            found->second = peak;
    }
    std::vector<DailyPeak> peaks;
    peaks.reserve(byDay.size());
    // The map is ordered by day, so the peaks come out oldest first whatever the order of the
    // samples.
    for (const auto& [day, peak] : byDay)
        peaks.push_back(peak);
    return peaks;
}

std::vector<HistorySample> dailyPeakSamples(std::span<const HistorySample> samples) {
    std::vector<HistorySample> kept;
    for (const HistoryDimension dimension : {HistoryDimension::space, HistoryDimension::files})
        for (const DailyPeak& peak :
             dailyPeaks(samples, dimension, std::numeric_limits<std::int64_t>::min()))
            for (const HistorySample& sample : samples)
                if (sample.takenAt == peak.takenAt && sample.of(dimension).used == peak.used &&
                    std::find(kept.begin(), kept.end(), sample) == kept.end()) {
                    // A DailyPeak does not hold its sample, so time and figure find it again. A
                    // sample that is the peak of both dimensions is kept once.
                    kept.push_back(sample);
                    break;
                }
    std::stable_sort(kept.begin(), kept.end(),
                     [](const auto& a, const auto& b) { return a.takenAt < b.takenAt; });
    return kept;
}

std::span<const DailyPeak> sinceLastJump(std::span<const DailyPeak> peaks) {
    // The day after the jump's fall opens the window: 100, 120, 50, 60 leaves 50, 60. An empty
    // input gives an empty span.
    std::size_t start = 0;
    for (std::size_t i = 1; i < peaks.size(); ++i)
        if (isJump(peaks[i - 1], peaks[i]))
            start = i;
    return peaks.subspan(start);
}

std::optional<Forecast> forecastDimension(std::span<const HistorySample> samples,
                                          HistoryDimension dimension, std::int64_t now) {
    const auto peaks = dailyPeaks(samples, dimension, now - forecastWindowDays * secondsPerDay);
    // This is a view into peaks, which must outlive it.
    const auto window = sinceLastJump(peaks);
    // Also guarantees that window.back() below has an element.
    if (window.size() < forecastMinimumDays)
        return std::nullopt;
    const auto line = fitLine(window, now);
    // A positive slope is also what makes the division below valid.
    if (!line || line->slope <= 0 || line->fit < forecastMinimumFit)
        return std::nullopt;

    // The next limit not yet reached, counted from the latest figure: the rate is the line's,
    // the starting point what the service said last.
    const DailyPeak& latest = window.back();
    const auto soft = counting(latest.soft);
    const auto hard = counting(latest.hard);
    ForecastLimit limit;
    std::int64_t target;
    // With 95 used, soft 90 and hard 100, the soft limit is passed and the hard one becomes the
    // target.
    if (soft && latest.used < *soft) {
        limit = ForecastLimit::soft;
        target = *soft;
    } else if (hard && latest.used < *hard) {
        limit = ForecastLimit::hard;
        target = *hard;
    } else {
        return std::nullopt;
    }
    // The time since the latest peak is taken off: 20 units to go at 2 a day is 10 days, or 9.5 if
    // the peak is half a day old.
    const double days = static_cast<double>(target - latest.used) / line->slope -
                        static_cast<double>(now - latest.takenAt) / secondsPerDay;
    if (days > forecastHorizonDays)
        return std::nullopt;
    // Negative when the line would have crossed the limit since the latest peak; reported as 0.
    return Forecast{dimension, limit, std::max(days, 0.0)};
}

std::optional<Forecast> forecastUsage(std::span<const HistorySample> samples, std::int64_t now) {
    const auto space = forecastDimension(samples, HistoryDimension::space, now);
    const auto files = forecastDimension(samples, HistoryDimension::files, now);
    // On a tie space wins.
    if (space && files)
        return files->days < space->days ? files : space;
    return space ? space : files;
}

} // namespace larchwell

/*
 * Builds the forecast line and the chart from one set of samples. The forecast is made first, and
 * its dimension then selects the daily peaks, the limits and the unit of the accessible text, so
 * line and chart speak of the same figures.
 */
#include "HistoryContent.h"

#include "ForecastText.h"
#include "Localization.h"
#include "UsageForecast.h"

namespace larchwell {
namespace {

std::string amount(HistoryDimension dimension, double value, const Locale& locale) {
    return dimension == HistoryDimension::space ? formatBytes(value, locale)
                                                : formatCount(value, locale);
}

// A limit of zero or less is treated like a missing one, so the chart gets no value for it.
std::optional<double> positive(const std::optional<std::int64_t>& limit) {
    if (!limit || *limit <= 0)
        return std::nullopt;
    return static_cast<double>(*limit);
}

} // namespace

HistoryContent historyContent(std::span<const HistorySample> samples, std::int64_t now,
                              const Locale& locale) {
    const auto forecast = forecastUsage(samples, now);
    if (!forecast)
        return {};
    HistoryChart chart;
    chart.dimension = forecast->dimension;
    chart.from = now - forecastWindowDays * secondsPerDay;
    chart.to = now;
    // The chart shows the whole month, the jump before the forecast's window included.
    const auto peaks = dailyPeaks(samples, forecast->dimension, chart.from);
    for (const auto& peak : peaks)
        chart.points.push_back({peak.takenAt, static_cast<double>(peak.used)});
    // back and front need at least one peak, so this relies on dailyPeaks finding one whenever
    // there is a forecast. The limits are those of the last peak; earlier, different limits do not
    // show.
    chart.soft = positive(peaks.back().soft);
    chart.hard = positive(peaks.back().hard);
    chart.accessibleText = L(forecast->dimension == HistoryDimension::space ? "history.chart.space"
                                                                            : "history.chart.files",
                             amount(forecast->dimension, chart.points.front().used, locale),
                             amount(forecast->dimension, chart.points.back().used, locale));
    return {forecast, forecastLine(*forecast), std::move(chart)};
}

} // namespace larchwell

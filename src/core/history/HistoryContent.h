#pragma once
// What the panel shows of the history under the gauges: the forecast line and a chart of the
// last 30 days of the dimension the forecast speaks of. Without a forecast, nothing.

#include "Formatting.h"
#include "HistorySample.h"
#include "UsageForecast.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace larchwell {

struct HistoryChart {
    struct Point {
        std::int64_t takenAt = 0;
        double used = 0;
        bool operator==(const Point&) const = default;
    };
    HistoryDimension dimension = HistoryDimension::space;
    std::vector<Point> points; // each day's peak, oldest first
    std::optional<double> soft, hard;
    std::int64_t from = 0, to = 0; // the span drawn
    std::string accessibleText;    // "Space, last 30 days: 12 GiB to 42 GiB"
    bool operator==(const HistoryChart&) const = default;
};

struct HistoryContent {
    std::optional<Forecast> forecast; // what the line says
    std::string forecastLine;         // empty: no line
    std::optional<HistoryChart> chart;
    bool operator==(const HistoryContent&) const = default;
};

// From the samples of one user of the last 30 days, at `now`.
HistoryContent historyContent(std::span<const HistorySample> samples, std::int64_t now,
                              const Locale& locale);

} // namespace larchwell

#pragma once
// The quota as the running instance tells other programs (its bus properties and what
// `--status` prints): the figures of the result the tray item shows, or that none is shown.

#include "Formatting.h"
#include "Models.h"
#include "QuotaError.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace larchwell {

// A figure or a time that is not known.
inline constexpr std::int64_t absentFigure = -1;
// The status after a failed fetch; a report's statuses are the service's raw values.
inline constexpr std::string_view errorStatus = "error";

struct QuotaSummary {
    // The report's worst status ("ok" ... "hard"), errorStatus, or empty while nothing is shown.
    std::string status;
    std::string user;
    double percent = absentFigure; // the larger of the two percentages
    std::int64_t spaceUsed = absentFigure, spaceSoft = absentFigure, spaceHard = absentFigure;
    std::int64_t filesUsed = absentFigure, filesSoft = absentFigure, filesHard = absentFigure;
    std::string description; // the tray item's tooltip
    std::string error;
    bool mounted = false;
    std::int64_t reportTime = 0; // Unix seconds when the report shown arrived; 0 for none
    bool operator==(const QuotaSummary&) const = default;
};

// A share is mounted and nothing has been fetched yet.
QuotaSummary startedSummary();
// A report shown, received at `receivedAt` (Unix seconds).
QuotaSummary reportSummary(const Quota& quota, const Locale& locale, double receivedAt);
// A failure shown (never `cancelled`): the figures are cleared, as in the panel.
QuotaSummary failureSummary(const QuotaError& error);
// Either of the two, for a result shown.
QuotaSummary resultSummary(const FetchResult& result, const Locale& locale, double receivedAt);

} // namespace larchwell

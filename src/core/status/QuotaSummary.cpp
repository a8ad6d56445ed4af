/*
 * Flattens a report, a failure or the state before any result into plain fields for other
 * programs. Each function starts from a default summary, whose figures read as absent, and fills
 * in what its case knows. The description comes from the same functions that word the status
 * item's tooltip, so both say the same.
 */
#include "QuotaSummary.h"

#include "PanelContent.h"

#include <cmath>
#include <limits>

namespace larchwell {
namespace {

// Bytes and counts as whole numbers; a negative figure from the service reads as 0, so that
// -1 keeps meaning "absent".
std::int64_t figure(const std::optional<double>& value) {
    // NaN is caught first because it fails both comparisons below and would reach the rounding,
    // which has no meaningful result for it.
    if (!value || std::isnan(*value))
        return absentFigure;
    if (*value <= 0)
        return 0;
    // 2^63 is the first double that no longer fits.
    if (*value >= 9223372036854775808.0)
        return std::numeric_limits<std::int64_t>::max();
    return std::llround(*value);
}

} // namespace

QuotaSummary startedSummary() {
    QuotaSummary summary;
    summary.description = initialContent().statusDescription;
    summary.mounted = true;
    return summary;
}

QuotaSummary reportSummary(const Quota& quota, const Locale& locale, double receivedAt) {
    // A missing dimension is read through this empty one, so its figures come out absent. It is a
    // named local because the references below may refer to it until the function returns.
    const Dimension none;
    const Dimension& space = quota.space ? *quota.space : none;
    const Dimension& files = quota.objects ? *quota.objects : none;

    QuotaSummary summary;
    summary.status = rawValue(worstStatus(quota));
    summary.user = quota.user.value_or("");
    summary.percent = topPercent(quota).value_or(absentFigure);
    summary.spaceUsed = figure(space.used);
    summary.spaceSoft = figure(space.soft);
    summary.spaceHard = figure(space.quota);
    summary.filesUsed = figure(files.used);
    summary.filesSoft = figure(files.soft);
    summary.filesHard = figure(files.quota);
    summary.description = reportDescription(quota, locale);
    summary.mounted = true;
    // Rounded down, so an arrival at 100.9 is told as 100 and never as a second still to come.
    summary.reportTime = std::int64_t(std::floor(receivedAt));
    return summary;
}

QuotaSummary failureSummary(const QuotaError& error) {
    QuotaSummary summary;
    summary.status = errorStatus;
    summary.description = failureDescription(error);
    summary.error = error.description();
    summary.mounted = true;
    return summary;
}

QuotaSummary resultSummary(const FetchResult& result, const Locale& locale, double receivedAt) {
    if (const auto* quota = std::get_if<Quota>(&result))
        return reportSummary(*quota, locale, receivedAt);
    return failureSummary(std::get<QuotaError>(result));
}

} // namespace larchwell

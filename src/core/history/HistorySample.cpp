#include "HistorySample.h"

#include <cmath>

namespace larchwell {
namespace {

std::optional<std::int64_t> wholeNumber(const std::optional<double>& value) {
    // 2^63 is exact as a double; anything at or beyond it does not fit.
    constexpr double bound = 9223372036854775808.0;
    if (!value || !std::isfinite(*value) || std::fabs(*value) >= bound)
        return std::nullopt;
    return static_cast<std::int64_t>(std::llround(*value));
}

DimensionReading readingOf(const std::optional<Dimension>& dimension) {
    if (!dimension)
        return {};
    return {wholeNumber(dimension->used), wholeNumber(dimension->soft),
            wholeNumber(dimension->quota)};
}

} // namespace

HistorySample sampleOf(const Quota& quota, std::int64_t takenAt) {
    return {takenAt, readingOf(quota.space), readingOf(quota.objects)};
}

} // namespace larchwell

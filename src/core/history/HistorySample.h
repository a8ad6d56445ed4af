#pragma once
// One recorded report: the figures of both dimensions at a moment, as the history keeps them
// (whole numbers; a figure the report did not give is absent).

#include "Models.h"

#include <cstdint>
#include <optional>

namespace larchwell {

enum class HistoryDimension { space, files };

// The figures of one dimension.
struct DimensionReading {
    std::optional<std::int64_t> used, soft, hard;
    bool operator==(const DimensionReading&) const = default;
};

struct HistorySample {
    std::int64_t takenAt = 0; // seconds since 1970-01-01 00:00 UTC
    DimensionReading space;
    DimensionReading files;
    bool operator==(const HistorySample&) const = default;

    const DimensionReading& of(HistoryDimension dimension) const {
        return dimension == HistoryDimension::space ? space : files;
    }
};

inline constexpr std::int64_t secondsPerHour = 3600;
inline constexpr std::int64_t secondsPerDay = 86400;

// The report's figures taken at `takenAt`; a figure that is no finite number, or lies outside
// what 64 bits hold, is absent.
HistorySample sampleOf(const Quota& quota, std::int64_t takenAt);

} // namespace larchwell

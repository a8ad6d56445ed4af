#pragma once
// Which samples the history keeps as they age: every one of the last 7 days, the largest of
// each hour up to 90 days, the largest of each day up to two years, none older.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace larchwell {

// What thinning needs to know of a stored sample.
struct ThinningRow {
    std::int64_t id = 0; // the store's own number for the row
    std::string user;
    std::int64_t takenAt = 0;
    std::optional<std::int64_t> spaceUsed;
    std::optional<std::int64_t> filesUsed;
};

inline constexpr std::int64_t keepEverySampleDays = 7;
inline constexpr std::int64_t keepHourlyDays = 90;
inline constexpr std::int64_t keepDailyDays = 730;

// The ids of the rows to delete at `now`. Within an hour or a day of one user, the row with the
// largest space figure and the one with the largest files figure stay (often the same row), so
// each dimension keeps its peaks; ties keep the later row, and a row without figures goes. Rows
// from the future stay.
std::vector<std::int64_t> rowsToDrop(std::span<const ThinningRow> rows, std::int64_t now);

} // namespace larchwell

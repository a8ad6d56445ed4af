#pragma once
// How a forecast is said: "about N days" below two weeks, "about N weeks" below two months,
// months beyond, each in the plural form of the user's language.

#include "UsageForecast.h"

#include <cstdint>
#include <string>

namespace larchwell {

struct ForecastWording {
    enum class Unit { days, weeks, months };
    Unit unit = Unit::days;
    std::int64_t count = 0;
    bool operator==(const ForecastWording&) const = default;
};

// At least one day: a limit reached within hours is still "about 1 day" away.
ForecastWording wordingOf(double days);

// The panel's line: "At this rate, the soft limit is reached in about 12 days".
std::string forecastLine(const Forecast& forecast);

// The notification's title, always in days (it is sent for a week ahead at most): "Soft limit
// in about 3 days".
std::string forecastNotice(const Forecast& forecast);

} // namespace larchwell

/*
 * Puts a forecast into words by choosing a unit and a count, building a text key from them and
 * leaving the plural form to LPlural. The panel's line takes its unit from wordingOf, while the
 * notice bypasses it.
 */
#include "ForecastText.h"

#include "Localization.h"

#include <algorithm>
#include <cmath>

namespace larchwell {
namespace {

constexpr double twoWeeks = 14;
constexpr double twoMonths = 60;

std::string keyOf(const char* prefix, const Forecast& forecast, ForecastWording::Unit unit) {
    std::string key = prefix;
    key += forecast.limit == ForecastLimit::soft ? ".soft" : ".hard";
    switch (unit) {
    case ForecastWording::Unit::days:
        return key + ".days";
    case ForecastWording::Unit::weeks:
        return key + ".weeks";
    case ForecastWording::Unit::months:
        return key + ".months";
    }
    return key;
}

} // namespace

// The first test uses the rounded days, so 13.5 becomes 14 and reads as 2 weeks, while 13.4 stays
// 13 days. The second uses the unrounded value: 59.9 gives 9 weeks, 60 gives 2 months.
ForecastWording wordingOf(double days) {
    const auto wholeDays = std::max<std::int64_t>(1, std::llround(days));
    if (wholeDays < twoWeeks)
        return {ForecastWording::Unit::days, wholeDays};
    if (days < twoMonths)
        return {ForecastWording::Unit::weeks, std::llround(days / 7)};
    return {ForecastWording::Unit::months, std::llround(days / 30)};
}

std::string forecastLine(const Forecast& forecast) {
    const auto wording = wordingOf(forecast.days);
    return LPlural(keyOf("forecast", forecast, wording.unit), wording.count);
}

std::string forecastNotice(const Forecast& forecast) {
    return LPlural(keyOf("notify.forecast", forecast, ForecastWording::Unit::days),
                   std::max<std::int64_t>(1, std::llround(forecast.days)));
}

} // namespace larchwell

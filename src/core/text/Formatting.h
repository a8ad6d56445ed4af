#pragma once
// Locale-aware texts for byte amounts, counts and percentages; "–" for no value.

#include <optional>
#include <string>

namespace larchwell {

// A locale name as ICU takes it ("de_DE", "fr_FR", "en_US_POSIX"...).
struct Locale {
    std::string name;
};

// The user's locale for numbers: LC_ALL, then LC_NUMERIC, then LANG.
Locale currentLocale();

// The text every view shows for a missing value: an en dash.
inline constexpr const char* noValue = "\u2013";

// In a right-to-left locale the number and its unit come as one left-to-right isolate
// (U+2066 ... U+2069), so that neither sentences nor cells reorder them.
std::string formatBytes(std::optional<double> bytes, const Locale& locale);
std::string formatCount(std::optional<double> count, const Locale& locale);
// 100 means one hundred percent.
std::string formatPercent(double percent, const Locale& locale);

} // namespace larchwell

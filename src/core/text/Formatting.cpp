#include "Formatting.h"

#include "PreferredLanguages.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/unistr.h>
#include <vector>

namespace larchwell {

namespace {

constexpr std::array<const char*, 6> byteUnits = {"B", "KiB", "MiB", "GiB", "TiB", "PiB"};

// ICU's classic NumberFormat: the engine the desktop number formatters are built on.
// Building one loads locale data and costs far more than formatting, so each thread keeps
// the few it has used (a formatter must not be shared: setting its digits changes it).
const icu::NumberFormat* numberFormat(const Locale& locale, UNumberFormatStyle style,
                                      int fractionDigits) {
    struct Entry {
        std::string locale;
        UNumberFormatStyle style;
        int fractionDigits;
        std::unique_ptr<icu::NumberFormat> formatter;
    };
    thread_local std::vector<Entry> cache;
    for (const Entry& entry : cache)
        if (entry.style == style && entry.fractionDigits == fractionDigits &&
            entry.locale == locale.name)
            return entry.formatter.get();
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> formatter(
        icu::NumberFormat::createInstance(icu::Locale(locale.name.c_str()), style, status));
    if (U_FAILURE(status) || !formatter)
        return nullptr;
    formatter->setMinimumFractionDigits(fractionDigits);
    formatter->setMaximumFractionDigits(fractionDigits);
    // A handful of styles per language; a changed locale must not grow the cache for ever.
    constexpr std::size_t kept = 16;
    if (cache.size() == kept)
        cache.erase(cache.begin());
    cache.push_back({locale.name, style, fractionDigits, std::move(formatter)});
    return cache.back().formatter.get();
}

// Rounding stays at ICU's default, halves to even. Empty on any failure.
std::string formatNumber(double value, UNumberFormatStyle style, int fractionDigits,
                         const Locale& locale) {
    const icu::NumberFormat* formatter = numberFormat(locale, style, fractionDigits);
    if (formatter == nullptr)
        return {};
    icu::UnicodeString text;
    formatter->format(value, text);
    std::string result;
    text.toUTF8String(result);
    return result;
}

std::string fixedFormat(const char* format, int decimals, double value) {
    std::array<char, 512> buffer{};
    const int length = std::snprintf(buffer.data(), buffer.size(), format, decimals, value);
    if (length < 0)
        return {};
    return std::string(buffer.data(), std::min<std::size_t>(length, buffer.size() - 1));
}

} // namespace

Locale currentLocale() {
    for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value == nullptr || *value == '\0')
            continue;
        const std::string name(localeWithoutEncoding(value));
        // The C locale has a plain point and no grouping; ICU's POSIX locale formats the same.
        if (name.empty() || isCLocale(name))
            break;
        return {name};
    }
    return {"en_US_POSIX"};
}

std::string formatBytes(std::optional<double> bytes, const Locale& locale) {
    if (!bytes)
        return noValue;
    double value = *bytes;
    std::size_t index = 0;
    while (value >= 1024 && index < byteUnits.size() - 1) {
        value *= 1.0 / 1024;
        ++index;
    }
    const int decimals = value >= 100 ? 0 : value >= 10 ? 1 : 2;
    const double scale = std::pow(10.0, decimals);
    const double rounded = std::round(value * scale) / scale;
    std::string number = formatNumber(rounded, UNUM_DECIMAL, decimals, locale);
    if (number.empty())
        number = fixedFormat("%.*f", decimals, value);
    const std::string amount = number + " " + byteUnits[index];
    // The unit is Latin: in a right-to-left locale's sentence and cell the bidirectional
    // algorithm would put it before the number, so the pair stays one left-to-right run.
    if (icu::Locale(locale.name.c_str()).isRightToLeft())
        return "\u2066" + amount + "\u2069";
    return amount;
}

std::string formatCount(std::optional<double> count, const Locale& locale) {
    if (!count)
        return noValue;
    std::string number = formatNumber(*count, UNUM_DECIMAL, 0, locale);
    if (number.empty())
        number = fixedFormat("%.*f", 0, *count);
    return number;
}

std::string formatPercent(double percent, const Locale& locale) {
    std::string number = formatNumber(percent / 100, UNUM_PERCENT, 0, locale);
    if (number.empty())
        number = fixedFormat("%.*f", 0, percent) + "%";
    return number;
}

} // namespace larchwell

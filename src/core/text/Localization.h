#pragma once
// L: the one way to obtain user-visible text, by key, from the resource bundle.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace larchwell {

// A format argument: a string (taken by %@) or a 64-bit integer (taken by %d, %ld, ...).
using FormatArg = std::variant<std::string, std::int64_t>;

namespace detail {
// Looks the key up (user's language, then English, then the key itself) and,
// when `formatted`, applies the arguments.
std::string localizedText(std::string_view key, std::span<const FormatArg> args, bool formatted);
// The same for a text that depends on a count (TextLookup::pluralText).
std::string localizedPluralText(std::string_view key, std::int64_t count,
                                std::span<const FormatArg> args);

template <typename T> FormatArg toFormatArg(T&& value) {
    if constexpr (std::is_integral_v<std::remove_cvref_t<T>>)
        return FormatArg{static_cast<std::int64_t>(value)};
    else
        return FormatArg{std::string(std::forward<T>(value))};
}
} // namespace detail

// Finds the texts now, so that a missing resource bundle is reported when the program starts
// rather than at its first text.
void prepareTexts();

// Without arguments the text is returned as written: no format processing.
inline std::string L(std::string_view key) {
    return detail::localizedText(key, {}, false);
}

// With arguments the text is a format; an argument's own text is never interpreted.
template <typename... Args> std::string L(std::string_view key, Args&&... args) {
    static_assert(sizeof...(Args) > 0);
    const FormatArg list[] = {detail::toFormatArg(std::forward<Args>(args))...};
    return detail::localizedText(key, list, true);
}

// A text worded for a count: "<key>.one", "<key>.other"... by the plural rules of the text's
// language. The count is the format's first argument, followed by `args`.
template <typename... Args>
std::string LPlural(std::string_view key, std::int64_t count, Args&&... args) {
    const FormatArg list[] = {FormatArg{count}, detail::toFormatArg(std::forward<Args>(args))...};
    return detail::localizedPluralText(key, count, list);
}

} // namespace larchwell

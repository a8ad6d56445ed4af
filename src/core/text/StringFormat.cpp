#include "StringFormat.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace larchwell {
namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

void append(std::string& out, const FormatArg& arg) {
    if (const auto* text = std::get_if<std::string>(&arg)) {
        out += *text;
        return;
    }
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, std::get<std::int64_t>(arg)).ptr;
    out.append(digits, end);
}

struct Placeholder {
    std::optional<std::size_t> position; // 1-based, when written as %n$
    std::size_t length;                  // from the "%" through the conversion
};

// Reads a supported placeholder at format[0] == '%'; none for anything else.
std::optional<Placeholder> readPlaceholder(std::string_view format) {
    std::size_t i = 1;
    std::optional<std::size_t> position;
    if (i < format.size() && isDigit(format[i])) {
        std::size_t n = 0;
        bool overflow = false;
        for (; i < format.size() && isDigit(format[i]); ++i) {
            const auto digit = static_cast<std::size_t>(format[i] - '0');
            overflow = overflow || n > (SIZE_MAX - digit) / 10;
            n = overflow ? 0 : n * 10 + digit;
        }
        if (i >= format.size() || format[i] != '$')
            return std::nullopt; // a width: not supported
        ++i;
        // An index too large to count can never name an argument: 0 marks it out of range.
        position = overflow ? 0 : n;
    }
    if (i < format.size() && format[i] == '@')
        return Placeholder{position, i + 1};
    std::size_t longs = 0;
    while (longs < 2 && i < format.size() && format[i] == 'l') {
        ++longs;
        ++i;
    }
    if (i < format.size() && (format[i] == 'd' || format[i] == 'i'))
        return Placeholder{position, i + 1};
    return std::nullopt;
}

} // namespace

std::string formatString(std::string_view format, std::span<const FormatArg> args) {
    std::string out;
    out.reserve(format.size());
    std::size_t next = 0; // index of the argument the next unnumbered placeholder takes
    std::size_t i = 0;
    while (i < format.size()) {
        const auto percent = format.find('%', i);
        out.append(format.substr(i, percent == std::string_view::npos ? percent : percent - i));
        if (percent == std::string_view::npos)
            break;
        i = percent;
        const auto rest = format.substr(i);
        if (rest.size() >= 2 && rest[1] == '%') {
            out += '%';
            i += 2;
            continue;
        }
        const auto placeholder = readPlaceholder(rest);
        std::optional<std::size_t> index;
        if (placeholder && placeholder->position) {
            if (*placeholder->position >= 1 && *placeholder->position <= args.size())
                index = *placeholder->position - 1;
        } else if (placeholder && next < args.size()) {
            index = next++;
        }
        if (!index) {
            out += '%'; // as written: the characters after it are copied on the next turn
            ++i;
            continue;
        }
        append(out, args[*index]);
        i += placeholder->length;
    }
    return out;
}

} // namespace larchwell

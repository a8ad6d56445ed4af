/*
 * Folds the letters A to Z and passes other bytes through, so multi-byte UTF-8 text is compared
 * byte for byte.
 */
#include "AsciiText.h"

#include <algorithm>

namespace larchwell {

namespace {

char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

std::string asciiLowercased(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(), asciiLower);
    return result;
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return asciiLower(x) == asciiLower(y); });
}

bool startsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix) {
    // substr stops at the end of a shorter text; the lengths then differ and the result is false.
    return equalsIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

} // namespace larchwell

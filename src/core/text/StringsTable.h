#pragma once
// A strings table ("key" = "value"; entries, the platform's localisation format) and its parser.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace larchwell {

inline constexpr std::size_t maxStringsTableBytes = 16 * 1024 * 1024;

struct StringsParseError {
    enum class Kind {
        expectedKey,       // something other than a quoted key where an entry starts
        expectedEquals,    // key not followed by "="
        expectedValue,     // "=" not followed by a quoted value
        expectedSemicolon, // value not followed by ";"
        unterminatedString,
        unterminatedComment,
        badEscape, // "\U" or "\u" without four hexadecimal digits
        tooLarge,  // more than maxStringsTableBytes: not a table this program ships
    };
    Kind kind;
    std::size_t line; // 1-based; where the string or comment began for the unterminated kinds
};

struct StringsTable {
    std::unordered_map<std::string, std::string> entries;
    // Set when the input is malformed; `entries` then holds what came before the fault.
    std::optional<StringsParseError> error;
};

// Parses UTF-8 (an optional byte-order mark is skipped) or, after a byte-order mark, UTF-16 in
// either byte order. Ill-formed code units become U+FFFD; a later entry for a key replaces an
// earlier one; /* */ and // comments are skipped. Escapes: \n \t \r, and \Uxxxx or \uxxxx for
// a UTF-16 unit (a surrogate pair combines, a lone surrogate becomes U+FFFD); any other escaped
// character stands for itself, so \" and \\ give a quote and a backslash.
StringsTable parseStringsTable(std::string_view bytes);

} // namespace larchwell

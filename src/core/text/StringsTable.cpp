/*
 * Parses a strings table in three stages: the bytes become UTF-16 units, Parser walks the units
 * entry by entry, and toUTF8 converts each finished key and value. The parser's steps share one
 * position and one line counter, and report failure by returning an error, where an empty optional
 * means success. The first error ends the parse, and entries already stored stay in the table.
 */
#include "StringsTable.h"

#include <cstdint>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

namespace larchwell {
namespace {

using Kind = StringsParseError::Kind;

// Decodes the whole input to UTF-16 first, so both encodings share one parser and \U escapes
// can be appended as the code units they are.
std::u16string decode(std::string_view bytes) {
    std::u16string units;
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    // Two bytes are enough to tell the byte order: FF FE means the low byte comes first, so 41 00
    // is U+0041, and FE FF means the high byte does.
    const bool littleEndian = bytes.size() >= 2 && byte(0) == 0xFF && byte(1) == 0xFE;
    const bool bigEndian = bytes.size() >= 2 && byte(0) == 0xFE && byte(1) == 0xFF;
    if (littleEndian || bigEndian) {
        std::size_t i = 2;
        for (; i + 1 < bytes.size(); i += 2) {
            const auto first = byte(i), second = byte(i + 1);
            units.push_back(littleEndian ? static_cast<char16_t>(first | second << 8)
                                         : static_cast<char16_t>(first << 8 | second));
        }
        // The loop takes whole pairs only. With FF FE 41 00 42 it stops at index 4, and the
        // leftover 42 becomes one replacement character.
        if (i < bytes.size())
            units.push_back(u'\uFFFD'); // a stray half unit at the end
        return units;
    }
    if (bytes.size() >= 3 && byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF)
        bytes.remove_prefix(3);
    // The ICU macros index with 32-bit integers; the size limit in parseStringsTable keeps this
    // cast from overflowing.
    const auto length = static_cast<std::int32_t>(bytes.size());
    for (std::int32_t i = 0; i < length;) {
        UChar32 c;
        U8_NEXT_OR_FFFD(bytes.data(), i, length, c);
        if (U_IS_BMP(c)) {
            units.push_back(static_cast<char16_t>(c));
        } else {
            // A code point above U+FFFF takes two units: U+1F600 is stored as D83D DE00.
            units.push_back(static_cast<char16_t>(U16_LEAD(c)));
            units.push_back(static_cast<char16_t>(U16_TRAIL(c)));
        }
    }
    return units;
}

// Surrogates are paired here and not while parsing, so two escapes in a row, \Ud83d\Ude00, come
// out as the single character U+1F600.
std::string toUTF8(const std::u16string& units) {
    std::string out;
    out.reserve(units.size());
    const auto length = static_cast<std::int32_t>(units.size());
    for (std::int32_t i = 0; i < length;) {
        UChar32 c;
        U16_NEXT_OR_FFFD(units.data(), i, length, c);
        char buffer[U8_MAX_LENGTH];
        std::int32_t n = 0;
        // The unchecked append needs a valid code point and enough room. The read above replaces
        // lone surrogates with U+FFFD, and the buffer holds the longest UTF-8 sequence.
        U8_APPEND_UNSAFE(buffer, n, c);
        out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
}

// Each digit shifts the value left by four bits, so "00e9" ends as 0x00E9. The caller passes
// exactly four digits, which fill the 16 bits; more would push the leading ones out.
std::optional<char16_t> hexUnit(std::u16string_view digits) {
    char16_t value = 0;
    for (const char16_t d : digits) {
        int nibble;
        if (d >= u'0' && d <= u'9')
            nibble = d - u'0';
        else if (d >= u'a' && d <= u'f')
            nibble = d - u'a' + 10;
        else if (d >= u'A' && d <= u'F')
            nibble = d - u'A' + 10;
        else
            return std::nullopt;
        value = static_cast<char16_t>(value << 4 | nibble);
    }
    return value;
}

// Good for one run, since the position and line are never reset. i_ never passes the end of s_,
// and line_ counts the newlines consumed so far.
class Parser {
  public:
    explicit Parser(std::u16string text) : s_(std::move(text)) {}

    StringsTable run() {
        StringsTable table;
        table.error = entries(table);
        return table;
    }

  private:
    std::optional<StringsParseError> entries(StringsTable& table) {
        for (;;) {
            if (auto failed = skipTrivia())
                return failed;
            // The input may end only here, between entries; anywhere later it is an error.
            if (atEnd())
                return std::nullopt;
            std::u16string key, value;
            if (auto failed = quoted(key, Kind::expectedKey))
                return failed;
            if (auto failed = punctuation(u'=', Kind::expectedEquals))
                return failed;
            if (auto failed = quoted(value, Kind::expectedValue))
                return failed;
            if (auto failed = punctuation(u';', Kind::expectedSemicolon))
                return failed;
            // Stored only once the semicolon has been read, so an entry cut short by an error
            // leaves nothing behind.
            table.entries.insert_or_assign(toUTF8(key), toUTF8(value));
        }
    }

    bool atEnd() const { return i_ >= s_.size(); }

    // Call only when not atEnd(). Code that advances i_ directly must skip no newline, or reported
    // lines would fall behind.
    char16_t next() {
        const char16_t c = s_[i_++];
        if (c == u'\n')
            ++line_;
        return c;
    }

    std::optional<StringsParseError> punctuation(char16_t expected, Kind missing) {
        if (auto failed = skipTrivia())
            return failed;
        if (atEnd() || s_[i_] != expected)
            return StringsParseError{missing, line_};
        ++i_;
        return std::nullopt;
    }

    std::optional<StringsParseError> skipTrivia() {
        while (!atEnd()) {
            const char16_t c = s_[i_];
            if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v') {
                next();
            } else if (c == u'/' && i_ + 1 < s_.size() && s_[i_ + 1] == u'*') {
                const std::size_t startLine = line_;
                i_ += 2;
                for (;;) {
                    if (atEnd())
                        return StringsParseError{Kind::unterminatedComment, startLine};
                    if (s_[i_] == u'*' && i_ + 1 < s_.size() && s_[i_ + 1] == u'/') {
                        i_ += 2;
                        break;
                    }
                    next();
                }
            } else if (c == u'/' && i_ + 1 < s_.size() && s_[i_ + 1] == u'/') {
                // Stops before the newline, leaving it to the outer loop, where next() counts it.
                while (!atEnd() && s_[i_] != u'\n')
                    ++i_;
            } else {
                break;
            }
        }
        return std::nullopt;
    }

    std::optional<StringsParseError> quoted(std::u16string& out, Kind missing) {
        if (auto failed = skipTrivia())
            return failed;
        if (atEnd() || s_[i_] != u'"')
            return StringsParseError{missing, line_};
        const std::size_t startLine = line_;
        ++i_;
        for (;;) {
            if (atEnd())
                return StringsParseError{Kind::unterminatedString, startLine};
            char16_t c = next();
            // Only an unescaped quote ends the string; an escaped one goes through the switch and
            // is appended. Raw newlines are accepted as part of the text.
            if (c == u'"')
                return std::nullopt;
            if (c == u'\\') {
                if (atEnd())
                    return StringsParseError{Kind::unterminatedString, startLine};
                c = next();
                switch (c) {
                case u'n':
                    c = u'\n';
                    break;
                case u't':
                    c = u'\t';
                    break;
                case u'r':
                    c = u'\r';
                    break;
                case u'U':
                case u'u': {
                    // The subtraction cannot wrap, because i_ is at most the size. With fewer than
                    // four units left the escape is refused without reading past the end.
                    const auto unit = s_.size() - i_ >= 4
                                          ? hexUnit(std::u16string_view(s_).substr(i_, 4))
                                          : std::nullopt;
                    if (!unit)
                        return StringsParseError{Kind::badEscape, line_};
                    i_ += 4;
                    c = *unit;
                    break;
                }
                default:
                    break; // the character itself: \" \\ \' ...
                }
            }
            out.push_back(c);
        }
    }

    std::u16string s_;
    std::size_t i_ = 0;
    std::size_t line_ = 1;
};

} // namespace

StringsTable parseStringsTable(std::string_view bytes) {
    // Checked before decoding, so an oversized input costs no conversion.
    if (bytes.size() > maxStringsTableBytes)
        return {{}, StringsParseError{Kind::tooLarge, 1}};
    return Parser(decode(bytes)).run();
}

} // namespace larchwell

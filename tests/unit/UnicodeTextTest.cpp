/*
 * Checks the two functions that make outside text fit for a line of our own. insertedText turns
 * breaks into blanks, drops direction controls, limits length and stacked marks, and wraps what
 * remains in an isolate; graphemePrefixLength measures a prefix in user-perceived characters. The
 * table expresses its expected values through the small helpers at the top, and every row uses the
 * same cap of 12.
 */
#include "UnicodeText.h"

#include <gtest/gtest.h>
#include <string>

namespace larchwell {
namespace {

// U+2068 opens an isolate that takes its direction from its first strong character, and U+2069
// closes it, so a right-to-left name cannot reorder the text around it.
const std::string fsi = "\u2068";
const std::string pdi = "\u2069";
const std::string ellipsis = "\u2026";

std::string isolated(const std::string& text) {
    return fsi + text + pdi;
}

// Takes a string piece because one character here may be several bytes long, which
// std::string(count, char) cannot repeat.
std::string repeated(std::string_view piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

TEST(InsertedText, OneLineInItsOwnDirectionAndCapped) {
    struct Case {
        const char* name;
        std::string text;
        std::string expected;
    };
    // The ellipsis counts towards the cap: 13 letters become 11 plus the ellipsis. Text with
    // nothing left to show gives an empty string without isolate marks. The row with a NUL passes
    // its length, 12 bytes, since the literal would otherwise end at the NUL. "\xFF" and "b" are
    // separate literals because b would be read as another hex digit. In "abcdefghij  klmn" the
    // eleventh character is the merged blank, which is dropped, so only ten letters precede the
    // ellipsis.
    const Case cases[] = {
        {"ordinary name", "alice", isolated("alice")},
        {"name with blanks and accents", "Zoë de Brún", isolated("Zoë de Brún")},
        {"right-to-left name", "\u05D3\u05E0\u05D4", isolated("\u05D3\u05E0\u05D4")},
        {"empty", "", ""},
        {"CR LF", "al\r\nmallory", isolated("al mallory")},
        {"a run of breaks is one blank", "a\n\n\t\x0B\x0C\u0085z", isolated("a z")},
        {"line and paragraph separators", "a\u2028b\u2029c", isolated("a b c")},
        {"breaks at the ends are dropped", "\r\nalice\n", isolated("alice")},
        {"NUL, escape, DEL and C1 controls", std::string("a\0b\x1b[31mc\x7f\xC2\x9B", 12),
         isolated("a b [31mc")},
        {"override", "alice\u202Etxt.exe", isolated("alicetxt.exe")},
        {"every explicit direction control",
         "\u202Aa\u202Bb\u202Cc\u202Dd\u2066e\u2067f\u2068g\u2069h\u200Ei\u200Fj\u061Ck",
         isolated("abcdefghijk")},
        {"a stray isolate end cannot close ours", "x\u2069\u202E", isolated("x")},
        {"only controls", "\r\n\u202E", ""},
        {"joiners of an emoji stay", "\U0001F469\u200D\U0001F4BB",
         isolated("\U0001F469\u200D\U0001F4BB")},
        {"invalid UTF-8 replaced",
         "a\xFF"
         "b",
         isolated("a\uFFFD"
                  "b")},
        {"exactly at the cap", std::string(12, 'x'), isolated(std::string(12, 'x'))},
        {"one past the cap", std::string(13, 'x'), isolated(std::string(11, 'x') + ellipsis)},
        {"500 characters", std::string(500, 'n'), isolated(std::string(11, 'n') + ellipsis)},
        {"counted in user-perceived characters", repeated("e\u0301", 20),
         isolated(repeated("e\u0301", 11) + ellipsis)},
        {"flags are not split", repeated("\U0001F1E9\U0001F1EA", 13),
         isolated(repeated("\U0001F1E9\U0001F1EA", 11) + ellipsis)},
        {"no blank before the ellipsis", "abcdefghij  klmn", isolated("abcdefghij" + ellipsis)},
        {"one letter and 300,000 combining marks", "a" + repeated("\u0301", 300'000),
         isolated("a" + repeated("\u0301", 7))},
        {"marks past eight code points dropped in each character",
         repeated("o" + repeated("\u0308", 9), 3) + "k",
         isolated(repeated("o" + repeated("\u0308", 7), 3) + "k")},
        {"stacked marks on every character, cut", repeated("x" + repeated("\u0323", 50), 40),
         isolated(repeated("x" + repeated("\u0323", 7), 11) + ellipsis)},
        {"a family emoji of seven code points stays whole",
         "\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466",
         isolated("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466")},
    };
    for (const auto& c : cases) {
        const std::string inserted = insertedText(c.text, 12);
        EXPECT_EQ(inserted, c.expected) << c.name;
        // Bounded however the text is made: graphemes, code points per grapheme, bytes.
        EXPECT_LE(inserted.size(), (12 * maxCodePointsPerGrapheme + 2) * 4) << c.name;
    }
}

// The limit counts characters but the result is a length in bytes, ready for cutting a UTF-8
// string.
TEST(GraphemePrefixLength, CountsUserPerceivedCharacters) {
    EXPECT_EQ(graphemePrefixLength("abc", 2), 2u);
    // A limit beyond the end gives the whole length.
    EXPECT_EQ(graphemePrefixLength("abc", 5), 3u);
    EXPECT_EQ(graphemePrefixLength("", 1), 0u);
    // One byte for e and two for the accent, which belongs to the same character.
    EXPECT_EQ(graphemePrefixLength("e\u0301x", 1), 3u);
    EXPECT_EQ(graphemePrefixLength("\r\nz", 1), 2u);
    // Two emoji of four bytes each and a three-byte joiner: 4 + 3 + 4 = 11.
    EXPECT_EQ(graphemePrefixLength("\U0001F468\u200D\U0001F469 x", 1), 11u);
    EXPECT_EQ(graphemePrefixLength("abc", 0), 0u);
}

} // namespace
} // namespace larchwell

/*
 * Checks how a strings table in UTF-8 or UTF-16 is parsed into entries and how faults in it are
 * reported. A parse gives both the entries and an optional error, so the tests look at the two
 * together: a fault ends the reading but keeps the entries completed before it. Tables of inputs
 * cover the syntax and the kinds of error, and the last test cuts and corrupts one sample at each
 * position.
 */
#include "StringsTable.h"

#include <gtest/gtest.h>
#include <string>

namespace larchwell {
namespace {

using Kind = StringsParseError::Kind;

// Writes the byte order mark and then each code unit as two bytes, so "k" (0x006B) becomes 6B 00
// in little-endian order and 00 6B in big-endian. Units are not checked, which lets a test put a
// lone surrogate into the input.
std::string utf16Bytes(std::u16string_view text, bool littleEndian) {
    std::string bytes = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
    for (const char16_t unit : text) {
        const char low = static_cast<char>(unit & 0xFF), high = static_cast<char>(unit >> 8);
        bytes += littleEndian ? low : high;
        bytes += littleEndian ? high : low;
    }
    return bytes;
}

TEST(StringsTable, ParsesEntriesCommentsAndEscapes) {
    struct Row {
        const char* input;
        const char* key;
        const char* value;
    };
    // Beyond plain syntax the rows fix some rules: a repeated key takes the later value, an
    // unknown escape such as \q yields the character itself, comment marks inside quotes are text,
    // and invalid UTF-8 becomes U+FFFD.
    const Row rows[] = {
        {R"("a" = "b";)", "a", "b"},
        {"/* head */ \"a\" /* in\nbetween */ = // to the end\n \"b\" ; // tail", "a", "b"},
        {"\"a\"=\"b\";", "a", "b"},
        {R"("k" = "q\" s\\ n\n t\t r\r x\'";)", "k", "q\" s\\ n\n t\t r\r x'"},
        {R"("k" = "\U00e9\u00C9";)", "k", "éÉ"},
        {R"("k" = "\UD83D\uDE00";)", "k", "😀"},    // a surrogate pair combines
        {R"("k" = "<\UD83D>";)", "k", "<\uFFFD>"}, // a lone one cannot
        {R"("k" = "\q";)", "k", "q"},
        {R"("k" = "= ; /* not a comment */ // nor this";)", "k",
         "= ; /* not a comment */ // nor this"},
        {"\"k\" = \"two\nlines\";", "k", "two\nlines"},
        {R"("k" = "old"; "k" = "new";)", "k", "new"},
        {"\xEF\xBB\xBF\"k\" = \"bom\";", "k", "bom"},
        {R"("Größe" = "Taille – %@";)", "Größe", "Taille – %@"},
        {"\"k\" = \"bad \xC3 byte\";", "k", "bad \uFFFD byte"},
        {R"("" = "";)", "", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.input);
        const auto table = parseStringsTable(row.input);
        EXPECT_FALSE(table.error);
        // Asserted first because at() throws for a missing key.
        ASSERT_EQ(table.entries.count(row.key), 1u);
        EXPECT_EQ(table.entries.at(row.key), row.value);
    }
}

TEST(StringsTable, ReadsUTF16WithByteOrderMarkInBothByteOrders) {
    const std::u16string text = u"/* c */\n\"key\" = \"Grüße 😀 \\\"q\\\"\";\n\"two\" = \"2\";";
    for (const bool littleEndian : {true, false}) {
        const auto table = parseStringsTable(utf16Bytes(text, littleEndian));
        EXPECT_FALSE(table.error);
        EXPECT_EQ(table.entries.size(), 2u);
        EXPECT_EQ(table.entries.at("key"), "Grüße 😀 \"q\"");
        EXPECT_EQ(table.entries.at("two"), "2");
    }
    // A lone surrogate in the file and a stray last byte turn into U+FFFD, not into a crash.
    auto broken = utf16Bytes(u"\"k\" = \"\xD800\";", true);
    EXPECT_EQ(parseStringsTable(broken).entries.at("k"), "\uFFFD");
    broken += '\x01';
    EXPECT_EQ(parseStringsTable(broken).entries.at("k"), "\uFFFD");
    // The odd byte follows the finished entry, so the entry survives while the replacement
    // character stands where a key or the end should be.
    EXPECT_EQ(parseStringsTable(broken).error->kind, Kind::expectedKey);
}

TEST(StringsTable, ReportsMalformedInputAndKeepsWhatCameBefore) {
    struct Row {
        const char* input;
        Kind kind;
        std::size_t line;
    };
    // Each row begins with a complete entry, which the loop expects to find whatever fault
    // follows. An escape cut off by the end of input, \U12, counts as a bad escape, but a lone
    // backslash at the end as an unterminated string.
    const Row rows[] = {
        {"\"ok\" = \"1\";\n\"a\" = \"b\"", Kind::expectedSemicolon, 2},
        {"\"ok\" = \"1\";\n\n\"a\" \"b\";", Kind::expectedEquals, 3},
        {"\"ok\" = \"1\";\n\"a\" = ;", Kind::expectedValue, 2},
        {"\"ok\" = \"1\";\na = \"b\";", Kind::expectedKey, 2},
        {"\"ok\" = \"1\";\n\"a\";", Kind::expectedEquals, 2},
        {"\"ok\" = \"1\";\n\"a\" = \"b\n\n", Kind::unterminatedString, 2},
        {"\"ok\" = \"1\";\n\"a\" = \"b\\", Kind::unterminatedString, 2},
        {"\"ok\" = \"1\";\n/* open\n", Kind::unterminatedComment, 2},
        {"\"ok\" = \"1\";\n\"a\" = \"\\U12\";", Kind::badEscape, 2},
        {"\"ok\" = \"1\";\n\"a\" = \"\\U12", Kind::badEscape, 2},
        {"\"ok\" = \"1\";\n\"a\" = \"\\Uzzzz\";", Kind::badEscape, 2},
        {"\"ok\" = \"1\";\n/", Kind::expectedKey, 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.input);
        const auto table = parseStringsTable(row.input);
        ASSERT_TRUE(table.error);
        EXPECT_EQ(table.error->kind, row.kind);
        EXPECT_EQ(table.error->line, row.line);
        EXPECT_EQ(table.entries.size(), 1u);
        EXPECT_EQ(table.entries.at("ok"), "1");
    }
    // One byte over the limit and nothing but blanks, so the size is the sole reason for the
    // error.
    const auto huge = parseStringsTable(std::string(maxStringsTableBytes + 1, ' '));
    ASSERT_TRUE(huge.error);
    EXPECT_EQ(huge.error->kind, Kind::tooLarge);
}

// Every cut of a table, and every single-byte corruption, parses to an error or to a part of the
// whole: an entry counts only once its ";" has been read.
TEST(StringsTable, CutOrCorruptedInputNeverYieldsForeignEntries) {
    // Holds a byte order mark, both comment styles, escapes, a surrogate pair and a line break
    // within a value, so the cuts below land inside each of them.
    const std::string whole = "\xEF\xBB\xBF/* c */ \"a\" = \"x\\\"\\U00e9\\UD83D\\uDE00\";\n"
                              "// line\n\"b\" = \"multi\nline \\\\\"; \"c\"=\"%@\";";
    const auto full = parseStringsTable(whole);
    ASSERT_FALSE(full.error);
    ASSERT_EQ(full.entries.size(), 3u);
    // Runs up to and including the full length, so the uncut table is checked as well.
    for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
        const auto part = parseStringsTable(std::string_view(whole).substr(0, cut));
        for (const auto& [key, value] : part.entries) {
            ASSERT_EQ(full.entries.count(key), 1u) << cut;
            EXPECT_EQ(full.entries.at(key), value) << cut;
        }
    }
    for (std::size_t at = 0; at < whole.size(); ++at) {
        for (const char replacement : {'"', '\\', '/', '*', ';', '=', '\n', '\0', '\xFF'}) {
            std::string corrupted = whole;
            corrupted[at] = replacement;
            const auto table = parseStringsTable(corrupted);
            // The contents can't be compared here, since a changed byte may lie within a key: with
            // ";" in place of the first a, the key becomes ";". Just the number of entries is
            // bounded, at one more than the sample's three.
            EXPECT_LE(table.entries.size(), 4u);
        }
    }
}

} // namespace
} // namespace larchwell

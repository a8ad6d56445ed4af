#include "StringFormat.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace larchwell {
namespace {

using Args = std::vector<FormatArg>;

std::string s(const char* text) {
    return text;
}
std::int64_t n(std::int64_t value) {
    return value;
}

TEST(StringFormat, AppliesArgumentsAndLeavesUnfittingPlaceholdersAsWritten) {
    struct Row {
        const char* format;
        Args args;
        const char* expected;
    };
    const Row rows[] = {
        {"%@ has %d files", {s("ann"), n(3)}, "ann has 3 files"},
        {"%i %ld %li %lld %lli", {n(1), n(-2), n(3), n(4), n(5)}, "1 -2 3 4 5"},
        {"%d", {n(1234567)}, "1234567"}, // neutral: no grouping
        {"%lld", {n(std::numeric_limits<std::int64_t>::min())}, "-9223372036854775808"},
        {"%2$@ before %1$@, again %2$@", {s("a"), s("b")}, "b before a, again b"},
        {"%1$@ %@ %@", {s("a"), s("b")}, "a a b"}, // numbered ones leave the sequence alone
        {"%3$d of %1$d", {n(1), n(2), n(3)}, "3 of 1"},
        {"100%% of %@", {s("x")}, "100% of x"},
        {"Grüße, %@ – 😀", {s("Zoë")}, "Grüße, Zoë – 😀"},
        {"", {s("unused")}, ""},
        {"no placeholders", {s("unused")}, "no placeholders"},
        // An argument's text is never read as a format.
        {"%@!", {s("%@%n%d%%%s")}, "%@%n%d%%%s!"},
        {"%@ %@", {s("%2$@"), s("b")}, "%2$@ b"},
        // Wrong kind: the argument shows as what it is.
        {"%d files", {s("many")}, "many files"},
        {"user %@", {n(42)}, "user 42"},
        // Too few arguments, or a number naming none: as written.
        {"%@ and %@ and %d", {s("a")}, "a and %@ and %d"},
        {"%@", {}, "%@"},
        {"%3$@ %1$@", {s("a")}, "%3$@ a"},
        {"%0$@", {s("a")}, "%0$@"},
        {"%99999999999999999999999999$@", {s("a")}, "%99999999999999999999999999$@"},
        // Other conversions stay and take no argument.
        {"%s %n %x %u %f %5d %-d %hd %lu %llld %@",
         {s("a")},
         "%s %n %x %u %f %5d %-d %hd %lu %llld a"},
        {"trailing %", {s("a")}, "trailing %"},
        {"%l", {n(1)}, "%l"},
        {"%1$", {s("a")}, "%1$"},
        {"%1$%d", {n(7)}, "%1$7"},
        {"%%%@%%", {s("a")}, "%a%"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.format);
        EXPECT_EQ(formatString(row.format, row.args), row.expected);
    }
}

} // namespace
} // namespace larchwell

/*
 * Checks the text made from byte sizes, counts and percentages in a given locale, and how that
 * locale is read from the environment. The formatting tests pass the locale explicitly, so they do
 * not depend on the machine's settings. The fixture at the end is the part that changes the
 * process environment, and it puts back what it found. Rounding differs by function: byte sizes
 * round halves away from zero, counts and percentages round them to even.
 */
#include "Formatting.h"

#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace larchwell {
namespace {

constexpr double KiB = 1024.0;
constexpr double MiB = KiB * 1024;
// MiB cubed is 2^60, and divided by KiB gives 2^50. Powers of two are exact in a double, so the
// table's PiB rows carry no rounding error of their own.
constexpr double PiB = MiB * MiB * MiB / KiB;

struct ByteRow {
    std::optional<double> bytes;
    const char* enUS;
    const char* deDE;
    const char* frFR; // groups with U+202F
};

TEST(FormatBytes, ScalesRoundsAndFollowsTheLocale) {
    const ByteRow rows[] = {
        {std::nullopt, "\u2013", "\u2013", "\u2013"},
        {0, "0.00 B", "0,00 B", "0,00 B"},
        {5, "5.00 B", "5,00 B", "5,00 B"},
        {100, "100 B", "100 B", "100 B"},
        {1023, "1,023 B", "1.023 B", "1\u202f023 B"},
        {1536, "1.50 KiB", "1,50 KiB", "1,50 KiB"},
        {15.5 * KiB, "15.5 KiB", "15,5 KiB", "15,5 KiB"},
        {150.4 * MiB, "150 MiB", "150 MiB", "150 MiB"},
        // Scaled first, rounded afterwards: just below a boundary stays in the smaller unit.
        {1048575, "1,024 KiB", "1.024 KiB", "1\u202f024 KiB"},
        {1023.999, "1,024 B", "1.024 B", "1\u202f024 B"},
        // Halves go away from zero before the formatter sees the value.
        {2.125, "2.13 B", "2,13 B", "2,13 B"},
        {10.25, "10.3 B", "10,3 B", "10,3 B"},
        {100.5, "101 B", "101 B", "101 B"},
        {1024 * PiB, "1,024 PiB", "1.024 PiB", "1\u202f024 PiB"},
        {2048000 * PiB, "2,048,000 PiB", "2.048.000 PiB", "2\u202f048\u202f000 PiB"},
        {-5, "-5.00 B", "-5,00 B", "-5,00 B"},
        {-2048, "-2,048.00 B", "-2.048,00 B", "-2\u202f048,00 B"},
    };
    for (const auto& row : rows) {
        // An optional has no stream output of its own, so the label for a failure is built by
        // hand.
        const std::string value = row.bytes ? std::to_string(*row.bytes) : "none";
        EXPECT_EQ(formatBytes(row.bytes, Locale{"en_US"}), row.enUS) << value;
        EXPECT_EQ(formatBytes(row.bytes, Locale{"de_DE"}), row.deDE) << value;
        EXPECT_EQ(formatBytes(row.bytes, Locale{"fr_FR"}), row.frFR) << value;
    }
}

struct CountRow {
    std::optional<double> count;
    const char* enUS;
    const char* deDE;
    const char* frFR;
};

TEST(FormatCount, WholeNumbersRoundedHalfToEven) {
    // 2.5 goes down to 2 and 3.5 goes up to 4, both to the even neighbour. Rounding halves up
    // would turn 2.5 into 3.
    const CountRow rows[] = {
        {std::nullopt, "\u2013", "\u2013", "\u2013"},
        {0, "0", "0", "0"},
        {2.5, "2", "2", "2"},
        {3.5, "4", "4", "4"},
        {2.6, "3", "3", "3"},
        {1234567, "1,234,567", "1.234.567", "1\u202f234\u202f567"},
        {-1, "-1", "-1", "-1"},
    };
    for (const auto& row : rows) {
        const std::string value = row.count ? std::to_string(*row.count) : "none";
        EXPECT_EQ(formatCount(row.count, Locale{"en_US"}), row.enUS) << value;
        EXPECT_EQ(formatCount(row.count, Locale{"de_DE"}), row.deDE) << value;
        EXPECT_EQ(formatCount(row.count, Locale{"fr_FR"}), row.frFR) << value;
    }
}

struct PercentRow {
    // Already in percent and not a fraction: 150 is written as "150%".
    double percent;
    const char* enUS;
    const char* deDE; // de_DE and fr_FR both put U+00A0 before the sign
};

TEST(FormatPercent, WholePercentsRoundedHalfToEvenWithoutCapping) {
    // 0.5 and 2.5 go down while 1.5 goes up, which only rounding to even explains. Values above
    // 100 and below 0 are written as they are.
    const PercentRow rows[] = {
        {150, "150%", "150\u00a0%"}, {0.5, "0%", "0\u00a0%"},          {2.5, "2%", "2\u00a0%"},
        {1.5, "2%", "2\u00a0%"},     {99.6, "100%", "100\u00a0%"},     {0, "0%", "0\u00a0%"},
        {-3, "-3%", "-3\u00a0%"},    {1500, "1,500%", "1.500\u00a0%"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(formatPercent(row.percent, Locale{"en_US"}), row.enUS) << row.percent;
        EXPECT_EQ(formatPercent(row.percent, Locale{"de_DE"}), row.deDE) << row.percent;
    }
    EXPECT_EQ(formatPercent(150, Locale{"fr_FR"}), "150\u00a0%");
    // Turkish puts the sign before the number, so the sign's place has to come from the locale and
    // cannot be a fixed suffix.
    EXPECT_EQ(formatPercent(150, Locale{"tr_TR"}), "%150");
}

// Each shipped language's locale as ICU writes it: its digits (Arabic-Indic in Arabic), grouping
// (a no-break space in Polish), decimal sign and percent sign.
TEST(Formatting, EachShippedLanguagesLocale) {
    struct Row {
        const char* locale;
        const char* bytes;      // 1536 KiB
        const char* count;      // 12345
        // Spanish and Polish texts often leave four digits ungrouped. These rows expect the
        // separator from four digits on, as in "1.234".
        const char* shortCount; // 1234
        const char* percent;    // 42
    };
    // U+2066 and U+2069 open and close a left-to-right isolate. They keep the number and its Latin
    // unit in order inside a right-to-left sentence.
    const Row rows[] = {
        {"es_ES", "1,50 MiB", "12.345", "1.234", "42\u00a0%"},
        {"it_IT", "1,50 MiB", "12.345", "1.234", "42%"},
        {"nl_NL", "1,50 MiB", "12.345", "1.234", "42%"},
        {"pl_PL", "1,50 MiB", "12\u00a0345", "1\u00a0234", "42%"},
        {"pt_BR", "1,50 MiB", "12.345", "1.234", "42%"},
        {"ja_JP", "1.50 MiB", "12,345", "1,234", "42%"},
        {"zh_CN", "1.50 MiB", "12,345", "1,234", "42%"},
        {"ar_EG", "\u2066\u0661\u066b\u0665\u0660 MiB\u2069",
         "\u0661\u0662\u066c\u0663\u0664\u0665", "\u0661\u066c\u0662\u0663\u0664",
         "\u0664\u0662\u066a\u061c"},
        // Maghreb and Gulf locales write Western digits, still isolated from the sentence.
        {"ar_MA", "\u20661,50 MiB\u2069", "12.345", "1.234", "42\u200e%\u200e"},
    };
    for (const auto& row : rows) {
        const Locale locale{row.locale};
        EXPECT_EQ(formatBytes(1536.0 * 1024, locale), row.bytes) << row.locale;
        EXPECT_EQ(formatCount(12345, locale), row.count) << row.locale;
        EXPECT_EQ(formatCount(1234, locale), row.shortCount) << row.locale;
        EXPECT_EQ(formatPercent(42, locale), row.percent) << row.locale;
    }
}

TEST(Formatting, PosixLocaleHasNoGrouping) {
    const Locale posix{"en_US_POSIX"};
    // 1048575 / 1024 is just under 1024, so the value stays in KiB and rounds to four digits,
    // enough to show that no separator is added.
    EXPECT_EQ(formatBytes(1048575, posix), "1024 KiB");
    EXPECT_EQ(formatBytes(1536, posix), "1.50 KiB");
    EXPECT_EQ(formatCount(1234567, posix), "1234567");
    EXPECT_EQ(formatPercent(150, posix), "150%");
}

TEST(Formatting, NonFiniteValuesGiveSomeText) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Locale locale{"en_US"};
    // Only the unit is checked, not how the number itself is written. NaN compares false with any
    // boundary and minus infinity lies below them all, so neither is scaled up from bytes.
    EXPECT_TRUE(formatBytes(nan, locale).ends_with(" B"));
    EXPECT_TRUE(formatBytes(inf, locale).ends_with(" PiB")); // scaling stops at the last unit
    EXPECT_TRUE(formatBytes(-inf, locale).ends_with(" B"));
    for (const double value : {nan, inf, -inf}) {
        EXPECT_FALSE(formatCount(value, locale).empty());
        EXPECT_FALSE(formatPercent(value, locale).empty());
    }
}

// Sets the three locale variables for one test and restores them afterwards.
class CurrentLocale : public testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : names) {
            const char* value = std::getenv(name);
            // The text is copied because a later setenv may invalidate the pointer from getenv. A
            // variable that was unset is kept as nullopt, apart from one set to "".
            saved.push_back(value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    void TearDown() override {
        // saved holds one value per name in the same order, so one index serves both.
        for (std::size_t i = 0; i < std::size(names); ++i)
            set(names[i], saved[i]);
    }
    // nullopt removes the variable, while "" sets it to an empty value. The rows below need both,
    // since each must let the next variable decide.
    static void set(const char* name, const std::optional<std::string>& value) {
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    static void setAll(std::optional<std::string> all, std::optional<std::string> numeric,
                       std::optional<std::string> lang) {
        set("LC_ALL", all);
        set("LC_NUMERIC", numeric);
        set("LANG", lang);
    }

    static constexpr const char* names[] = {"LC_ALL", "LC_NUMERIC", "LANG"};
    // Filled by SetUp. GoogleTest makes a new fixture object for each test, so it starts empty.
    std::vector<std::optional<std::string>> saved;
};

TEST_F(CurrentLocale, FirstNonEmptyVariableWithoutCodesetOrModifier) {
    struct Row {
        std::optional<std::string> all, numeric, lang;
        const char* expected;
    };
    // The order is LC_ALL, LC_NUMERIC, LANG. In the second row the empty LC_ALL is passed over,
    // LC_NUMERIC decides, and "fr_FR.UTF-8@euro" is cut down to "fr_FR".
    const Row rows[] = {
        {"de_DE.UTF-8", "fr_FR.UTF-8", "en_GB.UTF-8", "de_DE"},
        {"", "fr_FR.UTF-8@euro", "en_GB.UTF-8", "fr_FR"},
        {std::nullopt, std::nullopt, "en_GB.UTF-8", "en_GB"},
        {std::nullopt, std::nullopt, "sr_RS@latin", "sr_RS"},
        {std::nullopt, std::nullopt, "de", "de"},
        // The C locale means a plain point and no grouping, whatever the later variables say.
        {"C", "de_DE.UTF-8", "de_DE.UTF-8", "en_US_POSIX"},
        {std::nullopt, "POSIX", "de_DE.UTF-8", "en_US_POSIX"},
        {std::nullopt, std::nullopt, "C.UTF-8", "en_US_POSIX"},
        {"", "", "", "en_US_POSIX"},
        {std::nullopt, std::nullopt, std::nullopt, "en_US_POSIX"},
    };
    for (const auto& row : rows) {
        setAll(row.all, row.numeric, row.lang);
        // "-" marks an unset variable in the failure text, so it can be told from an empty one.
        EXPECT_EQ(currentLocale().name, row.expected)
            << row.all.value_or("-") << " " << row.numeric.value_or("-") << " "
            << row.lang.value_or("-");
    }
}

} // namespace
} // namespace larchwell

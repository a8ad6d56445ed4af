#include "QuotaSearch.h"

#include "Localization.h"
#include "SampleReports.h"
#include "TextLookup.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <vector>

namespace larchwell {
namespace {

using testing::dimension;

const Locale en{"en_US"};
const std::filesystem::path resources = std::filesystem::path(LARCHWELL_SOURCE_DIR) / "resources";

struct MatchCase {
    const char* name;
    std::vector<std::string> terms;
    SearchMatch expected;
};

class MatchSearch : public ::testing::TestWithParam<MatchCase> {};

// Words as a table lists them: blanks around them and an empty entry are nothing.
constexpr std::string_view keywords = "quota; disk;;Space;Speicherplatz;Maße;Fläche;";

TEST_P(MatchSearch, AnyTermBeginningAWord) {
    EXPECT_EQ(matchSearch(GetParam().terms, keywords), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Terms, MatchSearch,
    ::testing::Values(MatchCase{"Word", {"quota"}, SearchMatch::exact},
                      MatchCase{"OtherCase", {"QUOTA"}, SearchMatch::exact},
                      MatchCase{"WordListedCapitalised", {"space"}, SearchMatch::exact},
                      MatchCase{"Beginning", {"Quo"}, SearchMatch::prefix},
                      MatchCase{"BeginningOfALongWord", {"SPEICHER"}, SearchMatch::prefix},
                      MatchCase{"TooShortToMeanAnything", {"qu"}, SearchMatch::none},
                      MatchCase{"OneLetter", {"d"}, SearchMatch::none},
                      MatchCase{"LongerThanTheWord", {"quotas"}, SearchMatch::none},
                      MatchCase{"Unrelated", {"firefox"}, SearchMatch::none},
                      MatchCase{"InsideAWordOnly", {"uota"}, SearchMatch::none},
                      MatchCase{"AnyTermOfSeveral", {"firefox", "disk"}, SearchMatch::exact},
                      MatchCase{"TheBestOfSeveral", {"dis", "quota"}, SearchMatch::exact},
                      MatchCase{
                          "FullWidthForms", {"\uFF31\uFF55\uFF4F\uFF54\uFF41"}, SearchMatch::exact},
                      MatchCase{"SharpSAsDoubleS", {"MASSE"}, SearchMatch::exact},
                      MatchCase{"DecomposedUmlaut", {"FLA\u0308CHE"}, SearchMatch::exact},
                      MatchCase{"NoTerms", {}, SearchMatch::none},
                      MatchCase{"EmptyTerm", {""}, SearchMatch::none}),
    [](const auto& info) { return std::string(info.param.name); });

// Each table's own words find the quota, in that language's spelling.
TEST(MatchSearchTables, EachLanguageFindsTheQuotaByItsOwnWords) {
    const std::pair<const char*, std::vector<std::string>> languages[] = {
        {"en", {"quota", "Disk", "space", "stor"}},
        {"de", {"Kontingent", "speicher", "Festplatte", "Platz", "Quota"}},
        {"fr", {"quota", "disque", "Espace", "stockage"}},
    };
    for (const auto& [language, terms] : languages) {
        const std::string words =
            TextLookup(resources, {language}).text("search.keywords", {}, false);
        for (const std::string& term : terms)
            EXPECT_NE(matchSearch(std::vector{term}, words), SearchMatch::none)
                << language << ": " << term;
        EXPECT_EQ(matchSearch(std::vector<std::string>{"firefox", "terminal"}, words),
                  SearchMatch::none)
            << language;
    }
}

struct LineCase {
    const char* name;
    Quota quota;
    std::string expected;
};

class StatusLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(StatusLine, TopPercentageWithWhatItIsMeasuredAgainst) {
    EXPECT_EQ(statusLine(GetParam().quota, en), GetParam().expected);
}

Quota withoutUser(Quota quota) {
    quota.user.reset();
    return quota;
}

Quota filesPastHard() {
    Quota quota = testing::bothDimensions();
    quota.objects = dimension(130'000, 100'000, 120'000, Status::hard);
    return quota;
}

Quota withoutLimits() {
    Quota quota;
    quota.user = "alice";
    quota.space = dimension(1536, std::nullopt, std::nullopt, "approach_hard");
    return quota;
}

std::string alice() {
    return L("title.home.user", "\u2068alice\u2069");
}

INSTANTIATE_TEST_SUITE_P(
    Reports, StatusLine,
    ::testing::Values(LineCase{"SpacePastSoftAgainstHard", testing::pastSoftLimit(),
                               L("search.status", alice(), "92%", L("usage.of_hard"))},
                      LineCase{"FilesHigherAgainstSoft", testing::bothDimensions(),
                               L("search.status", alice(), "91%", L("usage.of_nagging"))},
                      LineCase{"FilesPastHard", filesPastHard(),
                               L("search.status", alice(), "108%", L("usage.of_hard"))},
                      LineCase{"NoUserNamed", withoutUser(testing::bothDimensions()),
                               L("search.status", L("title.home"), "91%", L("usage.of_nagging"))},
                      LineCase{"NoPercentageButTheStatus", withoutLimits(),
                               L("search.status.label", alice(), L("status.approach_hard"))},
                      LineCase{"NothingReported", Quota{},
                               L("search.status.label", L("title.home"), L("status.ok"))}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StatusLineTables, TakesItsArgumentsInOrderInEachLanguage) {
    const FormatArg args[] = {"Home of ann", "92 %", "of hard"};
    EXPECT_EQ(TextLookup(resources, {"en"}).text("search.status", args, true),
              "Home of ann: 92 % of hard");
    EXPECT_EQ(TextLookup(resources, {"de"}).text("search.status", args, true),
              "Home of ann: 92 % of hard");
    EXPECT_EQ(TextLookup(resources, {"fr"}).text("search.status", args, true),
              "Home of ann\u00A0: 92 % of hard");
}

} // namespace
} // namespace larchwell

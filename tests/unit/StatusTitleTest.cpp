#include "StatusTitle.h"

#include <gtest/gtest.h>

namespace larchwell {
namespace {

TEST(StatusTitle, EachStatusHasItsGlyph) {
    const std::pair<Status, std::string_view> table[] = {
        {Status::ok, "\U0001F7E2"},   {Status::approachSoft, "\U0001F7E1"},
        {Status::soft, "\U0001F7E0"}, {Status::approachHard, "\U0001F534"},
        {Status::hard, "\U0001F4A5"},
    };
    for (const auto& [status, expected] : table)
        EXPECT_EQ(glyph(status), expected) << rawValue(status);
    EXPECT_EQ(startGlyph, "\u23F3");
    EXPECT_EQ(errorGlyph, "\u2753");
    EXPECT_EQ(fetchingGlyph, "\u26AA");
}

TEST(StatusTitle, FetchingReplacesTheFirstUserPerceivedCharacter) {
    const std::pair<std::string_view, std::string_view> table[] = {
        {"\U0001F7E2 42%", "\u26AA 42%"},
        {"\U0001F4A5 105%", "\u26AA 105%"},
        {"\u23F3", "\u26AA"},
        {"\u2753", "\u26AA"},
        {"", "\u26AA"},
        {"\u26AA 42%", "\u26AA 42%"}, // marking twice changes nothing
        // family: man, ZWJ, woman, ZWJ, girl, ZWJ, boy
        {"\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466 7%", "\u26AA 7%"},
        {"\u2764\uFE0F 5%", "\u26AA 5%"},       // emoji presentation selector
        {"\U0001F1E9\U0001F1EA12", "\u26AA12"}, // a flag: two regional indicators
        {"e\u0301x", "\u26AAx"},                // combining acute accent
        {"ab", "\u26AAb"},
        {"\r\nz", "\u26AAz"}, // CR LF is one cluster
    };
    for (const auto& [title, expected] : table)
        EXPECT_EQ(markFetching(title), expected) << title;
}

} // namespace
} // namespace larchwell

#pragma once
// The quota as the desktop's search finds it (GNOME Shell's search, KRunner): which queries it
// answers, and the one line it answers them with.

#include "Formatting.h"
#include "Models.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace larchwell {

// How well a query fits the quota: a term that is one of the words, or begins one.
enum class SearchMatch { none, prefix, exact };

// The answer while a report is shown: the line, and the tooltip's details under it.
struct QuotaSearchResult {
    std::string line;
    std::string details;
    bool operator==(const QuotaSearchResult&) const = default;
};

// A term shorter than this (in user-perceived characters) begins too many words to mean any.
inline constexpr std::size_t minimumSearchTermLength = 3;

// Whether any of `terms` begins one of the `keywords` (a list separated by ';'), ignoring case
// and compatibility forms; the best fit of them all.
SearchMatch matchSearch(std::span<const std::string> terms, std::string_view keywords);

// The same with the user's words for the quota ("search.keywords").
SearchMatch matchQuotaSearch(std::span<const std::string> terms);

// "Home directory of alice: 92% of hard limit": the top percentage with what it is measured
// against, or the status where the report has no percentage.
std::string statusLine(const Quota& quota, const Locale& locale);

} // namespace larchwell

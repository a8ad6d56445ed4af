/*
 * Turns a desktop query into the quota's answer: the terms are matched first, and only a fitting
 * query asks for the current report, so either step can yield none.
 */
#include "SearchSource.h"

#include <string>
#include <vector>

namespace larchwell {

std::optional<SearchAnswer> SearchSource::answer(const QStringList& terms) const {
    std::vector<std::string> words;
    for (const QString& term : terms)
        words.push_back(term.toStdString());
    const SearchMatch match = matchQuotaSearch(words);
    if (match == SearchMatch::none)
        return std::nullopt;
    std::optional<QuotaSearchResult> result = current();
    if (!result)
        return std::nullopt;
    return SearchAnswer{std::move(*result), match};
}

} // namespace larchwell

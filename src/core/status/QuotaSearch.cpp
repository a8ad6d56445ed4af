/*
 * Matches search terms against a keyword list and words the quota as a single line for the answer.
 * Keywords and terms go through the same folding before they are compared, and the best match of
 * any term against any keyword is the result. The line takes the larger percentage of space and
 * files, or falls back to a status label when neither has one.
 */
#include "QuotaSearch.h"

#include "Localization.h"
#include "UnicodeText.h"

#include <algorithm>

namespace larchwell {

namespace {

// As the popover's heading caps the user name.
constexpr std::size_t maxUserGraphemes = 40;

std::vector<std::string> keywordList(std::string_view keywords) {
    std::vector<std::string> list;
    while (!keywords.empty()) {
        const std::size_t end = std::min(keywords.find(';'), keywords.size());
        const std::string word = searchFolded(trimmed(keywords.substr(0, end)));
        if (!word.empty())
            list.push_back(word);
        // For "quota;disk" the first round ends at 5 and removes 6 characters, leaving "disk". The
        // last word has no separator, so the removal is capped at the remaining size; going past
        // it would be undefined.
        keywords.remove_prefix(std::min(end + 1, keywords.size()));
    }
    return list;
}

SearchMatch matchTerm(const std::string& term, const std::vector<std::string>& keywords) {
    // Counted as typed: folding may lengthen it ("ß" is "ss").
    if (graphemePrefixLength(term, minimumSearchTermLength - 1) == term.size())
        return SearchMatch::none;
    const std::string folded = searchFolded(term);
    SearchMatch best = SearchMatch::none;
    for (const std::string& keyword : keywords) {
        if (keyword == folded)
            return SearchMatch::exact;
        // The loop goes on after a prefix match, since a later keyword may still be exact.
        if (keyword.starts_with(folded))
            best = SearchMatch::prefix;
    }
    return best;
}

} // namespace

SearchMatch matchSearch(std::span<const std::string> terms, std::string_view keywords) {
    const std::vector<std::string> list = keywordList(keywords);
    // Terms are alternatives: one that fits is enough, whatever the others give. Taking the
    // maximum relies on the enumerators being declared from none to exact.
    SearchMatch best = SearchMatch::none;
    for (const std::string& term : terms)
        best = std::max(best, matchTerm(term, list));
    return best;
}

SearchMatch matchQuotaSearch(std::span<const std::string> terms) {
    return matchSearch(terms, L("search.keywords"));
}

std::string statusLine(const Quota& quota, const Locale& locale) {
    const std::string heading =
        quota.user ? L("title.home.user", insertedText(*quota.user, maxUserGraphemes))
                   : L("title.home");
    const std::optional<Usage> space = usagePercent(quota.space);
    const std::optional<Usage> files = usagePercent(quota.objects);
    const bool filesLarger = files && (!space || files->percent > space->percent);
    if (const std::optional<Usage>& top = filesLarger ? files : space)
        return L("search.status", heading, formatPercent(top->percent, locale),
                 L(top->ofHard ? "usage.of_hard" : "usage.of_nagging"));
    return L("search.status.label", heading,
             label(std::max(readStatus(quota.space), readStatus(quota.objects))));
}

} // namespace larchwell

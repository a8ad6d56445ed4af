/*
 * Builds short titles from a glyph and, when there is one, a percentage. markFetching works on a
 * finished title and swaps only its leading character.
 */
#include "StatusTitle.h"

#include "UnicodeText.h"

namespace larchwell {

std::string_view glyph(Status status) {
    switch (status) {
    case Status::ok:
        return "\U0001F7E2";
    case Status::approachSoft:
        return "\U0001F7E1";
    case Status::soft:
        return "\U0001F7E0";
    case Status::approachHard:
        return "\U0001F534";
    case Status::hard:
        return "\U0001F4A5";
    }
    return "\U0001F7E2";
}

std::string reportTitle(Status worst, std::optional<double> top, const Locale& locale) {
    std::string title(glyph(worst));
    if (top)
        title.append(1, ' ').append(formatPercent(*top, locale));
    return title;
}

std::string markFetching(std::string_view title) {
    std::string marked(fetchingGlyph);
    // The cut is at a byte offset: the green circle takes four bytes in UTF-8, so a title of it
    // and " 42%" keeps " 42%".
    if (!title.empty())
        marked.append(title.substr(graphemePrefixLength(title, 1)));
    return marked;
}

} // namespace larchwell

#include "StatusTitle.h"

#include <memory>
#include <unicode/brkiter.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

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

namespace {

// Byte length of the first grapheme cluster of a non-empty UTF-8 text. Breaking works on the
// UTF-8 bytes directly, so the boundary is a byte offset and the rest is kept byte for byte.
std::size_t firstGraphemeLength(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    std::unique_ptr<UText, decltype(&utext_close)> guard(utext, &utext_close);
    std::unique_ptr<icu::BreakIterator> breaks(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_SUCCESS(status))
        breaks->setText(utext, status);
    if (U_SUCCESS(status)) {
        const int32_t end = breaks->next();
        if (end > 0 && static_cast<std::size_t>(end) <= text.size())
            return static_cast<std::size_t>(end);
    }
    // Without ICU's break rules, one code point is the best remaining guess.
    int32_t next = 0;
    U8_FWD_1(reinterpret_cast<const uint8_t*>(text.data()), next,
             static_cast<int32_t>(text.size()));
    return static_cast<std::size_t>(next);
}

} // namespace

std::string markFetching(std::string_view title) {
    std::string marked(fetchingGlyph);
    if (!title.empty())
        marked.append(title.substr(firstGraphemeLength(title)));
    return marked;
}

} // namespace larchwell

#include "UnicodeText.h"

#include <algorithm>
#include <memory>
#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

namespace larchwell {

namespace {

constexpr std::string_view firstStrongIsolate = "\u2068";
constexpr std::string_view popDirectionalIsolate = "\u2069";
constexpr std::string_view ellipsis = "\u2026";

void appendCodePoint(std::string& text, UChar32 c) {
    char bytes[U8_MAX_LENGTH];
    int32_t length = 0;
    U8_APPEND_UNSAFE(bytes, length, c);
    text.append(bytes, static_cast<std::size_t>(length));
}

bool breaksTheLine(UChar32 c) {
    const auto type = static_cast<UCharCategory>(u_charType(c));
    return type == U_CONTROL_CHAR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

// One line of valid UTF-8 without bidirectional controls: an unmatched PDI inside would end
// the isolate early, and overrides would reorder what the user reads.
std::string oneLine(std::string_view text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    std::string line;
    bool blankPending = false;
    for (int32_t offset = 0; offset < length;) {
        UChar32 c;
        U8_NEXT(bytes, offset, length, c);
        if (c < 0)
            c = 0xFFFD;
        if (breaksTheLine(c)) {
            blankPending = true;
            continue;
        }
        if (u_hasBinaryProperty(c, UCHAR_BIDI_CONTROL))
            continue;
        if (blankPending && !line.empty())
            line.push_back(' ');
        blankPending = false;
        appendCodePoint(line, c);
    }
    return line;
}

// Building a break iterator loads ICU's rules and costs far more than breaking a title, so
// each thread keeps one (an iterator must not be shared). None if ICU cannot make it.
icu::BreakIterator* characterBreaks() {
    thread_local const std::unique_ptr<icu::BreakIterator> breaks = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status))
            made.reset();
        return made;
    }();
    return breaks.get();
}

// The text with each user-perceived character cut to its first maxCodePointsPerGrapheme code
// points: thousands of combining marks on one letter are one character to the break rules, and
// would reach the tray host whole.
std::string withoutStackedMarks(std::string_view text) {
    std::string kept;
    kept.reserve(text.size());
    while (!text.empty()) {
        const std::size_t length = graphemePrefixLength(text, 1);
        const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
        const auto size = static_cast<int32_t>(length);
        int32_t end = 0;
        for (std::size_t taken = 0; taken < maxCodePointsPerGrapheme && end < size; ++taken)
            U8_FWD_1(bytes, end, size);
        kept.append(text.substr(0, static_cast<std::size_t>(end)));
        text.remove_prefix(length);
    }
    return kept;
}

} // namespace

std::string trimmed(std::string_view text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t begin = 0;
    while (begin < length) {
        int32_t next = begin;
        UChar32 c;
        U8_NEXT(bytes, next, length, c);
        if (c < 0 || !u_isUWhiteSpace(c))
            break;
        begin = next;
    }
    int32_t end = length;
    while (end > begin) {
        int32_t previous = end;
        UChar32 c;
        U8_PREV(bytes, begin, previous, c);
        if (c < 0 || !u_isUWhiteSpace(c))
            break;
        end = previous;
    }
    return std::string(text.substr(static_cast<size_t>(begin), static_cast<size_t>(end - begin)));
}

std::size_t graphemePrefixLength(std::string_view text, std::size_t count) {
    // Breaking works on the UTF-8 bytes directly, so boundaries are byte offsets.
    UErrorCode status = U_ZERO_ERROR;
    UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    std::unique_ptr<UText, decltype(&utext_close)> guard(utext, &utext_close);
    // The iterator keeps a shallow copy of `utext`, which is set afresh before any next use.
    icu::BreakIterator* breaks = characterBreaks();
    if (breaks && U_SUCCESS(status))
        breaks->setText(utext, status);
    if (breaks && U_SUCCESS(status)) {
        int32_t end = 0;
        for (std::size_t taken = 0; taken < count && end != icu::BreakIterator::DONE; ++taken)
            end = breaks->next();
        if (end == icu::BreakIterator::DONE || static_cast<std::size_t>(end) > text.size())
            return text.size();
        return static_cast<std::size_t>(end);
    }
    // Without ICU's break rules, code points are the best remaining guess.
    const auto length = static_cast<int32_t>(text.size());
    int32_t end = 0;
    for (std::size_t taken = 0; taken < count && end < length; ++taken)
        U8_FWD_1(reinterpret_cast<const uint8_t*>(text.data()), end, length);
    return static_cast<std::size_t>(end);
}

std::string insertedText(std::string_view text, std::size_t maxGraphemes) {
    const std::string line = oneLine(text);
    if (line.empty())
        return line;
    const std::size_t cap = std::max<std::size_t>(maxGraphemes, 1);
    // One grapheme past the cap tells whether the text is cut.
    const std::size_t end = graphemePrefixLength(line, cap);
    const bool cut = end < line.size();
    const std::size_t kept = cut ? graphemePrefixLength(line, cap - 1) : end;
    std::string shown = withoutStackedMarks(std::string_view(line).substr(0, kept));
    if (cut) {
        while (!shown.empty() && shown.back() == ' ')
            shown.pop_back();
        shown.append(ellipsis);
    }
    return std::string(firstStrongIsolate) + shown + std::string(popDirectionalIsolate);
}

std::string searchFolded(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* folding = icu::Normalizer2::getNFKCCasefoldInstance(status);
    if (U_FAILURE(status))
        return std::string(text);
    const icu::UnicodeString folded =
        folding->normalize(icu::UnicodeString::fromUTF8(
                               icu::StringPiece(text.data(), static_cast<int32_t>(text.size()))),
                           status);
    if (U_FAILURE(status))
        return std::string(text);
    std::string result;
    folded.toUTF8String(result);
    return result;
}

std::vector<std::string> words(std::string_view text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    std::vector<std::string> found;
    int32_t start = 0;
    for (int32_t offset = 0; offset < length;) {
        const int32_t here = offset;
        UChar32 c;
        U8_NEXT(bytes, offset, length, c);
        if (c >= 0 && u_isUWhiteSpace(c)) {
            if (here > start)
                found.emplace_back(text.substr(static_cast<std::size_t>(start),
                                               static_cast<std::size_t>(here - start)));
            start = offset;
        }
    }
    if (length > start)
        found.emplace_back(text.substr(static_cast<std::size_t>(start)));
    return found;
}

} // namespace larchwell

#pragma once
// Unicode-aware helpers on UTF-8 text.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace larchwell {

// Removes white space and line breaks (Unicode's White_Space set) from both ends.
// Invalid UTF-8 is kept as it is.
std::string trimmed(std::string_view text);

// Byte length of the first `count` user-perceived characters (extended grapheme clusters) of
// UTF-8 text; the whole length when it has fewer.
std::size_t graphemePrefixLength(std::string_view text, std::size_t count);

// Text from outside (the service, the transport, a setting) made fit to stand inside one of the
// program's sentences: one line (runs of control characters and line or paragraph separators
// become one blank, dropped at the ends), no bidirectional controls of its own, invalid UTF-8
// replaced, at most `maxGraphemes` user-perceived characters (an ellipsis last when cut), each
// of at most `maxCodePointsPerGrapheme` code points (the marks stacked beyond are dropped), and
// isolated from the sentence's direction (U+2068 ... U+2069). Empty text stays empty. So the
// result holds at most maxGraphemes × maxCodePointsPerGrapheme + 2 code points, four bytes each.
std::string insertedText(std::string_view text, std::size_t maxGraphemes);

// Enough for any letter with its accents, and for the longest emoji sequences in use
// (a family of four with its joiners is seven).
inline constexpr std::size_t maxCodePointsPerGrapheme = 8;

// Text as a search compares it: Unicode's NFKC_Casefold, so "Quota", "QUOTA" and "ｑｕｏｔａ"
// read alike, and "Maße" as "masse". Invalid UTF-8 becomes U+FFFD.
std::string searchFolded(std::string_view text);

// The words of a query typed as one line: the runs between Unicode white space.
std::vector<std::string> words(std::string_view text);

} // namespace larchwell

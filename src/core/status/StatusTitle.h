#pragma once
// The status item's title vocabulary: one glyph per status, the marks shown at start, after an
// error and during a fetch, and the marking of a title while a fetch runs.

#include "Formatting.h"
#include "Models.h"

#include <optional>
#include <string>
#include <string_view>

namespace larchwell {

inline constexpr std::string_view startGlyph = "\u23F3";    // before the first result
inline constexpr std::string_view errorGlyph = "\u2753";    // after a failed fetch
inline constexpr std::string_view fetchingGlyph = "\u26AA"; // while a fetch runs

// The coloured circle (or burst, for hard) that leads the title for a status.
std::string_view glyph(Status status);

// The title for a report: the glyph of its worst status, then its top percentage if it has one.
std::string reportTitle(Status worst, std::optional<double> top, const Locale& locale);

// The title to show during a fetch: the fetching glyph in place of the title's first
// user-perceived character (one extended grapheme cluster), the rest kept; just the glyph
// for an empty title.
std::string markFetching(std::string_view title);

} // namespace larchwell

#pragma once
// Applies format arguments to a text the way the platform formats without a locale.

#include "Localization.h"

#include <span>
#include <string>
#include <string_view>

namespace larchwell {

// Placeholders: %@ (string), %d %i %ld %li %lld %lli (integer), each optionally positional
// (%2$@, 1-based); %% gives "%". Unnumbered placeholders take the arguments in order.
// Integers print in decimal with a leading "-" and no grouping; argument texts are copied,
// never scanned. Rules for formats that do not fit their arguments:
// - a placeholder renders its argument by the argument's own kind, so a string under %d shows
//   its text and an integer under %@ its decimal digits;
// - a placeholder without an argument (too few, index 0 or out of range) and any other
//   conversion (%s, %n, %x, widths, flags, a lone "%" at the end) stay as written and use up no
//   argument. Arguments no placeholder takes are ignored.
std::string formatString(std::string_view format, std::span<const FormatArg> args);

} // namespace larchwell

#pragma once
// Unicode-aware helpers on UTF-8 text.

#include <string>
#include <string_view>

namespace larchwell {

// Removes white space and line breaks (Unicode's White_Space set) from both ends.
// Invalid UTF-8 is kept as it is.
std::string trimmed(std::string_view text);

} // namespace larchwell
